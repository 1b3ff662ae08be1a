// host.webview: lay the system web view over the app's window. The methods only queue commands; the window runner
// applies them once per frame. No capability: any page may use it.
#pragma once

#include <array>
#include <string_view>

#include "host-functions/host_call.h"

namespace morva::host {

inline constexpr std::array<std::string_view, 5> kWebViewMethods = {"open", "openHtml", "close", "back", "takeResult"};
enum class WebViewMethod { Open, OpenHtml, Close, Back, TakeResult };

[[nodiscard]] HostResult run_webview_method(WebViewMethod method, std::string_view args_text);

}  // namespace morva::host
