// The document's page-side scripts, compiled into the library from dom_shim/nodes/: the halves of the document
// registration.
#pragma once

#include <string_view>

namespace morva::js {

extern const std::string_view kDocumentObjectScript;
extern const std::string_view kPageVisibilityScript;
extern const std::string_view kDocumentHitTestScript;

}  // namespace morva::js
