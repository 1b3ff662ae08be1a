#include "morva-scene/window/runner/web_view_overlay.h"

#include <cmath>
#include <limits>
#include <sstream>

#include "morva-base/env.h"
#include "morva-base/log.h"
#include "morva-base/progress.h"
#include "morva-base/text.h"

namespace morva::scene {

namespace {

constexpr const char* kStartUpUrlVariable = "MORVA_WEBVIEW_URL";

void print(const std::string& line) { base::diag("webview", line); }

std::string number_text(float value) {
  std::ostringstream out;
  out << value;
  return out.str();
}

}  // namespace

std::string WebViewError::display() const {
  switch (kind) {
    case Kind::NotSupported:
      return "WebView not supported on this platform: " + text;
    case Kind::Initialization:
      return "WebView initialization failed: " + text;
    case Kind::Navigation:
      return "navigation failed: " + text;
    case Kind::JavaScript:
      return "JavaScript execution failed: " + text;
    case Kind::InvalidState:
      break;
  }
  return "invalid state: " + text;
}

SystemWebViewFactory no_system_web_view() {
  return [](std::uint64_t) -> std::expected<std::unique_ptr<SystemWebView>, WebViewError> {
    return std::unexpected(WebViewError{WebViewError::Kind::NotSupported, "no system web view in this build"});
  };
}

std::int32_t saturating_device_coordinate(float value) {
  if (std::isnan(value)) return 0;
  if (value >= static_cast<float>(std::numeric_limits<std::int32_t>::max())) {
    return std::numeric_limits<std::int32_t>::max();
  }
  if (value <= static_cast<float>(std::numeric_limits<std::int32_t>::min())) {
    return std::numeric_limits<std::int32_t>::min();
  }
  return static_cast<std::int32_t>(value);
}

void WebViewOverlay::resize(float width, float height, float scale) {
  scale_ = scale;
  // A change of scale alone waits for the next change of size.
  if (width_ == width && height_ == height) return;
  width_ = width;
  height_ = height;
  bounds_ = DeviceRect{0, 0, saturating_device_coordinate(width * scale), saturating_device_coordinate(height * scale)};
  if (view_) view_->set_bounds(bounds_);
}

bool WebViewOverlay::ensure_view(const char* failure_prefix, const WebViewFrame& frame) {
  if (view_) return true;
  std::expected<std::unique_ptr<SystemWebView>, WebViewError> made = factory_(frame.parent_window);
  if (!made) {
    print(std::string(failure_prefix) + made.error().display());
    return false;
  }
  view_ = std::move(*made);
  state_ = State::Hidden;
  width_ = height_ = 0;
  bounds_ = {};
  return true;
}

void WebViewOverlay::navigate(const std::string& url) {
  // The engine's own pages are never handed to the system web view.
  if (base::starts_with_ignoring_ascii_case(url, "morva://")) return;
  view_->navigate(url);
}

void WebViewOverlay::show() {
  state_ = State::Shown;
  view_->set_visible(true);
}

void WebViewOverlay::apply(const std::vector<WebViewCommand>& commands, const WebViewFrame& frame) {
  for (const WebViewCommand& command : commands) {
    if (const auto* open = std::get_if<WebViewOpen>(&command)) {
      if (!ensure_view("open failed: ", frame)) continue;
      navigate(open->url);
      resize(frame.width, frame.height, frame.scale);
      show();
    } else if (const auto* html = std::get_if<WebViewOpenHtml>(&command)) {
      if (!ensure_view("openHtml failed: ", frame)) continue;
      if (std::expected<void, WebViewError> loaded = view_->load_html(html->html); !loaded) {
        print("load_html failed: " + loaded.error().display());
      }
      resize(frame.width, frame.height, frame.scale);
      show();
    } else if (std::holds_alternative<WebViewClose>(command)) {
      if (view_) {
        state_ = State::Hidden;
        view_->set_visible(false);
      }
    } else if (view_) {
      view_->go_back();
    }
  }
}

void WebViewOverlay::open_start_up_overlay(const WebViewFrame& frame) {
  if (view_ || start_up_done_) return;
  start_up_done_ = true;
  const std::optional<std::string> url = base::env_trimmed(kStartUpUrlVariable);
  if (!url) return;
  if (!ensure_view("unavailable on this platform: ", frame)) return;
  navigate(*url);
  resize(frame.width, frame.height, frame.scale);
  show();
  base::progress("webview", "overlay created: url=" + *url + " frame=" + number_text(frame.width) + "x" +
                                 number_text(frame.height) + " scale=" + number_text(frame.scale));
}

void WebViewOverlay::frame_changed(const WebViewFrame& frame) {
  if (view_ && state_ == State::Shown) resize(frame.width, frame.height, frame.scale);
}

void WebViewOverlay::release() {
  view_.reset();
  state_ = State::Absent;
}

WebViewOverlay& window_web_view_overlay() {
  static auto* const overlay = new WebViewOverlay(no_system_web_view());
  return *overlay;
}

void install_system_web_view_factory(SystemWebViewFactory factory) {
  window_web_view_overlay() = WebViewOverlay(std::move(factory));
}

}  // namespace morva::scene
