// The DOM bridge's own page-side scripts, compiled into the library from dom_shim/scripts/: the halves of the
// document, CSSOM and window registrations.
#pragma once

#include <string_view>

namespace morva::js {

extern const std::string_view kDocumentObjectScript;
extern const std::string_view kPageVisibilityScript;
extern const std::string_view kDocumentHitTestScript;
extern const std::string_view kCssomHalfScript;
extern const std::string_view kWindowLocationScript;
extern const std::string_view kWindowHistoryWrapperScript;
extern const std::string_view kWindowHistoryScript;
extern const std::string_view kWindowScrollToScript;
extern const std::string_view kWindowComputedStyleScript;
extern const std::string_view kWindowMatchMediaScript;
extern const std::string_view kWindowScrollOffsetsScript;
extern const std::string_view kWindowMergeScript;

}  // namespace morva::js
