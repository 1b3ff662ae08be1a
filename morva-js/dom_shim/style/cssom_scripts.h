// The CSSOM's page-side script, compiled into the library from dom_shim/style/: the half of the CSSOM
// registration.
#pragma once

#include <string_view>

namespace morva::js {

extern const std::string_view kCssomHalfScript;

}  // namespace morva::js
