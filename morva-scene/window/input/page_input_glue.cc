// The installed page's pointer buttons, keys and typed text, from the runner's event handler into the page's input,
// and the tick that runs the page's listeners and default actions at once afterwards.
#include "morva-scene/window/input/page_input_glue.h"

#include <SDL.h>
#include <fmt/format.h>

#include <utility>

#include "morva-base/env.h"
#include "morva-base/log.h"
#include "morva-base/progress.h"
#include "morva-base/url.h"
#include "morva-scene/input/sdl_web_input.h"
#include "morva-scene/page/input/dispatch.h"
#include "morva-scene/page/input/scroll_events.h"
#include "morva-scene/page/navigation/shell_state.h"
#include "morva-scene/page/transfer/drag_image_meta.h"
#include "morva-scene/page/transfer/outgoing_drag.h"
#include "morva-scene/paint/media_commands.h"
#include "morva-scene/text/text_metrics.h"
#include "morva-scene/window/loop/diagnostic_switches.h"
#include "morva-scene/window/loop/frame_pacing.h"
#include "morva-scene/window/loop/frame_timing.h"
#include "morva-scene/window/runner/page_loads.h"
#include "morva-scene/window/runner/runner_state.h"
#include "morva-web/layout/node_geometry.h"
#include "morva-web/paint/hit_test.h"
#include "morva-web/paint/paint_output.h"
#include "morva-web/runtime/commit/document_commit.h"
#include "morva-web/util/numbers.h"

namespace morva::scene {

namespace {

// A frame's hit geometry with the scroll offsets of that frame.
class FrameHits final : public PointerHitSource {
 public:
  FrameHits(std::shared_ptr<const WebHitGeometry> hits, WebScrollContext scroll)
      : hits_(std::move(hits)), scroll_(std::move(scroll)) {}
  [[nodiscard]] std::vector<PointerHit> hits_at(float x, float y) const override {
    std::vector<PointerHit> out;
    for (const WebHit& hit : all_hits(*hits_, {x, y}, scroll_)) {
      out.push_back({hit.rect.node_id, hit.rect.depth, hit.top_layer});
    }
    return out;
  }

 private:
  std::shared_ptr<const WebHitGeometry> hits_;
  WebScrollContext scroll_;
};

}  // namespace

void RunnerWebInput::publish_pointer_geometry(PageRuntimeDriver& runtime) {
  const WebInputFrame current = frame();
  if (current.geometry == nullptr) return;
  WebScrollContext scroll = geometry_.scroll();
  scroll.sticky_now = nullptr;  // nothing the snapshot could keep pointing at
  auto hits = std::make_shared<FrameHits>(geometry_.shared_hit(), std::move(scroll));
  runtime.publish_pointer_geometry(PointerGeometry{std::move(hits), current.scroll.x, current.scroll.y,
                                                   current.viewport.width, current.viewport.height});
}

WebInputFrame RunnerWebInput::frame() {
  WebInputFrame frame;
  frame.page = state_.page.get();
  frame.viewport = state_.zone_layout.viewport;
  frame.scale_factor = sanitized_scale(state_.scale_factor);
  frame.scroll = {state_.content_scroll().x, state_.content_scroll().y};
  if (frame.page == nullptr) return frame;
  if (stale_ || hit_epoch_ != state_.view_epoch || hit_generation_ != state_.document_generation ||
      hit_page_ != frame.page) {
    build_geometry(*frame.page, frame.scroll);
  }
  geometry_.set_viewport_scroll(frame.scroll);
  frame.geometry = &geometry_;
  frame.paint_output = state_.page_paint_output();
  frame.viewport_scroll = &state_.content_scroll();
  const auto [area_width, area_height] = state_.page_scrolling_area();
  frame.content_size = {area_width, area_height};
  frame.scroll_registry = &state_.web_frame.registry;
  return frame;
}

void RunnerWebInput::build_geometry(Page& page, zog::draw::Vec2 scroll) {
  if (hit_page_ != &page) geometry_ = PageGeometry();
  geometry_.rebuild(*page.document().borrow(), *page.paint().borrow(), scroll);
  geometry_built(page);
}

void RunnerWebInput::geometry_built(Page& page) {
  hit_epoch_ = state_.view_epoch;
  hit_generation_ = state_.document_generation;
  hit_page_ = &page;
  stale_ = false;
  if (FrameTimingLog* log = frame_timing_log()) log->update([](FrameCounters& c) { ++c.geometry_rebuilds; });
}

void RunnerWebInput::rebuild_geometry() {
  if (state_.page == nullptr) return;
  build_geometry(*state_.page, {state_.content_scroll().x, state_.content_scroll().y});
}

void RunnerWebInput::update_geometry(const web::CommitNodeSets& sets, std::span<const web::StyleChange> style_changes) {
  Page* page = state_.page.get();
  if (page == nullptr) return;
  // Only geometry that held for the document as it was before this commit (one view epoch back) can follow it;
  // anything else since, or another page, is built whole.
  const bool current = !stale_ && hit_page_ == page && hit_epoch_ + 1 == state_.view_epoch &&
                       hit_generation_ == state_.document_generation;
  const zog::draw::Vec2 scroll{state_.content_scroll().x, state_.content_scroll().y};
  if (!current) {
    build_geometry(*page, scroll);
    return;
  }
  (void)geometry_.update(*page->document().borrow(), *page->paint().borrow(), scroll, sets, style_changes);
  geometry_built(*page);
}

void RunnerWebInput::container_scrolled(web::NodeId node, zog::draw::Vec2 offset) {
  // A build for another page starts afresh; any build for this one keeps the containers' offsets.
  if (hit_page_ != state_.page.get()) return;
  geometry_.set_container_offset(node, offset);
}

void RunnerWebInput::restamp_generation(std::uint64_t previous, std::uint64_t next, bool geometry_unchanged) {
  if (stale_ || hit_page_ != state_.page.get() || hit_generation_ != previous) return;
  if (hit_epoch_ != state_.view_epoch && !(geometry_unchanged && hit_epoch_ + 1 == state_.view_epoch)) return;
  hit_generation_ = next;
  hit_epoch_ = state_.view_epoch;
}

TickStats RunnerWebInput::run_tick() {
  if (state_.page == nullptr) return {};
  if (state_.page_runtime) {
    // The runtime ticks now, with the page's listeners; its statistics are the flush trace's.
    state_.page_runtime->raise_input_flush();
    state_.about_to_wait_js_tick();
    return state_.page_runtime ? state_.page_runtime->last_tick_stats() : TickStats{};
  }
  return state_.tick_page_input();
}

bool RunnerWebInput::run_media_control(const std::string& target, const MediaControlAction& action) {
  // Media elements are played through the page's script, which a page without a runtime does not have.
  if (!state_.page_runtime) return false;
  MediaControlCommand command;
  switch (action.kind) {
    case MediaControlAction::Kind::Play: command.kind = MediaControlCommand::Kind::Play; break;
    case MediaControlAction::Kind::Pause: command.kind = MediaControlCommand::Kind::Pause; break;
    case MediaControlAction::Kind::Stop: command.kind = MediaControlCommand::Kind::Stop; break;
    case MediaControlAction::Kind::ToggleMute: command.kind = MediaControlCommand::Kind::ToggleMute; break;
    case MediaControlAction::Kind::Seek:
      command.kind = MediaControlCommand::Kind::Seek;
      command.fraction = action.fraction;
      break;
  }
  PageRuntimeDriver& runtime = *state_.page_runtime;
  return scene::run_media_control([&](const std::string& script) { return runtime.eval_to_string(script); },
                                  target, command);
}

void RunnerWebInput::request_frame() { state_.request_frame(); }

void RunnerWebInput::reset_caret_blink() {
  state_.caret.active = true;
  state_.caret.visible = true;
  state_.caret.next_toggle = Clock::now() + CaretBlink::kInterval;
  state_.full_repaint = true;
  state_.frame_needed = true;
}

bool RunnerWebInput::trace_enabled() { return web_input_trace_enabled(); }

void RunnerWebInput::trace(std::string_view line) { base::diag("web-input", line); }

std::string RunnerWebInput::flush_probes(std::string_view reason) {
  const bool menu_reason = reason == "contextmenu" || reason == "pointerup" || reason == "pointerup-ir-fallback";
  // A page without a script runtime has no listener anywhere.
  std::string probes =
      state_.page_runtime
          ? std::string("listeners=n/a")
          : std::string("listeners=native.pointerdown=doc(0/0) win(0/0) native.pointermove=doc(0/0) win(0/0) "
                        "native.click=doc(0/0) win(0/0) native.focusin=doc(0/0) win(0/0) "
                        "js.listener_probe_error=no script runtime");
  probes += menu_reason ? " contextmenu_dom=dom-probe-unavailable" : " contextmenu_dom=n/a";
  probes += " contextmenu_paint=" + paint_probe();
  return probes;
}

std::string RunnerWebInput::paint_probe() {
  // Read at every flush: the probe builds a second paint stream of the page.
  if (!base::env_present("MORVA_WEB_INPUT_TRACE_PAINT")) return "disabled";
  if (!state_.page) return "no-web-view-doc";
  const auto document = state_.page->document().borrow();
  const auto paint = state_.page->paint().borrow();
  const web::PaintOutput output = web::build_paint_output(*document, *paint, {});
  const std::span<const web::WebPaintCommand> commands =
      output.stream.commands ? std::span<const web::WebPaintCommand>(*output.stream.commands)
                             : std::span<const web::WebPaintCommand>();
  // The hit list input keeps for the page, current since the flush asked for its frame.
  return menu_paint_probe(&*document, commands, geometry_.hit().entries.flattened().rects);
}

TraceElementGeometry RunnerWebInput::trace_element_geometry(web::NodeId node) {
  TraceElementGeometry record;
  record.runtime = state_.page_runtime != nullptr;
  if (!record.runtime) return record;
  if (const js::LayoutRect* rect = geometry_.layout_read().rect_cache.get(node)) record.rect = *rect;
  return record;
}

void RunnerWebInput::set_window_cursor(CursorIcon icon) {
  if (state_.window_) state_.window_->set_cursor(icon);
}

const web::TextMeasurer* RunnerWebInput::text_measurer() {
  const zog::draw::TextProvider* provider = text_provider();
  if (provider == nullptr) return nullptr;
  measurer_.emplace(*provider, sanitized_scale(state_.scale_factor));
  return &*measurer_;
}

const zog::draw::TextProvider* RunnerWebInput::text_provider() { return state_.text_provider_.get(); }

zog::text::Clipboard& RunnerWebInput::clipboard() {
  return state_.clipboard != nullptr ? *state_.clipboard : WebInputHost::clipboard();
}

void RunnerWebInput::eval_in_page(const std::string& script) {
  if (state_.page_runtime) (void)state_.page_runtime->eval_to_string(script);
}

void RunnerWebInput::page_changed() {
  ++state_.view_epoch;
  state_.request_frame();
}

std::optional<TextSelection> RunnerWebInput::paint_selection() const {
  const std::optional<std::pair<SelectionPosition, SelectionPosition>> selected = input_.document_selection();
  if (!selected) return std::nullopt;
  // Both count text runs in paint-stream order and bytes into the run's text.
  const auto endpoint = [](const SelectionPosition& at) {
    return SelectionEndpoint{static_cast<std::uint32_t>(at.fragment_index), static_cast<std::size_t>(at.offset), {}};
  };
  return TextSelection{endpoint(selected->first), endpoint(selected->second)};
}

double RunnerWebInput::now_seconds() {
  return std::chrono::duration<double>(Clock::now() - state_.start_instant).count();
}

bool RunnerWebInput::page_scripts() { return state_.page_runtime != nullptr; }

bool RunnerWebInput::press_in_frame(InputPoint document_point, std::int32_t button, const js::Modifiers& modifiers) {
  return state_.route_pointer_down_to_frame(document_point.x, document_point.y, button, modifiers);
}

bool RunnerWebInput::release_in_frame(InputPoint document_point, std::int32_t button,
                                      const js::Modifiers& modifiers) {
  return state_.route_pointer_up_to_frame(document_point.x, document_point.y, button, modifiers);
}

bool RunnerWebInput::move_in_frame(InputPoint document_point, const js::Modifiers& modifiers) {
  return state_.route_pointer_move_to_frame(document_point.x, document_point.y, modifiers);
}

std::optional<bool> RunnerWebInput::wheel_in_frame(InputPoint document_point, const WheelStep& step,
                                                   const js::Modifiers& modifiers) {
  // The window's deltas grow towards the top and left; the page scrolls the other way.
  FrameWheelStep frame_step;
  frame_step.dx = -step.dx;
  frame_step.dy = -step.dy;
  frame_step.pages = step.mode == kDeltaPage;
  frame_step.event_dx = step.page_dx;
  frame_step.event_dy = step.page_dy;
  frame_step.mode = step.mode;
  frame_step.modifiers = modifiers;
  return state_.route_wheel_to_frame(document_point.x, document_point.y, frame_step);
}

void RunnerState::page_input_event(const SDL_Event& event) {
  if (!page) return;
  if (!web_input_) web_input_ = std::make_unique<RunnerWebInput>(*this);
  handle_sdl_web_input(event, web_input_->input(), web_input_->frame());
}

namespace {

// A node's laid-out box in the page's live document.
NodeRectLookup laid_out_rect(Page& page) {
  return [&page](std::string_view id) -> std::optional<base::Rect> {
    const std::optional<web::NodeId> node = web::parse_u32(id);
    const auto document = page.document().borrow();
    if (!node || !document->contains(*node)) return std::nullopt;
    const web::NodeGeometry& box = web::geometry(*document, *node);
    return base::Rect{box.x, box.y, box.width, box.height};
  };
}

}  // namespace

std::optional<DragGhostRecord> RunnerState::page_drag_ghost() {
  const DragSession* session = page ? (page->input().drag.session ? &*page->input().drag.session : nullptr) : nullptr;
  if (session == nullptr || !page_runtime) {
    drag_ghost_media_.reset();
    return std::nullopt;
  }
  if (!drag_ghost_media_ || drag_ghost_media_drag_ != session->drag_id) {
    drag_ghost_media_ = std::make_unique<DragGhostMediaFrames>(drag_media_lookup);
    drag_ghost_media_drag_ = session->drag_id;
  }
  const PageEval eval = [this](const std::string& script) { return page_runtime->eval_to_string(script); };
  const NodeRectLookup rect = laid_out_rect(*page);
  const std::optional<DragImageMeta> meta =
      query_drag_image_meta(session, page->input().drag.press_point, eval, rect);
  if (!meta) return std::nullopt;
  const base::Rect at = drag_ghost_placement(*meta, *session, content_scroll().x, content_scroll().y);
  return DragGhostRecord{.present = true, .node = meta->node, .x = meta->offset_x, .y = meta->offset_y, .rx = at.x,
                         .ry = at.y, .rw = at.width, .rh = at.height};
}

std::optional<std::string> RunnerState::prepare_outgoing_drag(std::string_view reason) {
  if (!page || !page_runtime) return std::nullopt;
  const NodeRectLookup rect = laid_out_rect(*page);
  const web::PaintOutput* output = page_paint_output();
  const DragPictureCapture capture = [&](const DragImageMeta& meta, std::string* error) -> std::optional<DragPicture> {
    if (output == nullptr || !output->stream.commands) {
      *error = "the page has not been painted";
      return std::nullopt;
    }
    const DragGhostRecord record{.present = true, .node = meta.node, .rw = meta.width, .rh = meta.height};
    base::Result<zog::draw::RgbaImage> image =
        capture_drag_ghost(*output->stream.commands, record, page_fonts_ ? page_fonts_ : text_provider_, {}, {});
    if (!image) {
      *error = image.error().one_line();
      return std::nullopt;
    }
    return DragPicture{image->width, image->height, std::move(image->pixels)};
  };
  return prepare_outgoing_native_drag(page->input(), reason, rect, capture);
}

TickStats RunnerState::tick_page_input() {
  if (!page) return {};
  NoListenerSide no_listeners;
  TickStats stats = page->input().tick(no_listeners);
  if (const zog::draw::TextProvider* text = page_text()) {
    const float vw = std::max(zone_layout.viewport.width, 0.0f);
    const float vh = std::max(zone_layout.viewport.height, 0.0f);
    const ProviderTextMeasurer measurer(*text, sanitized_scale(scale_factor));
    if (const auto outcome =
            web::document_commit(page->document(), page->paint(), page->dirty(), web::ViewportSize{vw, vh}, measurer)) {
      note_page_laid_out(outcome->node_sets, outcome->style_changes);
      ++view_epoch;
      request_frame();
    }
    page->dirty().borrow_mut()->clear();
  }
  // The default actions changed paint records the frame's recording does not have yet.
  if (stats.events > 0) {
    ++view_epoch;
    request_frame();
  }
  take_page_navigations();
  return stats;
}

void RunnerState::take_page_navigations() {
  if (!page) return;
  start_file_input_pick();
  std::vector<FormSubmissionRequest> submissions = std::exchange(page->input().pending_form_submissions, {});
  for (const FormSubmissionRequest& request : submissions) {
    if (request.method == FormMethod::Get) {
      // A GET is a navigation like any other: it carries the page's origin to the navigation entry, which
      // refuses what a web page may not open.
      base::progress("web-form", "host GET navigation: " + request.url);
      if (!complete_in_window_login(request.url, page_navigation_source(page->url()))) continue;
      // The answer replaces the page; later submissions and links would load over it.
      if (page) page->input().navigation.pending.clear();
      return;
    }
    if (!is_web_url(request.url)) {
      base::diag("web-rendering", "form submission to " + request.url + " is not a page the window loads");
      continue;
    }
    // The answer replaces the page as a load of the action URL would; later submissions would load over it.
    page->input().navigation.pending.clear();
    base::progress("web-form", fmt::format("host POST navigation: url={} fields={} body_bytes={}",
                                        request.url, request.field_count, request.body ? request.body->size() : 0));
    // The same action already on its way (a double submit) is not sent again: its answer replaces the page once.
    if (pending_web_url != request.url) {
      pending_web_url = request.url;
      // Without a worker no answer comes: the load is not pending, the shell stays on the page, and the same
      // form may be sent again.
      if (spawn_form_submission_ && !spawn_form_submission_(request, request.url, page_load_.first)) {
        pending_web_url.reset();
        return;
      }
    }
    // Either way the shell shows the action loading; its navigation is recorded, not started a second time.
    request_shell_navigation_as_web(request.url);
    clear_pending_shell_navigation();
    shell_state_set_loading(true);
    sync_shell_state();
    request_frame();
    return;
  }
  std::vector<PageNavigationState::PendingNavigation> pending = std::exchange(page->input().navigation.pending, {});
  for (const PageNavigationState::PendingNavigation& navigation : pending) {
    base::Result<std::string> url = resolve_link_navigation(page->url(), navigation.url);
    if (!url) {
      base::diag("web-rendering", "link navigation refused: " + url.error().one_line());
      continue;
    }
    complete_in_window_login(*url, page_navigation_source(page->url()));
    return;  // the first load replaces the page; later ones would load over it
  }
  take_script_navigations();
}

void RunnerState::take_script_navigations() {
  if (!page_runtime || !page) return;
  const std::string page_url = page->url();
  for (const js::NavigationRequest& request : page_runtime->take_navigation_requests()) {
    if (request.kind == js::NavigationKind::Reload) {
      base::progress("navigation", "location.reload() → full page reload");
      (void)request_hmr_refresh();
      continue;
    }
    auto resolved = base::Url::parse(request.url, page_url);
    if (!complete_in_window_login(resolved ? resolved->href() : request.url, page_navigation_source(page_url))) {
      // The page stays: so do its location and history.
      page_runtime->undo_refused_navigation(request);
    }
    return;  // the first navigation replaces the page
  }
}

}  // namespace morva::scene
