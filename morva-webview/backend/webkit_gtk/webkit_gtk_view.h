// A WebKitGTK web view laid over the app's X11 window: a GtkPlug made inside that window (the app is its
// embedder, so this side places it, sizes it and maps it), holding one WebKitWebView. The UI thread's calls are
// handed to the GTK thread in order; none waits except making and releasing the view.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>

#include "morva-scene/window/runner/web_view_overlay.h"
#include "morva-webview/backend/web_view_module.h"

namespace morva::webview {

// A view over `parent_window`, hidden, or NotSupported when GTK cannot open the display or the window is not one
// of its X server's.
[[nodiscard]] std::expected<std::unique_ptr<scene::SystemWebView>, scene::WebViewError> create_webkit_gtk_view(
    const WebViewHost& host, std::uint64_t parent_window);

}  // namespace morva::webview
