// The module's one entry point (see web_view_module.h).
#include "morva-webview/backend/web_view_module.h"
#include "morva-webview/backend/webkit_gtk/webkit_gtk_view.h"

namespace morva::webview {
namespace {

class WebKitGtkModule final : public WebViewModule {
 public:
  explicit WebKitGtkModule(WebViewHost host) : host_(std::move(host)) {}
  std::expected<std::unique_ptr<scene::SystemWebView>, scene::WebViewError> create(
      std::uint64_t parent_window) override {
    return create_webkit_gtk_view(host_, parent_window);
  }

 private:
  const WebViewHost host_;
};

}  // namespace
}  // namespace morva::webview

extern "C" __attribute__((visibility("default"))) morva::webview::WebViewModule* morva_webview_module(
    const morva::webview::WebViewHost* host) {
  // One module per process: a second load hands out the first one.
  static morva::webview::WebKitGtkModule module(*host);
  return &module;
}
