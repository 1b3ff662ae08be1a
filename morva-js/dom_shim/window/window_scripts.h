// The window's page-side scripts, compiled into the library from dom_shim/window/: the halves of the window
// registrations.
#pragma once

#include <string_view>

namespace morva::js {

extern const std::string_view kWindowLocationScript;
extern const std::string_view kWindowHistoryWrapperScript;
extern const std::string_view kWindowHistoryScript;
extern const std::string_view kWindowScrollToScript;
extern const std::string_view kWindowComputedStyleScript;
extern const std::string_view kWindowMatchMediaScript;
extern const std::string_view kWindowScrollOffsetsScript;
extern const std::string_view kWindowMergeScript;
extern const std::string_view kWindowDevicePixelRatioScript;

}  // namespace morva::js
