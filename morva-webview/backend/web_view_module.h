// The system web view lives in a module of its own (a shared object loaded when the first view is asked for), so
// the shell starts and runs where the web view's libraries are missing. The module and the shell meet here: one C
// entry point hands out the module, which makes views; the shell hands it the ways back.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <string>

#include "morva-scene/window/runner/web_view_overlay.h"

namespace morva::webview {

// What the module reaches of the shell. Each may be called from the module's own thread.
struct WebViewHost {
  // A page load that failed (printed as "[webview] navigate failed for {url}: {error}").
  std::function<void(const std::string& url, const scene::WebViewError& error)> navigation_failed;
  // A line for the levelled log: why no view could be made.
  std::function<void(const std::string&)> note;
  // A page finished loading, with its address and title.
  std::function<void(const std::string& url, const std::string& title)> loaded;
  // One result text (a JSON value) the overlay page posted.
  std::function<void(std::string)> result;
};

class WebViewModule {
 public:
  virtual ~WebViewModule() = default;
  // A view laid over the X11 window `parent_window`, hidden and at the window's origin with no size.
  [[nodiscard]] virtual std::expected<std::unique_ptr<scene::SystemWebView>, scene::WebViewError> create(
      std::uint64_t parent_window) = 0;
};

// The module's entry point, by name and type. The module keeps `host` (copied) for the life of the process.
inline constexpr const char* kWebViewModuleEntry = "morva_webview_module";
using WebViewModuleEntry = WebViewModule* (*)(const WebViewHost* host);

// The views' one text when there is none to make: the library is missing, GTK cannot open the display, or the
// window is not an X11 window.
inline constexpr const char* kNoSystemWebView = "no system web view in this build";

}  // namespace morva::webview
