/*
 * Takes SDL events and loop callbacks and turns them into changes of the runner's window, scene,
 * page and saved geometry. An event passes through event() in a fixed order: window handling, the
 * scene, the 3D canvases, the window's own keys, then the page, and whoever takes it ends the
 * chain. Changes to what is shown raise view_epoch, which tells cached results that they are
 * stale, and set frame_needed, which asks for a redraw. Resizes run through on_resized(), which
 * brings surface, scene, page and database into step. Closing sends pagehide to the pages before
 * their runtimes are destroyed, and the destructor takes down what still depends on the window.
 */
#include "morva-scene/window/runner/runner_state.h"
#include "morva-scene/window/input/native_input.h"
#include "morva-scene/window/input/shell_driver.h"
#include "morva-scene/window/input/window_cursor.h"

#include <SDL.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

#include "morva-base/log.h"
#include "morva-scene/input/window_input.h"
#include "morva-scene/window/input/page_input_glue.h"
#include "morva-scene/window/loop/frame_timing.h"
#include "morva-scene/window/runner/web_view_overlay.h"
#include "morva-web/style/sheet/media_query.h"
#include "zog-draw/text/text_provider.h"

namespace morva::scene {

using base::json::Json;

// ---- The SDL window ----

SdlRunnerWindow::~SdlRunnerWindow() {
  if (window_) SDL_DestroyWindow(window_);
}

// Measured in device pixels, not in window coordinates. Both sides start at zero and are clamped
// before the cast, since -1 would otherwise become 4294967295; a 0 x 0 answer is one that
// on_resized() ignores.
std::pair<uint32_t, uint32_t> SdlRunnerWindow::physical_size() const {
  int width = 0;
  int height = 0;
  SDL_GetWindowSizeInPixels(window_, &width, &height);
  return {static_cast<uint32_t>(std::max(width, 0)), static_cast<uint32_t>(std::max(height, 0))};
}

void SdlRunnerWindow::set_cursor(CursorIcon icon) { show_window_cursor(icon); }

bool SdlRunnerWindow::is_minimized() const { return (SDL_GetWindowFlags(window_) & SDL_WINDOW_MINIMIZED) != 0; }

bool SdlRunnerWindow::is_maximized() const { return (SDL_GetWindowFlags(window_) & SDL_WINDOW_MAXIMIZED) != 0; }

void SdlRunnerWindow::set_ime_cursor_area(const Rect& area) {
  // The casts cut fractions off towards zero, so an area at x 10.9 is passed on as 10.
  SDL_Rect rect{static_cast<int>(area.x), static_cast<int>(area.y), static_cast<int>(area.width),
                static_cast<int>(area.height)};
  SDL_SetTextInputRect(&rect);
}

void SdlRunnerWindow::request_inner_size(uint32_t width, uint32_t height) {
  // SDL takes signed sizes. A width of 3000000000 would turn negative in the cast, so each side is
  // capped at 2147483647 first.
  SDL_SetWindowSize(window_, static_cast<int>(std::min<uint32_t>(width, INT32_MAX)),
                    static_cast<int>(std::min<uint32_t>(height, INT32_MAX)));
}

void SdlRunnerWindow::request_redraw() {
  if (loop_) loop_->request_redraw();
}

RefreshRate SdlRunnerWindow::refresh_rate() const { return monitor_refresh_mhz(window_); }

uint32_t SdlRunnerWindow::id() const { return SDL_GetWindowID(window_); }

void SdlRunnerWindow::show_default_cursor() { SDL_SetCursor(SDL_GetDefaultCursor()); }

// ---- Small schedules ----

bool CaretBlink::advance(Instant now, bool focused) {
  // Without focus the caret rests shown and inactive. The result is true just for the call that
  // brings it to rest, so an unfocused field doesn't cause a repaint on each pass.
  if (!focused) {
    // Has to be worked out before the two fields are overwritten, as it compares their old values.
    const bool unchanged = !active && visible;
    active = false;
    visible = true;
    next_toggle = now + kInterval;
    return !unchanged;
  }
  // Gaining focus starts a fresh cycle: the caret is shown for one whole interval before its first
  // toggle.
  if (!active) {
    active = true;
    visible = true;
    next_toggle = now + kInterval;
    return true;
  }
  if (now < next_toggle) return false;
  // Catches up after a late call and keeps the original rhythm. If now is 2.5 intervals past
  // next_toggle, the loop flips three times and leaves next_toggle half an interval ahead.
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
      spawn_page_load_(std::move(parts.spawn_page_load)),
      spawn_form_submission_(std::move(parts.spawn_form_submission)) {
  // The window and the scene handler are used from here on without a check, so the parts must
  // bring both. The calls go through the members because the parts were moved from above.
  const auto [width, height] = window_->physical_size();
  surface_width = width;
  surface_height = height;
  // The window's own scale times the user interface scale: 1.5 and 1.2 give 1.8. on_resized()
  // repeats this product, and the two must agree or the first resize would look like a change of
  // scale.
  scale_factor = sanitized_scale(static_cast<float>(window_->scale_factor()) * parts.ui_scale);
  refresh = window_->refresh_rate();
  saved_geometry = parts.saved_geometry;
  is_light_theme = parts.light;
  // Style sheets built from here on (loader threads included) evaluate `prefers-color-scheme` against the theme.
  web::set_preferred_color_scheme(parts.light ? web::ColorScheme::Light : web::ColorScheme::Dark);
  theme_colours = build_theme_palette(parts.light).group_1;
  zone_layout = scene_handler_->zone_layout();
  const Instant now = Clock::now();
  last_frame = now;
  last_tick = now;
  start_instant = now;
  caret.next_toggle = now + CaretBlink::kInterval;
  if (parts.view) shown_view = std::make_unique<ShownView>(ShownView{std::move(*parts.view), ViewSceneState()});
  file_dialog = platform::desktop_file_open_dialog();
}

RunnerState::~RunnerState() {
  // The drop target and gestures name the window: they go while it still exists.
  native_input_.reset();
  // Frames first, last made first; then the page, whose runtime writes its storage back as it goes.
  while (!frame_runtimes.empty()) frame_runtimes.pop_back();
  page_runtime.reset();
  page.reset();
}

void RunnerState::request_frame() {
  // The flag outlasts this call, so the need for a frame is still known if the redraw request
  // itself brings nothing.
  frame_needed = true;
  window_->request_redraw();
}

// Device pixels divided by the combined scale: a surface of 1920 x 1080 at 1.5 gives 1280 x 720.
std::pair<uint32_t, uint32_t> RunnerState::logical_window_size() const {
  const float scale = sanitized_scale(scale_factor);
  return {saturating_u32(surface_width / scale), saturating_u32(surface_height / scale)};
}

void RunnerState::woken(EventLoop&) { handle_wake(); }

void RunnerState::redraw(EventLoop&) { handle_redraw(); }

void RunnerState::record_event_time(uint64_t micros, bool wheel, bool cursor) {
  if (auto* log = frame_timing_log()) {
    // Wheel and cursor times are shares of the total, not additions to it: a cursor event of 40
    // microseconds adds 40 to both events_us_total and cursor_events_us.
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
  // The first event after a wait closes the idle span. The mark is cleared even with no log, so
  // the same span can't be counted again by the next event.
  if (idle_since) {
    const uint64_t idle = whole_micros(Clock::now() - *idle_since);
    if (log) log->update([&](FrameCounters& c) { c.idle_us_total += idle; });
    idle_since.reset();
  }
  const bool cursor = event.type == SDL_MOUSEMOTION;
  const bool wheel = event.type == SDL_MOUSEWHEEL;
  const auto start = Clock::now();
  switch (event.type) {
    case SDL_QUIT:
      close_requested(loop);
      break;
    case SDL_WINDOWEVENT:
      // Window events carry the id of the window they concern; those of another window are left
      // alone here.
      if (event.window.windowID == window_->id()) handle_window_event(loop, event);
      break;
    case SDL_DROPFILE:
    case SDL_DROPTEXT:
    case SDL_DROPCOMPLETE:
      library_drop_event(event);
      break;
    case SDL_MOUSEWHEEL:
      // A wheel from the window library takes over from a touchpad gesture in progress.
      if (native_input_) native_input_->touchpad_state.reset();
      if (log) {
        const WheelNotches notches = wheel_notches(event.wheel);
        frame_timing_wheel_input(true, notches.x, notches.y, "os");
      }
      break;
    default:
      break;
  }
  // The scene sees keys, typed text and the pointer before anything else; what it takes goes no further.
  std::optional<SceneEvent> scene = scene_event_for(event);
  // Both converters choose by event type and share no type, so trying the pointer second can't
  // hide a key or text event.
  if (!scene) scene = scene_pointer_event(event);
  // Each way out from here on records the time itself, so a new early return needs its own call or
  // the event goes missing from the log.
  if (scene && dispatch_scene_event(*scene)) {
    if (log) record_event_time(whole_micros(Clock::now() - start), wheel, cursor);
    return;
  }
  // The 3D canvases' playback keys, orbit drags and wheel zoom come first; what they take goes no further.
  const bool canvas3d_took = event.type == SDL_KEYDOWN ? canvas3d_key(event.key) : canvas3d_pointer(event);
  // Then the window's own keys: Tab out of the scene, and the shortcuts.
  if (!canvas3d_took && event.type == SDL_KEYDOWN && window_key(event.key)) {
    if (log) record_event_time(whole_micros(Clock::now() - start), wheel, cursor);
    return;
  }
  if (!canvas3d_took) {
    page_input_event(event);
    const InputOutcome input = handle_window_input(event, input_targets());
    // Three answers in one value: empty leaves the cursor as it is, true shows the pointer hand,
    // false brings the default back.
    if (input.hand_cursor) window_->set_cursor(*input.hand_cursor ? CursorIcon::Pointer : CursorIcon::Default);
    if (input.view_press) view_pressed(*input.view_press);
    // The new layout comes before the epoch moves, so whatever is rebuilt for the new epoch reads
    // the new boxes.
    if (input.media_changed) {
      relayout_page();
      ++view_epoch;
    }
    if (input.media_changed || input.frame_needed) request_frame();
  }
  if (log) record_event_time(whole_micros(Clock::now() - start), wheel, cursor);
}

InputTargets RunnerState::input_targets() {
  // The targets borrow raw pointers into this object. They are built anew for each event because
  // the page, the view and the hit index can be replaced in between; a missing one is passed as
  // null.
  InputTargets targets;
  targets.page = page.get();
  targets.view = shown_view.get();
  targets.scroll = &content_scroll();
  targets.viewport = zone_layout.viewport;
  targets.scale_factor = sanitized_scale(scale_factor);
  targets.hit_index = frame_hit_index ? &*frame_hit_index : nullptr;
  targets.file_dialog = file_dialog.get();
  return targets;
}

void RunnerState::handle_window_event(EventLoop& loop, const SDL_Event& event) {
  switch (event.window.event) {
    case SDL_WINDOWEVENT_CLOSE:
      close_requested(loop);
      break;
    case SDL_WINDOWEVENT_SIZE_CHANGED: {
      const auto [width, height] = window_->physical_size();
      // This part exists for the timing log alone; the resize itself happens in on_resized()
      // below. The size is logged in logical pixels, so 2400 device pixels at scale 1.5 are
      // written as 1600.
      if (frame_timing_enabled()) {
        const float scale = sanitized_scale(scale_factor);
        Json fields = Json::object();
        fields["w"] = saturating_u32(std::round(width / scale));
        fields["h"] = saturating_u32(std::round(height / scale));
        // Read back now because the fields are moved away when the resize gets an input record of
        // its own.
        const uint32_t logical_w = fields["w"].get<uint32_t>();
        const uint32_t logical_h = fields["h"].get<uint32_t>();
        const std::optional<uint64_t> script_resize =
            bench ? bench->take_awaited_resize(logical_w, logical_h) : std::nullopt;
        if (script_resize) {
          // The size a script asked for: its own input record stands for this resize.
          pending_resize_seq = *script_resize;
        } else {
          pending_resize_seq = frame_timing_input("resize", "os", std::move(fields));
        }
      }
      // Comes after pending_resize_seq is set, since on_resized() writes that number into its own
      // timing event to tie the two records together.
      on_resized(width, height);
      break;
    }
    case SDL_WINDOWEVENT_MOVED:
      refresh = window_->refresh_rate();  // the window may have moved to another monitor
      // For a move, SDL's data1 and data2 are the window's new x and y.
      on_moved(event.window.data1, event.window.data2);
      break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      scene_handler_->focus_changed(true);
      (void)dispatch_scene_event(SceneEvent{.kind = SceneEvent::Kind::Focus, .focused = true});
      if (page) page->input().window_focused = true;
      if (page_runtime) {
        page_runtime->queue_event("focus", "document");
        request_frame();
      }
      break;
    case SDL_WINDOWEVENT_LEAVE:
      // A page drag going out of the window is described for the system's drag.
      (void)prepare_outgoing_drag("window-exit");
      break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
      scene_handler_->focus_changed(false);
      (void)dispatch_scene_event(SceneEvent{.kind = SceneEvent::Kind::Focus, .focused = false});
      if (page) page->input().window_focused = false;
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
  // A size with a zero side changes nothing: the surface, the layout and the saved size keep their
  // last usable values.
  if (width == 0 || height == 0) return;
  const auto start = Clock::now();
  // Kept from before the update below; the choice to lay the page out again compares against it.
  const uint32_t old_height = surface_height;
  // The window's scale is read again since a resize can come with a change of monitor. Runtimes
  // hear of the new ratio just when it differs by more than the tolerance.
  const float refreshed = sanitized_scale(static_cast<float>(window_->scale_factor()) * ui_scale());
  if (std::fabs(refreshed - scale_factor) >= 1.1920929e-7f) {
    scale_factor = refreshed;
    tell_device_pixel_ratio();
  }
  surface_width = width;
  surface_height = height;
  renderer_->configure_surface(width, height);
  const float ui = sanitized_scale(scale_factor);
  // The renderer gets device pixels, the scene logical ones: 1920 x 1080 at 1.5 reaches the scene
  // as 1280 x 720. The zone layout must be read after this call to reflect the new size.
  scene_handler_->resize_surface(saturating_u32(width / ui), saturating_u32(height / ui));
  zone_layout = scene_handler_->zone_layout();

  // The saved size leaves the user interface scale out. With a window scale of 1.5 and an
  // interface scale of 1.2, 1800 device pixels are saved as 1200, though the scene works with
  // 1000.
  const double logical_w = width / window_->scale_factor();
  const double logical_h = height / window_->scale_factor();
  // The finite and positive tests keep the result of a division by a bad scale out of the
  // database, and the comparison spares a write when the size is unchanged.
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
  // Any change of surface height calls for a new layout, but the width must be a whole logical
  // pixel off: laid out at 800, a viewport of 800.6 is left and 801 is not.
  const bool web_work = page && (height != old_height || std::fabs(page->layout_width - vw) >= 1.0f);
  const char* path = "no_web_rebuild";
  if (web_work) {
    // The page is laid out again through the commit, with a runtime or without.
    path = "live_dirty";
    if (text_provider_) {
      relayout_page();
      // Records the width the layout was made for. It is left alone when there was no layout, so
      // the difference still shows at the next resize.
      page->layout_width = vw;
    }
  }
  // The runtime gets the new viewport even when the page needed no layout, so its idea of the size
  // doesn't drift by fractions of a pixel.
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

void RunnerState::tell_device_pixel_ratio() {
  const double ratio = sanitized_scale(scale_factor);
  if (page_runtime) page_runtime->set_device_pixel_ratio(ratio);
  for (FrameRuntime& frame : frame_runtimes) {
    if (!frame.gone && frame.runtime) frame.runtime->set_device_pixel_ratio(ratio);
  }
}

void RunnerState::on_moved(int32_t x, int32_t y) {
  // A minimized window, or one reported below -29999 on either axis, keeps the position saved
  // last.
  if (window_->is_minimized() || x < -29999 || y < -29999) return;
  const double scale = window_->scale_factor();
  auto logical = [scale](int32_t v) {
    const double value = std::round(v / scale);
    // NaN would pass through the clamp, and casting it to an integer is undefined, so it becomes 0
    // first. Ordinary values are rounded: 301 at scale 1.5 is 200.67 and gives 201.
    if (std::isnan(value)) return int32_t{0};
    return static_cast<int32_t>(std::clamp(value, double{INT32_MIN}, double{INT32_MAX}));
  };
  const std::pair position{logical(x), logical(y)};
  if (last_saved_position == position) return;
  last_saved_position = position;
  if (database_) save_window_position(*database_, position.first, position.second);
}

void RunnerState::set_pages_visible(bool now_visible) {
  visible = now_visible;
  if (page_runtime) page_runtime->set_page_visibility(now_visible);
  for (auto& frame : frame_runtimes) {
    if (!frame.gone && frame.runtime) frame.runtime->set_page_visibility(now_visible);
  }
  // Hiding asks for no frame; showing does, so that the window is drawn again.
  if (now_visible) request_frame();
}

void RunnerState::sync_shell_state() {
  ShellStateSnapshot snapshot = shell_state_snapshot();
  // An unchanged snapshot ends here, which makes repeated calls cheap and keeps the scene from
  // answering the same state twice.
  if (last_shell_snapshot && *last_shell_snapshot == snapshot) return;
  const SceneOutput answer = scene_handler_->apply_shell_state(snapshot);
  // Stored before the answer is applied: a command in it may lead back to this method, which must
  // then compare against the state just given to the scene.
  last_shell_snapshot = std::move(snapshot);
  shell_driver(answer);
}

void RunnerState::notify_scene_handler(const HostNotification& notification) {
  shell_driver(scene_handler_->on_host_notification(notification));
}

void RunnerState::notify_page_changed(const std::string& url, uint32_t value) {
  HostNotification notification;
  notification.kind = HostNotification::Kind::PageChanged;
  notification.url = url;
  notification.value = value;
  notify_scene_handler(notification);
  sync_shell_state();
}

void RunnerState::close_pages() {
  // One flag for each frame runtime by position, so a frame hears pagehide once. The list must
  // keep its order and length until both loops are done.
  std::vector<bool> handled(frame_runtimes.size(), false);
  if (page_runtime) {
    // Taken before the page's own pagehide, whose listeners may change the frames in the document.
    const std::vector<uint32_t> ids = page_runtime->inline_frame_ids();
    page_runtime->dispatch_pagehide();
    // Frames follow the page in the order it lists them. With ids 7, 3 and runtimes 3, 7, 9, frame
    // 7 is told first, then 3, and the loop below picks up 9.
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
  // Reaches the live frames the page didn't list, or all live ones when there is no page runtime.
  for (size_t i = 0; i < frame_runtimes.size(); ++i) {
    auto& frame = frame_runtimes[i];
    if (!handled[i] && !frame.gone && frame.runtime) frame.runtime->dispatch_pagehide();
  }
  while (!frame_runtimes.empty()) frame_runtimes.pop_back();
  // These tables describe the frames just destroyed and are emptied with them, so no later lookup
  // finds a frame that is gone.
  frame_hit_lists.clear();
  web_frame.registry.frame_document_extents.clear();
  retired_frame_nodes.clear();
  pointer_frame.reset();
}

void RunnerState::close_requested(EventLoop& loop) {
  closing = true;
  // The pages hear of the close before the loop is told to end. exiting() calls close_pages()
  // again and finds the frame list already empty.
  close_pages();
  loop.exit(0);
}

void RunnerState::exiting(EventLoop&) {
  frame_timing_end();
  close_pages();
  reset_canvas3d();
  // The view lives in a window of its own inside ours: it goes first, while our window still exists.
  window_web_view_overlay().release();
}

void RunnerState::start_web_load(const std::string& url, const std::string& initiator) {
  // Remembered before the loader starts, and even without one: the shell's Stop command moves this
  // URL into stopped_load.
  pending_web_url = url;
  if (spawn_page_load_) spawn_page_load_(url, page_load_.first, initiator);
}

}  // namespace morva::scene
