/*
 * Holds the runner's state for one SDL window and turns window and input events into changes of
 * that state. Events enter through `event`, which routes them to the window handlers, to the open
 * page or, when there is no page, to the shown view. Handlers change shared fields such as the
 * scale, zone layout and scroll targets, then set `frame_needed` and ask for a redraw instead of
 * drawing themselves. Geometry changes are also saved to the database when they differ from the
 * last saved values. On closing, the page and its frames are told to hide before the frame
 * runtimes are destroyed.
 */
#include "morva-scene/window/runner_state.h"

#include <SDL.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

#include "morva-base/log.h"
#include "morva-scene/views/widget_clicks.h"
#include "morva-scene/window/frame_timing.h"
#include "morva-web/dom/view_document.h"
#include "morva-web/paint/paint_output.h"
#include "morva-web/paint/paint_table.h"
#include "morva-web/style/sheet/media_query.h"
#include "zog-draw/text/text_provider.h"

namespace morva::scene {

using base::json::Json;

// ---- The SDL window ----

SdlRunnerWindow::~SdlRunnerWindow() {
  if (window_) SDL_DestroyWindow(window_);
}

// Both values start at 0 and negatives are raised to 0 before the unsigned cast, so a bad size
// cannot turn into a huge one. `on_resized` ignores a zero size.
std::pair<uint32_t, uint32_t> SdlRunnerWindow::physical_size() const {
  int width = 0;
  int height = 0;
  SDL_GetWindowSizeInPixels(window_, &width, &height);
  return {static_cast<uint32_t>(std::max(width, 0)), static_cast<uint32_t>(std::max(height, 0))};
}

bool SdlRunnerWindow::is_minimized() const { return (SDL_GetWindowFlags(window_) & SDL_WINDOW_MINIMIZED) != 0; }

bool SdlRunnerWindow::is_maximized() const { return (SDL_GetWindowFlags(window_) & SDL_WINDOW_MAXIMIZED) != 0; }

// Without a loop attached the request is dropped.
void SdlRunnerWindow::request_redraw() {
  if (loop_) loop_->request_redraw();
}

RefreshRate SdlRunnerWindow::refresh_rate() const { return monitor_refresh_mhz(window_); }

uint32_t SdlRunnerWindow::id() const { return SDL_GetWindowID(window_); }

// ---- Small schedules ----

bool CaretBlink::advance(Instant now, bool focused) {
  // Without focus the caret stays solid and the next toggle keeps moving ahead. The result is true
  // only if the caret was blinking or hidden, so an idle window does not ask for repaints.
  if (!focused) {
    const bool unchanged = !active && visible;
    active = false;
    visible = true;
    next_toggle = now + kInterval;
    return !unchanged;
  }
  // On gaining focus the caret starts visible and stays so for one full interval.
  if (!active) {
    active = true;
    visible = true;
    next_toggle = now + kInterval;
    return true;
  }
  if (now < next_toggle) return false;
  // A late call catches up one flip per missed interval. At 2.5 intervals after the last toggle it
  // flips twice, ending as it began, and the next toggle is due at 3.
  while (next_toggle <= now) {
    visible = !visible;
    next_toggle += kInterval;
  }
  return true;
}

// ---- The state ----

RunnerState::RunnerState(RunnerParts parts)
    : window_(std::move(parts.window)),
      renderer_(std::move(parts.renderer)),
      scene_handler_(std::move(parts.scene_handler)),
      database_(std::move(parts.database)),
      text_provider_(std::move(parts.text_provider)),
      spawn_page_load_(std::move(parts.spawn_page_load)) {
  // The body uses `window_` and the other members, since the matching fields of `parts` have been
  // moved from.
  const auto [width, height] = window_->physical_size();
  surface_width = width;
  surface_height = height;
  // The scale combines the window's own factor with the user interface factor: 1.5 and 1.2 give
  // 1.8.
  scale_factor = sanitized_scale(static_cast<float>(window_->scale_factor()) * parts.ui_scale);
  refresh = window_->refresh_rate();
  saved_geometry = parts.saved_geometry;
  is_light_theme = parts.light;
  theme_colours = build_theme_palette(parts.light).group_1;
  zone_layout = scene_handler_->zone_layout();
  const Instant now = Clock::now();
  // All the clocks start from one instant, so the first frame and tick are measured from the same
  // point.
  last_frame = now;
  last_tick = now;
  start_instant = now;
  caret.next_toggle = now + CaretBlink::kInterval;
  if (parts.view) shown_view = std::make_unique<ShownView>(ShownView{std::move(*parts.view), ViewSceneState()});
  file_dialog = platform::desktop_file_open_dialog();
}

// The frames are popped by hand because a vector does not promise the order in which it destroys
// its elements.
RunnerState::~RunnerState() {
  // Frames first, last made first; then the page, whose runtime writes its storage back as it goes.
  while (!frame_runtimes.empty()) frame_runtimes.pop_back();
  page_runtime.reset();
  page.reset();
}

// The flag records that a frame is due, and the redraw request wakes the loop to make it.
void RunnerState::request_frame() {
  frame_needed = true;
  window_->request_redraw();
}

std::pair<uint32_t, uint32_t> RunnerState::logical_window_size() const {
  const float scale = sanitized_scale(scale_factor);
  return {saturating_u32(surface_width / scale), saturating_u32(surface_height / scale)};
}

void RunnerState::woken(EventLoop&) {
  // The wake-up only ends the wait: the about-to-wait step that follows drains the worker channels.
}

void RunnerState::redraw(EventLoop&) { handle_redraw(); }

void RunnerState::record_event_time(uint64_t micros, bool wheel, bool cursor) {
  if (auto* log = frame_timing_log()) {
    log->update([&](FrameCounters& c) {
      ++c.events;
      c.events_us_total += micros;
      c.events_us_max = std::max(c.events_us_max, micros);
      if (wheel) c.wheel_events_us += micros;
      if (cursor) {
        ++c.cursor_events;
        c.cursor_events_us += micros;
        c.cursor_events_us_max = std::max(c.cursor_events_us_max, micros);
      }
    });
  }
}

void RunnerState::event(EventLoop& loop, const SDL_Event& event) {
  auto* log = frame_timing_log();
  // The first event after an idle spell closes it. The mark is cleared even when timing is off, so
  // the spell is counted once.
  if (idle_since) {
    const uint64_t idle = whole_micros(Clock::now() - *idle_since);
    if (log) log->update([&](FrameCounters& c) { c.idle_us_total += idle; });
    idle_since.reset();
  }
  const bool cursor = event.type == SDL_MOUSEMOTION;
  const bool wheel = event.type == SDL_MOUSEWHEEL;
  const auto start = Clock::now();
  const bool mouse = cursor || wheel || event.type == SDL_MOUSEBUTTONDOWN || event.type == SDL_MOUSEBUTTONUP ||
                     (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_ENTER);
  const bool touch = event.type == SDL_FINGERDOWN;
  // This runs before the event is dispatched, so the event that reveals a new device is already
  // handled against the new layout.
  if ((mouse && web::register_pointer_device(web::HoverCapability::Hover, web::PointerAccuracy::Fine)) ||
      (touch && web::register_pointer_device(web::HoverCapability::None, web::PointerAccuracy::Coarse))) {
    // Media queries on hover and pointer may answer differently now.
    const auto [lw, lh] = logical_window_size();
    relayout_page(static_cast<float>(lw), static_cast<float>(lh));
    ++view_epoch;
    request_frame();
  }
  switch (event.type) {
    case SDL_QUIT:
      close_requested(loop);
      break;
    case SDL_WINDOWEVENT:
      // Events of other SDL windows are ignored.
      if (event.window.windowID == window_->id()) handle_window_event(loop, event);
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      // The view takes buttons, motion and keys only while no page is open. `shown_view` is
      // checked here because the handlers use it without a test.
      if (shown_view && !page) click_view(event.button);
      break;
    case SDL_MOUSEMOTION:
      if (shown_view && !page) move_in_view(event.motion);
      break;
    case SDL_KEYDOWN:
      if (shown_view && !page) key_in_view(event.key);
      break;
    case SDL_MOUSEWHEEL: {
      // If both precise values are zero, the whole notches are used.
      const bool precise = event.wheel.preciseX != 0 || event.wheel.preciseY != 0;
      const float wheel_x = precise ? event.wheel.preciseX : static_cast<float>(event.wheel.x);
      const float wheel_y = precise ? event.wheel.preciseY : static_cast<float>(event.wheel.y);
      if (log) frame_timing_wheel_input(true, wheel_x, wheel_y, "os");
      // A flipped wheel reports opposite signs, and this turns them back. The timing log above
      // gets the raw values.
      const float sign = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
      if (page) {
        scroll_page_by_wheel(sign * wheel_x, sign * wheel_y);
      } else if (shown_view) {
        wheel_in_view(event.wheel, sign * wheel_x, sign * wheel_y);
      }
      break;
    }
    default:
      break;
  }
  if (log) record_event_time(whole_micros(Clock::now() - start), wheel, cursor);
}

// At scale 1.5 the point (300, 150) becomes (200, 100).
zog::draw::Vec2 RunnerState::logical_point(int x, int y) const {
  const float scale = sanitized_scale(scale_factor);
  return {static_cast<float>(x) / scale, static_cast<float>(y) / scale};
}

zog::draw::Vec2 RunnerState::view_point(zog::draw::Vec2 logical) const {
  // Widgets keep their boxes in the view's own coordinates: the content area's corner and the scroll taken off.
  const SmoothScroll& scroll = content_scroll();
  // With the content area starting at x 200 and scrolled by 40, a logical x of 300 is 140 in the
  // view.
  return {logical.x - zone_layout.viewport.x + scroll.x, logical.y - zone_layout.viewport.y + scroll.y};
}

// Takes a window point and not a `view_point`, as the hit index is queried before the corner and
// scroll are taken off. It gives nothing without an index, on a miss, or for a region with no
// known key. `shown_view` must be set.
std::optional<std::string> RunnerState::view_key_at(zog::draw::Vec2 logical) const {
  if (!frame_hit_index) return std::nullopt;
  const auto hit = frame_hit_index->hit_test(logical);
  if (!hit || !hit->region_id) return std::nullopt;
  const auto& keys = shown_view->scene.hit_ids.keys_by_id;
  const auto key = keys.find(*hit->region_id);
  if (key == keys.end()) return std::nullopt;
  return key->second;
}

void RunnerState::click_view(const SDL_MouseButtonEvent& event) {
  const zog::draw::Vec2 point = logical_point(event.x, event.y);
  ViewSceneState& scene = shown_view->scene;
  const bool released = event.state == SDL_RELEASED;
  // The key may be empty here. It is passed on with the release flag, and `click_target` decides
  // which widget, if any, gets the event.
  const auto key = click_target(scene, view_key_at(point), released);
  if (!key) return;
  ClickEvent click;
  switch (event.button) {
    case SDL_BUTTON_LEFT: click.button = MouseButton::Left; break;
    case SDL_BUTTON_RIGHT: click.button = MouseButton::Right; break;
    case SDL_BUTTON_MIDDLE: click.button = MouseButton::Middle; break;
    case SDL_BUTTON_X1: click.button = MouseButton::Back; break;
    case SDL_BUTTON_X2: click.button = MouseButton::Forward; break;
    default: click.button = MouseButton::Other; break;
  }
  const zog::draw::Vec2 at = view_point(point);
  click.x = at.x;
  click.y = at.y;
  // A fourth or later quick click still counts as a triple, and a count of 0 becomes 1.
  click.click_count = std::clamp<std::uint32_t>(event.clicks, 1, 3);
  click.released = released;
  // Without a desktop file dialog the widgets get an empty picker.
  const FilePicker picker = file_dialog ? file_picker_for(*file_dialog) : FilePicker{};
  if (!handle_mouse_click(scene, *key, click, picker)) request_frame();
}

void RunnerState::move_in_view(const SDL_MouseMotionEvent& event) {
  const zog::draw::Vec2 at = view_point(logical_point(event.x, event.y));
  if (handle_pointer_move(shown_view->scene, at.x, at.y)) request_frame();
}

void RunnerState::wheel_in_view(const SDL_MouseWheelEvent& event, float notches_x, float notches_y) {
  const zog::draw::Vec2 point = logical_point(event.mouseX, event.mouseY);
  // Control (or the command key) turns the wheel over a node graph into a zoom.
  const bool zoom = (SDL_GetModState() & (KMOD_CTRL | KMOD_GUI)) != 0;
  const zog::draw::Vec2 at = view_point(point);
  const auto key = view_key_at(point);
  // The wheel is offered from the inside out: first to the widget under the pointer, then to
  // scrolling containers at that point, and last to the page scroll. Each taker ends the chain, so
  // one notch does not scroll two things.
  if (key && handle_view_wheel(shown_view->scene, *key, at.x, at.y, notches_x, notches_y, zoom)) {
    request_frame();
    return;
  }
  if (scroll_view_containers(shown_view->scene, at.x, at.y, notches_x, notches_y)) {
    request_frame();
    return;
  }
  scroll_page_by_wheel(notches_x, notches_y);
}

void RunnerState::key_in_view(const SDL_KeyboardEvent& event) {
  // A key not listed below is still passed on, as Other, and the handler decides whether it
  // matters.
  FieldKey key = FieldKey::Other;
  switch (event.keysym.sym) {
    case SDLK_SPACE: key = FieldKey::Space; break;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: key = FieldKey::Enter; break;
    case SDLK_UP: key = FieldKey::ArrowUp; break;
    case SDLK_DOWN: key = FieldKey::ArrowDown; break;
    case SDLK_LEFT: key = FieldKey::ArrowLeft; break;
    case SDLK_RIGHT: key = FieldKey::ArrowRight; break;
    default: break;
  }
  if (handle_field_key(shown_view->scene, key)) request_frame();
}

void RunnerState::scroll_page_by_wheel(float notches_x, float notches_y) {
  // A notch scrolls the page 100 px, smoothly; the frame limits the target to the content's range. Wheel up (a
  // positive y) moves the content down, towards its top.
  constexpr float kNotch = 100.0f;
  SmoothScroll& scroll = content_scroll();
  // Only the lower limit is applied here. From a target of 30, one notch up gives 0 and not -70,
  // while one notch down gives 130.
  scroll.target_x = std::max(scroll.target_x + notches_x * kNotch, 0.0f);
  scroll.target_y = std::max(scroll.target_y - notches_y * kNotch, 0.0f);
  scroll.animating = true;
  request_frame();
}

void RunnerState::handle_window_event(EventLoop& loop, const SDL_Event& event) {
  switch (event.window.event) {
    case SDL_WINDOWEVENT_CLOSE:
      close_requested(loop);
      break;
    case SDL_WINDOWEVENT_SIZE_CHANGED: {
      const auto [width, height] = window_->physical_size();
      if (frame_timing_enabled()) {
        const float scale = sanitized_scale(scale_factor);
        Json fields = Json::object();
        fields["w"] = saturating_u32(std::round(width / scale));
        fields["h"] = saturating_u32(std::round(height / scale));
        // The sequence number is kept so the "resize" event logged by `on_resized` can be matched
        // with this input.
        pending_resize_seq = frame_timing_input("resize", "os", std::move(fields));
      }
      on_resized(width, height);
      break;
    }
    case SDL_WINDOWEVENT_MOVED:
      refresh = window_->refresh_rate();  // the window may have moved to another monitor
      on_moved(event.window.data1, event.window.data2);
      break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      scene_handler_->focus_changed(true);
      if (page_runtime) {
        page_runtime->queue_event("focus", "document");
        request_frame();
      }
      break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
      scene_handler_->focus_changed(false);
      break;
    case SDL_WINDOWEVENT_MINIMIZED:
    case SDL_WINDOWEVENT_HIDDEN:
      set_pages_visible(false);
      break;
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_SHOWN:
      set_pages_visible(true);
      break;
    case SDL_WINDOWEVENT_EXPOSED:
      request_frame();
      break;
    default:
      break;
  }
}

void RunnerState::on_resized(uint32_t width, uint32_t height) {
  // A zero size leaves the surface, the layout and the saved size as they were.
  if (width == 0 || height == 0) return;
  const auto start = Clock::now();
  const uint32_t old_height = surface_height;
  const float refreshed = sanitized_scale(static_cast<float>(window_->scale_factor()) * ui_scale());
  if (std::fabs(refreshed - scale_factor) >= 1.1920929e-7f) scale_factor = refreshed;
  surface_width = width;
  surface_height = height;
  renderer_->configure_surface(width, height);
  const float ui = sanitized_scale(scale_factor);
  // The handler must get the new logical size before its zone layout is read, or everything below
  // would use the old viewport.
  scene_handler_->resize_surface(saturating_u32(width / ui), saturating_u32(height / ui));
  zone_layout = scene_handler_->zone_layout();

  // The saved size leaves out the user interface factor: 1800 px at window scale 1.5 is saved as
  // 1200, though at a factor of 1.2 the layout is 1000 wide.
  const double logical_w = width / window_->scale_factor();
  const double logical_h = height / window_->scale_factor();
  // The finite test rejects a division by a zero scale, and the comparison avoids a database write
  // when the size is unchanged.
  if (std::isfinite(logical_w) && std::isfinite(logical_h) && logical_w > 0 && logical_h > 0 &&
      last_saved_size != std::pair{logical_w, logical_h}) {
    last_saved_size = std::pair{logical_w, logical_h};
    saved_geometry_written = true;
    if (database_) save_window_size(*database_, logical_w, logical_h);
  }
  const bool maximized = window_->is_maximized();
  if (last_saved_maximized != maximized) {
    last_saved_maximized = maximized;
    if (database_) save_window_maximized(*database_, maximized);
  }

  const float vw = std::max(zone_layout.viewport.width, 0.0f);
  const float vh = std::max(zone_layout.viewport.height, 0.0f);
  // A width change under 1 px at the same height is skipped. It is measured from the last laid-out
  // width, so small steps add up: 800.4 and 800.8 are skipped, 801.2 is not.
  const bool web_work = page && (height != old_height || std::fabs(page->layout_width - vw) >= 1.0f);
  const char* path = "no_web_rebuild";
  if (web_work) {
    // Until the commit pipeline marks the live document, the page is laid out again at the new viewport.
    path = page_runtime ? "live_dirty" : "rebuild";
    // Without a text provider the page is not laid out and `layout_width` stays old, so a later
    // resize still sees the difference.
    if (text_provider_) {
      relayout_page(vw, vh);
      page->layout_width = vw;
    }
  }
  if (page_runtime) page_runtime->set_viewport(vw, vh);
  ++view_epoch;
  request_frame();
  if (frame_timing_enabled()) {
    Json fields = Json::object();
    fields["seq"] = pending_resize_seq;
    fields["viewport_w"] = zone_layout.viewport.width;
    fields["viewport_h"] = zone_layout.viewport.height;
    fields["path"] = path;
    fields["dur_us"] = whole_micros(Clock::now() - start);
    frame_timing_event("resize", std::move(fields));
  }
}

void RunnerState::on_moved(int32_t x, int32_t y) {
  // A minimized window, or a coordinate below -29999 on either axis, is not recorded, so the last
  // saved position stands.
  if (window_->is_minimized() || x < -29999 || y < -29999) return;
  const double scale = window_->scale_factor();
  auto logical = [scale](int32_t v) {
    const double value = std::round(v / scale);
    // NaN passes through clamp unchanged and has no integer value, so it becomes 0. Otherwise 301
    // at scale 1.5 is 200.67 and rounds to 201.
    if (std::isnan(value)) return int32_t{0};
    return static_cast<int32_t>(std::clamp(value, double{INT32_MIN}, double{INT32_MAX}));
  };
  const std::pair position{logical(x), logical(y)};
  // Repeated move events at the same logical position cause no further write.
  if (last_saved_position == position) return;
  last_saved_position = position;
  if (database_) save_window_position(*database_, position.first, position.second);
}

void RunnerState::set_pages_visible(bool now_visible) {
  visible = now_visible;
  if (page_runtime) page_runtime->set_page_visibility(now_visible);
  for (auto& frame : frame_runtimes) {
    // Frames marked gone, or without a runtime, are passed over.
    if (!frame.gone && frame.runtime) frame.runtime->set_page_visibility(now_visible);
  }
  if (now_visible) request_frame();
}

void RunnerState::apply_answer(const HostAnswer& answer) {
  // The two flags are independent: a changed scene raises the view epoch, while a replaced
  // document asks for a full repaint.
  if (answer.scene_changed) {
    ++view_epoch;
    frame_needed = true;
  }
  if (answer.document_replaced) {
    full_repaint = true;
    frame_needed = true;
  }
  // The shell driver (native menus, external links) is not part of this build; its commands are dropped.
}

void RunnerState::sync_shell_state() {
  ShellStateSnapshot snapshot = shell_state_snapshot();
  // An unchanged snapshot is not sent again; the first call has nothing to compare with and is
  // sent.
  if (last_shell_snapshot && *last_shell_snapshot == snapshot) return;
  const HostAnswer answer = scene_handler_->apply_shell_state(snapshot);
  last_shell_snapshot = std::move(snapshot);
  apply_answer(answer);
}

void RunnerState::notify_scene_handler(const HostNotification& notification) {
  apply_answer(scene_handler_->on_host_notification(notification));
}

void RunnerState::notify_page_changed(const std::string& url, uint32_t value) {
  HostNotification notification;
  notification.kind = HostNotification::Kind::PageChanged;
  notification.url = url;
  notification.value = value;
  // The page change is delivered first, and the shell state follows only if it differs from the
  // last one sent.
  notify_scene_handler(notification);
  sync_shell_state();
}

void RunnerState::close_pages() {
  std::vector<bool> handled(frame_runtimes.size(), false);
  if (page_runtime) {
    // The frame ids are read before the page is told to hide, as its own handlers run then.
    const std::vector<uint32_t> ids = page_runtime->inline_frame_ids();
    page_runtime->dispatch_pagehide();
    // Frames are told in the page's order, which may differ from the order of creation. With ids
    // 7, 3 and runtimes 3, 7, 9, the calls go to the page, 7, 3 and then 9. `handled` keeps a
    // repeated id from reaching a frame twice.
    for (uint32_t id : ids) {
      for (size_t i = 0; i < frame_runtimes.size(); ++i) {
        auto& frame = frame_runtimes[i];
        if (!handled[i] && !frame.gone && frame.runtime && frame.frame_id == id) {
          frame.runtime->dispatch_pagehide();
          handled[i] = true;
        }
      }
    }
  }
  // Picks up frames the page did not list, or all live ones when there is no page runtime.
  for (size_t i = 0; i < frame_runtimes.size(); ++i) {
    auto& frame = frame_runtimes[i];
    if (!handled[i] && !frame.gone && frame.runtime) frame.runtime->dispatch_pagehide();
  }
  while (!frame_runtimes.empty()) frame_runtimes.pop_back();
}

void RunnerState::close_requested(EventLoop& loop) {
  // Set before the pages are told to hide, so the flag already holds while their handlers run.
  closing = true;
  close_pages();
  loop.exit(0);
}

void RunnerState::exiting(EventLoop&) {
  frame_timing_end();
  close_pages();
}

void RunnerState::start_web_load(const std::string& url) {
  // The URL is recorded before the load is started, so it is in place when a result comes back.
  // Without a loader it stays pending and nothing is fetched.
  pending_web_url = url;
  if (spawn_page_load_) spawn_page_load_(url, page_load_.first);
}

}  // namespace morva::scene
