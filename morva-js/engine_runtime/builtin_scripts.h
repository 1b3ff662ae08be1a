// The engine's own scripts, compiled into the library from engine_runtime/scripts/.
#pragma once

#include <string_view>

namespace morva::js {

extern const std::string_view kBrowserCompatScript;
extern const std::string_view kMorvaNamespaceScript;
extern const std::string_view kAssetJobScript;

}  // namespace morva::js
