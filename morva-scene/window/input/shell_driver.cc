// The shell driver: the scene handler's answers applied to the runner (the page's viewport, the shell commands,
// the redraw), and the dispatch of window events to the scene before the page.
#include "morva-scene/window/input/shell_driver.h"

#include <SDL.h>
#include <spdlog/logger.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <tuple>
#include <utility>

#include "morva-base/log.h"
#include "morva-base/overloaded.h"
#include "morva-js/dom_shim/events/event_records.h"
#include "morva-scene/page/input/focus_dispatch.h"
#include "morva-scene/page/input/keyboard.h"
#include "morva-scene/window/input/page_input_glue.h"
#include "morva-scene/page/navigation/runtime_host.h"
#include "morva-scene/window/runner/runner_state.h"
#include "morva-scene/window/input/scene_page_host.h"
#include "platform/url_opener/url_opener.h"

namespace morva::scene {
namespace {

spdlog::logger& driver_log() { return base::logger("morva_scene::ir_renderer::runner::shell_driver"); }

// NaN differs from everything, itself included.
bool same_rect(const Rect& a, const Rect& b) {
  return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

SceneEvent::Modifiers scene_modifiers(Uint16 mod) {
  // Each mask covers the left and the right key, so either one sets the modifier.
  return {(mod & KMOD_SHIFT) != 0, (mod & KMOD_CTRL) != 0, (mod & KMOD_ALT) != 0, (mod & KMOD_GUI) != 0};
}

}  // namespace

// Covers keys, committed text and text still being composed. Any other type gives nothing, which
// event() takes as the sign to try the pointer conversion.
std::optional<SceneEvent> scene_event_for(const SDL_Event& event) {
  SceneEvent scene;
  switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      scene.kind = SceneEvent::Kind::Key;
      // This is the physical key, not the character. Codes above 255 all become 255, since a bare
      // cast to eight bits would turn 258 into 2 and report a different key.
      scene.key = static_cast<uint8_t>(std::min<int>(event.key.keysym.scancode, 255));
      scene.modifiers = scene_modifiers(event.key.keysym.mod);
      scene.released = event.type == SDL_KEYUP;
      scene.repeat = event.key.repeat != 0;
      return scene;
    case SDL_TEXTINPUT:
      scene.kind = SceneEvent::Kind::ImeCommit;
      scene.text = event.text.text;
      return scene;
    case SDL_TEXTEDITING: {
      scene.kind = SceneEvent::Kind::ImePreeditCursor;
      scene.text = event.edit.text;
      // Negative values count as zero before the unsigned cast. A start of 2 with a length of 3
      // gives the range 2 to 5, and a length of 0 gives a plain caret position.
      const auto start = static_cast<std::size_t>(std::max(event.edit.start, 0));
      scene.cursor = std::pair{start, start + static_cast<std::size_t>(std::max(event.edit.length, 0))};
      return scene;
    }
    default:
      return std::nullopt;
  }
}

std::optional<SceneEvent> RunnerState::scene_pointer_event(const SDL_Event& event) const {
  SceneEvent scene;
  scene.kind = SceneEvent::Kind::Pointer;
  // SDL's mouse events carry no modifiers, so the keyboard's state is asked for while the event is
  // being handled.
  scene.modifiers = scene_modifiers(static_cast<Uint16>(SDL_GetModState()));
  const float scale = sanitized_scale(scale_factor);
  int x = 0;
  int y = 0;
  switch (event.type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      scene.pointer_action = SceneEvent::kPointerButton;
      scene.released = event.type == SDL_MOUSEBUTTONUP;
      scene.click_count = event.button.clicks;
      // SDL counts left, middle and right as 1, 2 and 3, while the scene uses 0, 1 and 2. Other
      // buttons keep SDL's number, so button 4 stays 4.
      scene.button = event.button.button == SDL_BUTTON_LEFT     ? 0
                     : event.button.button == SDL_BUTTON_MIDDLE ? 1
                     : event.button.button == SDL_BUTTON_RIGHT  ? 2
                                                                : static_cast<uint8_t>(event.button.button);
      x = event.button.x;
      y = event.button.y;
      break;
    case SDL_MOUSEMOTION:
      scene.pointer_action = SceneEvent::kPointerMoved;
      x = event.motion.x;
      y = event.motion.y;
      break;
    case SDL_MOUSEWHEEL: {
      scene.pointer_action = SceneEvent::kPointerWheel;
      // A notch is 100 logical pixels, as the page scrolls by it.
      const WheelNotches notches = unflipped_wheel_notches(event.wheel);
      scene.wheel = {notches.x * 100.0f, notches.y * 100.0f};
      x = event.wheel.mouseX;
      y = event.wheel.mouseY;
      break;
    }
    default:
      return std::nullopt;
  }
  // Window positions arrive in device pixels.
  const float lx = static_cast<float>(x) / scale;
  // At a scale of 1.5 a pointer at 300 device pixels lands at 200, the units the hit index is
  // asked in.
  const float ly = static_cast<float>(y) / scale;
  scene.position = std::pair{lx, ly};
  // Until a frame has left a hit index, and wherever the pointer meets no region, the event goes
  // out with its position but no region.
  if (frame_hit_index) {
    if (const auto hit = frame_hit_index->hit_test({lx, ly})) scene.hit_region = hit->region_id;
  }
  return scene;
}

RuntimeHost::Parts RunnerState::scene_host_parts() {
  // Gathers borrowed pointers and callbacks into this runner, which must outlive the host made
  // from them. dispatch_scene_event() builds them anew for each event.
  RuntimeHost::Parts parts;
  parts.viewport.rect = zone_layout.viewport;
  const SmoothScroll& scroll = content_scroll();
  parts.viewport.scroll_x = scroll.x;
  parts.viewport.scroll_y = scroll.y;
  if (page) {
    std::tie(parts.viewport.content_width, parts.viewport.content_height) = page_scrolling_area();
  } else {
    parts.viewport.content_width = web_frame.content_width;
    parts.viewport.content_height = web_frame.content_height;
  }
  parts.document_key = shell_current_url();
  parts.scene.runner = this;
  if (page) {
    // The page's hit geometry is built only when a scene asks (the picker), from the layout input uses.
    const auto page_geometry = [this]() -> const PageGeometry* {
      // Asked again at the time of the call, because the page can go away between the making of
      // this callback and its use.
      if (!page) return nullptr;
      if (!web_input_) web_input_ = std::make_unique<RunnerWebInput>(*this);
      return web_input_->frame().geometry;
    };
    parts.page_hit_test = [page_geometry](float x, float y) -> std::optional<PageHit> {
      const PageGeometry* geometry = page_geometry();
      if (geometry == nullptr) return std::nullopt;
      return page_hit_at(geometry->hit(), geometry->scroll(), x, y);
    };
    parts.page_node_box = [page_geometry](std::string_view id) -> std::optional<HostRect> {
      const PageGeometry* geometry = page_geometry();
      if (geometry == nullptr) return std::nullopt;
      return page_node_box_at(geometry->hit(), geometry->scroll(), id);
    };
    parts.page_node = [this](std::string_view id) -> std::optional<ir::IrViewNode> {
      if (!page) return std::nullopt;
      return page_node_record(*page->document().borrow(), id);
    };
    // Just the page is compared, not the epoch: the scene may get a snapshot from before the
    // latest change, but not one of another page. refresh_page_snapshot() is what brings it up to
    // date.
    if (page_snapshot_ && page_snapshot_source_.first == page.get()) parts.page_snapshot = page_snapshot_.get();
  }
  // A view supplies its documents when there is no page in front of it. A key missing from the
  // package leaves that part unset instead of failing.
  if (shown_view && !page) {
    ir::IrPackage& package = shown_view->loaded.package;
    if (auto view = package.view_documents.find(shown_view->loaded.view_key); view != package.view_documents.end()) {
      parts.scene.scene_view = &view->second;
    }
    if (auto data = package.data_documents.find(shown_view->loaded.data_key); data != package.data_documents.end()) {
      parts.scene.scene_data = &data->second;
    }
    // The table follows the view's layout: built again only after the view was laid out again.
    const std::uint64_t generation = shown_view->scene.view_layout_generation;
    if (generation != scene_element_rects_generation_) {
      // Emptied first, so boxes of elements that the new layout no longer has don't linger in the
      // table.
      scene_element_rects_.clear();
      for (const auto& [id, box] : shown_view->scene.view_layout_boxes) {
        // The paint order goes from unsigned to signed and is capped on the way: 3000000000
        // becomes 2147483647 instead of a negative number that would sort below everything.
        scene_element_rects_.emplace(
            id, ElementRect{box.x, box.y, box.width, box.height,
                            static_cast<std::int32_t>(
                                std::min<std::uint32_t>(box.order, std::numeric_limits<std::int32_t>::max()))});
      }
      scene_element_rects_generation_ = generation;
    }
    parts.element_rects = &scene_element_rects_;
    // Lets a reader notice a rebuilt table, as the pointer beside it stays the same across
    // rebuilds.
    parts.element_rects_generation = generation;
  }
  return parts;
}

bool RunnerState::dispatch_scene_event(const SceneEvent& event) {
  // Read before the scene handles the event, since only the step from unfocused to focused should
  // blur the page's element.
  const bool had_focus = scene_handler_->has_keyboard_focus();
  RuntimeHost host(scene_host_parts());
  const SceneOutput output = scene_handler_->handle_event(event, host);
  // The host collects what the scene changed while handling the event. The flags set from it
  // become a redraw request in shell_driver() below, so that call has to come later.
  if (host.changed()) {
    ++view_epoch;
    frame_needed = true;
  }
  if (host.documents_replaced()) {
    full_repaint = true;
    frame_needed = true;
  }
  // The scene took the keyboard: the page's focused element gives it up.
  if (!had_focus && scene_handler_->has_keyboard_focus() && page) {
    if (const std::optional<std::string> focused = focused_web_node_id(page->input())) {
      dispatch_blur_event(page->input(), *focused);
    }
  }
  if (const std::optional<Rect> area = scene_handler_->ime_cursor_area()) window_->set_ime_cursor_area(*area);
  // The answer is applied even when the scene passes the event on: a scene can ask for a redraw or
  // a command and still let the page have the key.
  shell_driver(output);
  return !output.pass_on;
}

void RunnerState::shell_driver(const SceneOutput& output) {
  // The viewport is settled before the commands run, so a navigation or an edit among them already
  // works with the new layout.
  if (output.viewport_changed) {
    // A copy of the old rectangle, taken before the layout is replaced, to tell whether the
    // viewport really moved.
    const Rect before = zone_layout.viewport;
    zone_layout = scene_handler_->zone_layout();
    const float vw = std::max(zone_layout.viewport.width, 0.0f);
    const float vh = std::max(zone_layout.viewport.height, 0.0f);
    // The runtime is told just when the rectangle differs, while the page below is laid out again
    // in either case. A NaN coordinate counts as a difference each time.
    if (!same_rect(before, zone_layout.viewport) && page_runtime) page_runtime->set_viewport(vw, vh);
    if (page && text_provider_) {
      relayout_page();
      page->layout_width = vw;
    }
  }
  if (output.viewport_changed || output.redraw) {
    ++view_epoch;
    frame_needed = true;
  }
  // Commands run in the order given. A file dialog among them sends its answer through
  // dispatch_scene_event() and so enters this method again with an output of its own, before the
  // remaining commands here.
  for (const ShellCommand& command : output.commands) {
    std::visit(base::Overloaded{
                   [&](const shell_command::MenuSelect& select) { menu_select(select.id); },
                   [&](const shell_command::Edit& edit) {
                     // Leaves this handler alone, not the loop: without a page the edit is dropped
                     // and the next command still runs.
                     if (!page) return;
                     if (!web_input_) web_input_ = std::make_unique<RunnerWebInput>(*this);
                     if (web_input_->input().edit_command(web_input_->frame(), edit.kind,
                                                                  page_runtime != nullptr)) {
                       frame_needed = true;
                     }
                   },
                   [&](const shell_command::Navigate& navigate) {
                     // Going somewhere new makes the stopped load obsolete, so its URL is
                     // forgotten before the navigation begins.
                     stopped_load.reset();
                     navigate_from_shell(navigate.url);
                   },
                   [&](const shell_command::Back&) { history_step(false); },
                   [&](const shell_command::Forward&) { history_step(true); },
                   [&](const shell_command::Reload&) {
                     stopped_load.reset();
                     reload_page();
                   },
                   [&](const shell_command::Stop&) {
                     // Moves the URL over and empties pending_web_url in one step. With nothing
                     // loading, stopped_load ends up empty too.
                     stopped_load = std::exchange(pending_web_url, std::nullopt);
                     shell_state_set_loading(false);
                   },
                   [&](const shell_command::OpenExternal& open) { open_external(open.url); },
                   [&](const shell_command::FileDialog& dialog) { run_file_dialog(dialog.request); },
               },
               command);
  }
  // Until the GPU is up no frame can be drawn: the renderer's wake asks for one then, and asking on every pass
  // meanwhile would keep the loop from ever sleeping.
  if (frame_needed && renderer_->ready()) window_->request_redraw();
}

void RunnerState::menu_select(uint32_t id) {
  // The choice reaches the page as a DOM event, so it needs both the page to queue it in and a
  // runtime to hear it; otherwise it is dropped.
  if (!page_runtime || !page) return;
  js::DomEventRecord record = js::init_dom_event("zunomenuselect", "window");
  record.detail = static_cast<int32_t>(id);
  // Queued before the flush below, which is given the page's input frame to work on. The menu id
  // travels in the event's detail field.
  page->input().events.push(std::move(record));
  if (!web_input_) web_input_ = std::make_unique<RunnerWebInput>(*this);
  web_input_->input().flush_web_input(web_input_->frame(), "native-menu", std::nullopt);
  // Setting the flag is enough: shell_driver(), which calls this, asks for the redraw after its
  // last command.
  frame_needed = true;
}

void RunnerState::navigate_from_shell(const std::string& url) { complete_in_window_login(url, ShellNavigation{}); }

void RunnerState::history_step(bool forward) {
  // A step shows the URL without adding a navigation entry.
  const std::optional<std::string> url = forward ? shell_go_forward() : shell_go_back();
  // No URL comes back when there is no step to take in that direction, and the current page then
  // stays.
  if (url) navigate_to(*url);
}

void RunnerState::open_external(const std::string& url) {
  // Whatever opens it, only web and mail URLs leave the shell; any other scheme fails here and starts nothing.
  const base::Result<void> opened = open_external_url && platform::external_url_scheme_allowed(url)
                                        ? open_external_url(url)
                                        : platform::open_external_url(url);
  // A failure ends in the log; the scene gets no answer about it.
  if (!opened) driver_log().error("{}", opened.error().one_line());
}

void RunnerState::run_file_dialog(const ShellFileDialogRequest& request) {
  SceneEvent answer;
  answer.kind = SceneEvent::Kind::FileDialogAnswer;
  // The token from the request goes back with the answer, so the scene can match it to the dialog
  // it asked for.
  answer.token = request.token;
  std::vector<platform::FileDialogFilter> filters;
  for (const FileDialogFilterSpec& filter : request.filters) filters.push_back({filter.name, filter.extensions});
  // Each branch leads to the dispatch at the end, so the scene gets an answer in every case. A
  // chosen_path left unset means that nothing was picked.
  if (!file_dialog) {
    // No dialog: answered as cancelled.
  } else if (request.save) {
    if (const auto chosen = file_dialog->save({request.title, std::move(filters), request.path})) {
      answer.chosen_path = chosen->string();
    }
  } else {
    platform::OpenFileRequest open{.filters = std::move(filters), .title = request.title};
    // An empty list counts as cancelled, which also keeps front() from being called on it. If
    // several files come back, the first one is the answer.
    if (const auto chosen = file_dialog->open(open); chosen && !chosen->empty()) {
      answer.chosen_path = chosen->front().string();
    }
  }
  (void)dispatch_scene_event(answer);
}

}  // namespace morva::scene
