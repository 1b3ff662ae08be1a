// The system web view laid over the app's window: the runner's one view, the commands of the host API applied to
// it once per frame, and the overlay opened at start-up from MORVA_WEBVIEW_URL. The platform's view sits behind
// `SystemWebView`; failures never reach the page and are printed as "[webview] …" lines.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "morva-scene/page/services/web_view_commands.h"

namespace morva::scene {

struct WebViewError {
  enum class Kind { NotSupported, Initialization, Navigation, JavaScript, InvalidState };
  Kind kind = Kind::NotSupported;
  std::string text;
  // "WebView not supported on this platform: {text}", "WebView initialization failed: {text}", ...
  [[nodiscard]] std::string display() const;
};

// Device pixels of the window.
struct DeviceRect {
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t right = 0;
  std::int32_t bottom = 0;
  friend bool operator==(const DeviceRect&, const DeviceRect&) = default;
};

// One platform web view, used on the UI thread only.
class SystemWebView {
 public:
  virtual ~SystemWebView() = default;
  virtual void navigate(const std::string& url) = 0;
  [[nodiscard]] virtual std::expected<void, WebViewError> load_html(const std::string& html) = 0;
  virtual void set_bounds(const DeviceRect& bounds) = 0;
  virtual void set_visible(bool visible) = 0;
  virtual void go_back() = 0;
};

// Makes the view laid over the window with this X11 id (0 when the window has none).
using SystemWebViewFactory =
    std::function<std::expected<std::unique_ptr<SystemWebView>, WebViewError>(std::uint64_t parent_window)>;

// A factory whose views cannot be made: NotSupported("no system web view in this build").
[[nodiscard]] SystemWebViewFactory no_system_web_view();

// The window's logical size (CSS pixels), its scale factor and its X11 id (0 when it has none).
struct WebViewFrame {
  float width = 0;
  float height = 0;
  float scale = 1;
  std::uint64_t parent_window = 0;
};

// `value` truncated toward zero into 32 bits, saturating at either end; NaN is 0.
[[nodiscard]] std::int32_t saturating_device_coordinate(float value);

class WebViewOverlay {
 public:
  enum class State { Absent, Hidden, Shown };

  explicit WebViewOverlay(SystemWebViewFactory factory) : factory_(std::move(factory)) {}

  // Applies the commands in order; failures are printed and the next command goes on.
  void apply(const std::vector<WebViewCommand>& commands, const WebViewFrame& frame);
  // Once, while no view exists: opens the overlay named by MORVA_WEBVIEW_URL.
  void open_start_up_overlay(const WebViewFrame& frame);
  // Follows a change of the window's size.
  void frame_changed(const WebViewFrame& frame);
  // Releases the view (the platform's view is closed); the next Open makes a new one.
  void release();

  // No view shown and the start-up overlay settled: a loop pass with no command queued has nothing to do here.
  [[nodiscard]] bool dormant() const { return start_up_done_ && state_ != State::Shown; }
  [[nodiscard]] State state() const { return state_; }
  [[nodiscard]] const DeviceRect& bounds() const { return bounds_; }
  [[nodiscard]] SystemWebView* view() const { return view_.get(); }

  // Stores the scale; a new logical size (or origin) sets and applies the device rectangle.
  void resize(float width, float height, float scale);

 private:
  bool ensure_view(const char* failure_prefix, const WebViewFrame& frame);
  void navigate(const std::string& url);
  void show();

  SystemWebViewFactory factory_;
  std::unique_ptr<SystemWebView> view_;
  State state_ = State::Absent;
  // The overlay always starts at the window's origin; only its size changes.
  float width_ = 0;
  float height_ = 0;
  float scale_ = 1;
  DeviceRect bounds_;
  bool start_up_done_ = false;
};

// The window's overlay. One app and one window run per process, and the commands come from a process-wide queue,
// so the view is the process's too. UI thread only.
[[nodiscard]] WebViewOverlay& window_web_view_overlay();
// Where the window's overlay gets its view from; until this is called, from `no_system_web_view()`. Call it before
// the event loop starts.
void install_system_web_view_factory(SystemWebViewFactory factory);

}  // namespace morva::scene
