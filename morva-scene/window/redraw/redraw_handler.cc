// Stage window/redraw: each loop pass's about-to-wait step and the redraw that paints the window's frame.
// The redraw handler: one frame of the window, from the animation advance to the after-frame work.
#include <spdlog/logger.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <map>
#include <utility>

#include "morva-base/log.h"
#include "morva-scene/page/tick/hover_restyle.h"
#include "morva-scene/paint/controls/text_control.h"
#include "morva-scene/paint/media_frames.h"
#include "morva-scene/text/text_metrics.h"
#include "morva-scene/window/loop/frame_timing.h"
#include "morva-scene/window/frames/canvas_executor.h"
#include "morva-scene/window/frames/media_control_states.h"
#include "morva-scene/window/input/page_input_glue.h"
#include "morva-scene/window/runner/page_load_timing.h"
#include "morva-scene/window/runner/runner_state.h"
#include "morva-scene/page/navigation/shell_state.h"
#include "morva-scene/page/runtime/web_page_runtime.h"
#include "morva-scene/window/snapshots/snapshot.h"
#include "morva-web/dom/view_document.h"
#include "zog-draw/gpu/renderer.h"

namespace morva::scene {

using base::json::Json;

namespace {

constexpr const char* kLogTarget = "handle_redraw";

// Relays a document's animation and transition events to its page's event queue.
class PageEventQueue final : public AnimationEventSink {
 public:
  explicit PageEventQueue(PageRuntimeDriver& runtime) : runtime_(runtime) {}
  // The runtime is given strings of its own, not views into text that belongs to the engine
  // delivering the event.
  void queue_animation_event(std::string_view type, std::string_view target, std::string_view name) override {
    runtime_.queue_animation_event(std::string(type), std::string(target), std::string(name));
  }
  void queue_transition_event(std::string_view type, std::string_view target, std::string_view property) override {
    runtime_.queue_transition_event(std::string(type), std::string(target), std::string(property));
  }

 private:
  // A reference, not ownership: the runtime must outlive this object. deliver_animation_events
  // keeps its queues local, so each one lasts for a single delivery.
  PageRuntimeDriver& runtime_;
};

}  // namespace

// Two clocks run side by side: the scroll moves by Clock time since last_frame, in seconds, and
// the animations by FrameClock time since the previous call, in milliseconds. handle_redraw calls
// this once it has decided to draw and before any animated value is applied. Both parameters are
// outputs.
void RunnerState::advance_frame_animations(float& dt, bool& scroll_moved) {
  const Instant now = Clock::now();
  dt = std::max(std::chrono::duration<float>(now - last_frame).count(), 0.0f);
  // The same instant paces the loop: plan_sleep and handle_about_to_wait count the next frame time
  // from it. It moves before rendering, so a frame that then fails to render still counts as one
  // for the pacing.
  last_frame = now;
  scroll_moved = content_scroll().advance(dt);

  // Animations move by the frame clock (which tests move by hand); the first frame moves nothing.
  const FrameClock::Clock::time_point animation_now = FrameClock::now();
  float animation_ms = 0.0f;
  if (last_animation_instant) {
    // With 1000 ms stored and 1016 ms now, the step is 16. If a test sets the clock back to 990,
    // the step is 0 rather than -10, and 990 becomes the base for the next step.
    animation_ms = std::max(std::chrono::duration<float, std::milli>(animation_now - *last_animation_instant).count(),
                            0.0f);
  }
  last_animation_instant = animation_now;
  // The borrow is a temporary that ends with this statement, which leaves the document free for
  // the mutable borrow in after_frame_media_changes.
  if (page) page->animations.advance(animation_ms, *page->document().borrow());
  for (FrameRuntime& frame : frame_runtimes) {
    // Entries marked gone stay in the list, so a loop over it has to skip them itself. A frame
    // without a document has nothing for its animations to act on.
    if (frame.gone || !frame.animations || !frame.documents) continue;
    frame.animations->advance(animation_ms, *frame.documents->document.borrow());
  }
  if (shown_view) shown_view->scene.scene_engine.advance(animation_ms);
}

// Empties the event lists of all engines once per frame, after the animated values were applied.
// Events with no runtime to receive them are taken and dropped, so a runtime attached later is not
// sent events from before its time.
void RunnerState::deliver_animation_events() {
  // Each frame's events reach its own page's listeners, never the embedding page's.
  for (FrameRuntime& frame : frame_runtimes) {
    if (frame.gone || !frame.animations) continue;
    if (frame.runtime) {
      PageEventQueue frame_queue(*frame.runtime);
      frame.animations->engine().deliver_events(frame_queue);
    } else {
      (void)frame.animations->engine().take_events();
    }
  }
  // Optional because a queue cannot exist without a runtime to refer to. The one queue serves both
  // engines below: events of the shown view also go to the page's runtime.
  std::optional<PageEventQueue> queue;
  if (page_runtime) queue.emplace(*page_runtime);
  for (TransitionEngine* engine : {page ? &page->animations.engine() : nullptr,
                                   shown_view ? &shown_view->scene.scene_engine : nullptr}) {
    if (engine == nullptr) continue;
    if (queue) {
      engine->deliver_events(*queue);
    } else {
      (void)engine->take_events();
    }
  }
}

// Asked at the end of handle_redraw to decide whether another frame follows. Frames marked gone do
// not count, or a removed frame with an unfinished animation would keep the window drawing.
bool RunnerState::animations_running() const {
  const bool frames = std::any_of(frame_runtimes.begin(), frame_runtimes.end(), [](const FrameRuntime& frame) {
    return !frame.gone && frame.animations && frame.animations->active();
  });
  return frames || (page && page->animations.active()) ||
         (shown_view && animations_active(shown_view->scene.scene_engine));
}

// Does for the inline frames what handle_redraw does for the page itself. It has to run before
// handle_redraw compares view_epoch with painted_epoch: a raise made here then rebuilds the frame
// being drawn, not the one after it.
void RunnerState::apply_frame_animations() {
  for (FrameRuntime& frame : frame_runtimes) {
    if (frame.gone || !frame.animations || !frame.documents || frame_text(frame) == nullptr) continue;
    PageAnimations& animations = *frame.animations;
    if (!animations.has_values() && !animations.active()) continue;
    const ProviderTextMeasurer measurer(*frame_text(frame), sanitized_scale(scale_factor));
    const AnimationFrame done = animations.apply(frame.documents->document, frame.documents->paint,
                                                 frame.documents->dirty,
                                                 {frame.viewport_width, frame.viewport_height}, measurer);
    if (done.committed) {
      // Committed values moved boxes, so the runtime is told its layout changed and the hit
      // geometry is rebuilt; otherwise pointer lookups would go by the old positions.
      if (frame.runtime) frame.runtime->layout_changed();
      rebuild_frame_hit_geometry(frame);
    }
    // The page paints the frame's document inside its own output: it is built again with the frame's values.
    if (done.committed || done.rebuild || !done.repaint.empty()) ++view_epoch;
  }
}

// Runs inside render_frame, through the canvas2d callback of the request. Results are keyed by
// path: the page's own canvases under the empty path, those of an inline frame under its node id,
// so frame 7 is found at {7}. With no recorded output it returns at once, and the sweep at the end
// is skipped as well.
CanvasImages RunnerState::canvas_frame_images(const web::PaintOutput* output, zog::draw::Renderer& renderer) {
  CanvasImages images;
  if (output == nullptr || !output->stream.commands) return images;
  // Empty results are not stored, so a path missing from a map means there was nothing to show for
  // it.
  const auto keep = [&images](const std::vector<std::uint32_t>& path, PageCanvasImages shown) {
    if (!shown.canvases.empty()) images.canvases[path] = std::move(shown.canvases);
    if (!shown.blob_files.empty()) images.blob_files[path] = std::move(shown.blob_files);
  };
  const std::vector<web::WebPaintCommand>& commands = *output->stream.commands;
  // The cast gives null both for a missing runtime and for a driver of another type; either way
  // the page adds no canvases.
  if (auto* web = dynamic_cast<WebPageRuntime*>(page_runtime.get())) {
    keep({}, execute_canvas2d_streams(*web, commands, renderer));
  }
  // The inline frames' runtimes by frame id, looked up once for the frame commands.
  std::map<web::NodeId, WebPageRuntime*> frame_pages;
  for (FrameRuntime& frame : frame_runtimes) {
    if (frame.gone) continue;
    // Should two live entries share an id, emplace keeps the first.
    if (auto* web = dynamic_cast<WebPageRuntime*>(frame.runtime.get())) frame_pages.emplace(frame.frame_id, web);
  }
  for (const web::WebPaintCommand& command : commands) {
    // With no inline frame to serve, the scan stops at the first command instead of walking the
    // whole list.
    if (frame_pages.empty()) break;
    const auto* frame_command = web::command_as<web::paint_command::Iframe>(command);
    if (frame_command == nullptr || !frame_command->get().stream || !frame_command->get().stream->commands) continue;
    const auto page = frame_pages.find(command.node_id);
    if (page == frame_pages.end()) continue;
    keep({command.node_id}, execute_canvas2d_streams(*page->second, *frame_command->get().stream->commands, renderer));
  }
  // Once for the whole frame: images whose canvas surface was reset or dropped.
  renderer.sweep_orphan_images();
  return images;
}

// Draws one frame if one is wanted. The steps depend on their order: advance animations, apply
// their values, compare epochs, build the request, render, then the after-frame work. frame_needed
// carries the demand: it is cleared when drawing starts, set again by whatever needs a further
// frame, and read at the end to request the redraw.
void RunnerState::handle_redraw() {
  if (window_->is_minimized()) {
    // The wish is dropped, not postponed, so plan_sleep does not wake the loop at frame rate for a
    // minimized window. After it is restored, something has to ask for a frame again.
    frame_needed = false;
    return;
  }
  if (!frame_needed) return;
  // draw_frame_in_pass sets frame_source to "loop_pass" around its call. On that path a script
  // tick that is due runs first, so the frame already shows what the scripts changed. The
  // string_view compares the text, not the pointers.
  if (std::string_view(frame_source) != "redraw_request" && page_runtime &&
      frame_deadline_passed(refresh.mhz, last_tick, Clock::now())) {
    tick_pending = false;
    about_to_wait_js_tick();
  }
  // Until the GPU is up the frame stays wanted: the loop comes back for it at the next frame time.
  if (!renderer_->ready()) return;
  // Cleared before the work, not after it: the steps below set it again when they need another
  // frame, and clearing it at the end would lose their requests.
  frame_needed = false;
  auto* log = frame_timing_log();
  const uint64_t start_us = log ? log->now_us() : 0;
  const bool first_visible = awaiting_first_visible_frame;
  // Reset here so that at the end it tells only of requests made while this frame was drawn.
  redraw_again = false;
  if (first_visible) log_page_load_phase("visible redraw start");

  // Input and scripts move focus alike: the frame paints the focus styles of the focus as it stands, and a move
  // starts their transitions before the frame's animations advance.
  if (page && apply_painted_focus(*page)) ++view_epoch;

  float dt = 0;
  bool scroll_moved = false;
  advance_frame_animations(dt, scroll_moved);

  // The page's running animations laid over it: their layout values committed, their paint values in the
  // overlay paint reads; the paint output is then refreshed for the nodes that changed alone.
  const auto build_start = Clock::now();
  // Empty means no animated values were applied to the page this frame; page_paint_output then
  // gets a null pointer.
  std::optional<AnimationFrame> animation_frame;
  if (page && page_text() != nullptr && page->animations.has_values()) {
    const ProviderTextMeasurer measurer(*page_text(), sanitized_scale(scale_factor));
    const web::ViewportSize viewport{std::max(zone_layout.viewport.width, 0.0f),
                                     std::max(zone_layout.viewport.height, 0.0f)};
    animation_frame = page->animations.apply(page->document(), page->paint(), page->dirty(), viewport, measurer);
    if (animation_frame->rebuild) ++view_epoch;
    if (animation_frame->committed) note_page_laid_out();  // animated layout values moved boxes
  }
  apply_frame_animations();
  if (page && page_runtime) {
    media_control_states = collect_media_control_states(*page->document().borrow(), *page_runtime);
  } else {
    media_control_states.clear();
  }
  deliver_animation_events();

  // Changes to what is shown raise view_epoch, and painted_epoch holds its value at the last
  // painted frame. With both at 12 only the scroll or animated values can differ; a caret blink in
  // a view's text box makes it 13, and this is false.
  const bool scroll_only = view_epoch == painted_epoch;
  const bool animated_paint = animation_frame && (animation_frame->committed || !animation_frame->repaint.empty());
  // Animated values do not always raise the epoch, so they are checked apart: with equal epochs
  // but a non-empty repaint list, scroll_only stays true while the package is not reused.
  const bool pkg_reused = scroll_only && !animated_paint;
  full_repaint = false;

  // caret.visible matters only while the blinking caret is in the shown view; in other cases the
  // flag is left on.
  set_caret_visible(!view_caret_blinks || caret.visible);
  // The request points at members and at locals such as scroll instead of holding copies, so it
  // must not be kept beyond this call.
  FrameRequest request;
  request.web.surface_width = surface_width;
  request.web.surface_height = surface_height;
  request.web.scale_factor = sanitized_scale(scale_factor);
  request.web.content = zone_layout.viewport;
  request.web.theme_background = theme_colours.first;
  if (page) {
    request.web.page = page_paint_output(animation_frame ? &*animation_frame : nullptr);
    request.web.page_scrolling_area = page_scrolling_area();
  }
  const uint64_t paint_build_us = whole_micros(std::chrono::duration_cast<std::chrono::nanoseconds>(
      Clock::now() - build_start));
  request.web.view = shown_view.get();
  request.web.page_url = page ? page->url() : std::string();
  request.web.text = page_fonts_ ? page_fonts_ : text_provider_;
  request.web.scroll_only = scroll_only;
  request.web.package_reused = pkg_reused;
  // Commits of script mutations come with the page runtime; until then a changed document is a new epoch, and an
  // animation frame's refreshed nodes count as committed.
  request.web.committed_nodes_empty = pkg_reused;
  request.web.frame_fonts = frame_fonts_by_path();
  request.web.media_states = &media_control_states;
  media_frames.host = page && page_runtime ? page_runtime->page_media_host() : std::nullopt;
  prune_media_frame_cache(*media_frames.cache, media_frames.host);
  request.web.media_frames = &media_frames;
  // While something else holds the host mutably it is not borrowed a second time, and the capture
  // counts as inactive for this frame.
  request.web.capture_active = media_frames.host && !media_frames.host->is_mutably_borrowed() &&
                               (*media_frames.host->borrow())->capture_active();
  // Remembered so that after_frame_media_changes can tell whether a capture started or ended after
  // the dot was drawn.
  capture_dot_shown = request.web.capture_active;
  const double now_seconds = std::chrono::duration<double>(Clock::now() - start_instant).count();
  request.web.now_seconds = now_seconds;
  if (page && web_input_) request.web.selection = web_input_->paint_selection();
  request.web.drag_ghost = page_drag_ghost();
  if (request.web.drag_ghost && drag_ghost_media_) request.web.drag_ghost_media = drag_ghost_media_->source();
  SmoothScroll& content = content_scroll();
  // The renderer works on a copy. It is written back only after a successful render, so a failed
  // frame leaves the scroll position as it was.
  ScrollPosition scroll{content.x, content.y, content.target_x, content.target_y, content.animating};
  request.state = &web_frame;
  request.scroll = &scroll;
  // Has to be settled before rendering: the snapshots and answer_screenshots read the finished
  // frame back afterwards.
  request.capture = ((page || shown_view) && snapshot_wanted_for_next_live_frame()) || !pending_screenshots.empty();
  request.canvas3d = canvas3d_.get();
  // The output pointer is captured by value, so the callback does not reach back into the request
  // that stores it.
  request.canvas2d = [this, output = request.web.page](zog::draw::Renderer& renderer) {
    return canvas_frame_images(output, renderer);
  };
  refresh_page_snapshot();
  request.web.paint_overlay = [this](OverlayLayer layer, zog::draw::Painter& painter, const OverlayFrame& frame) {
    RuntimeHost host(scene_host_parts());
    scene_handler_->paint_layer(layer, painter, frame, host);
  };
  auto painted = renderer_->render_frame(request);
  if (!painted) {
    if (first_visible) log_page_load_phase("visible redraw failed");
    const FrameError& error = painted.error();
    if (error.surface == SurfaceError::Timeout || error.surface == SurfaceError::Occluded) {
      base::logger(kLogTarget).debug("surface acquire timed out; skipping frame");
    } else if (error.surface == SurfaceError::Outdated || error.surface == SurfaceError::Lost) {
      const auto [width, height] = window_->physical_size();
      // A surface cannot be configured with an empty side. At 800 by 0 nothing is reconfigured and
      // no new frame is asked for here.
      if (width > 0 && height > 0) {
        renderer_->configure_surface(width, height);
        frame_needed = true;
      }
      base::logger(kLogTarget).debug("surface lost/outdated; reconfigured swapchain");
    } else {
      base::write_stderr_line("Render error: " + error.message);
    }
    if (frame_needed) window_->request_redraw();
    // Leaving here keeps painted_epoch unchanged, so content that was not painted still counts as
    // changed next time. Waiting screenshots stay queued, and the first visible frame is still
    // awaited.
    return;
  }
  content.x = scroll.x;
  content.y = scroll.y;
  content.target_x = scroll.target_x;
  content.target_y = scroll.target_y;
  content.animating = scroll.animating;
  frame_hit_index = std::move(painted->hit_index);
  painted->hit_index.reset();
  count_presented_frame();
  // Must come before write_frame_record, which collects the durations through take_frame; set
  // later, they would miss this frame's record.
  if (log && painted->durations) log->set_paint_durations(*painted->durations);
  const uint64_t submit_us = log ? log->now_us() : 0;
  if (log) write_frame_record(start_us, submit_us, scroll_only, pkg_reused, paint_build_us, *painted);

  if (page || shown_view) {
    const Rect& view = zone_layout.viewport;
    const CropRequest crop{view.x, view.y, view.width, view.height, sanitized_scale(scale_factor)};
    // The page takes precedence when a view is shown too. A view on its own has no page document
    // to hand over, hence the null.
    if (page) {
      take_frame_snapshots(&*page->document().borrow(), *renderer_, crop);
    } else {
      take_frame_snapshots(nullptr, *renderer_, crop);
    }
  }
  answer_screenshots();

  if (first_visible) {
    log_page_load_phase("visible frame rendered");
    clear_page_load_start();
    shell_state_set_loading(false);
    awaiting_first_visible_frame = false;
    if (lifecycle_deferred) request_frame();
  }
  // Must be stored before after_frame_media_changes runs. That call may raise view_epoch, say from
  // 20 to 21, and the next frame has to see the difference; stored afterwards, the raise would be
  // swallowed and the old paint reused.
  painted_epoch = view_epoch;
  commit_node_sets = web::CommitNodeSets();

  const auto post_start = Clock::now();
  if (after_frame_media_changes()) frame_needed = true;
  // The page's scripts ask this frame's hit geometry which elements lie under a point.
  if (page && page_runtime) {
    // Made on the first painted frame that has a page runtime, then kept for later ones.
    if (!web_input_) web_input_ = std::make_unique<RunnerWebInput>(*this);
    web_input_->publish_pointer_geometry(*page_runtime);
  }
  // A page that scrolled under a resting pointer hovers what is under it now.
  if (page && web_input_) web_input_->input().retest_hover(web_input_->frame());
  // Accessibility follows the frame once its subsystem is part of the build.
  if (log) {
    const uint64_t post_us = whole_micros(Clock::now() - post_start);
    // This frame's record is already written, so the time spent here is reported with the next
    // one, as the name says.
    log->update([&](FrameCounters& c) { c.prev_post_us += post_us; });
  }

  if (web_frame.redraw_requested) {
    web_frame.redraw_requested = false;
    frame_needed = true;
  }
  if (scene_handler_->has_keyboard_focus() || content.animating || scroll_moved || redraw_again ||
      (canvas3d_ && canvas3d_->animating()) || animations_running() ||
      (page && (scrollbars_fading(web_frame.registry, now_seconds) ||
                page_scrollbar_fading(web_frame, now_seconds)))) {
    frame_needed = true;
  }
  if ((page || shown_view) && frame_snapshots_pending(page != nullptr)) frame_needed = true;
  // A view's playing video and running captures need their next picture.
  if (shown_view && std::exchange(shown_view->scene.media_needs_frames, false)) frame_needed = true;
  // This asks for a script tick, not a frame: plan_sleep adds a tick deadline while tick_pending
  // is set.
  if (page_runtime && page_runtime->has_deferred_message_tasks()) tick_pending = true;
  if (frame_needed) window_->request_redraw();
}

// Gives video nodes the size of their current pictures and returns how many nodes changed. The
// caller lays the page out again for any count above zero.
std::size_t apply_video_natural_sizes(web::ViewDocument& document,
                                     const std::unordered_map<std::string, MediaFrame>& pictures) {
  std::size_t changed = 0;
  for (const auto& [key, picture] : pictures) {
    const std::vector<std::uint32_t> id = parse_node_id_texts({key});
    // Keys that are not node ids are passed over. The zero check also protects the division by
    // height below.
    if (id.empty() || picture.width == 0 || picture.height == 0) continue;
    const auto found = document.nodes.find(id.front());
    // The cache can name a node that has since left the document, or one that is not a video.
    if (found == document.nodes.end() || found->second.tag != web::TagKind::Video) continue;
    web::ViewNode& node = found->second;
    const auto width = static_cast<float>(picture.width);
    const auto height = static_cast<float>(picture.height);
    // A picture of 1920 by 1080 gives a ratio of about 1.78.
    const web::IntrinsicSize natural{width, height, width / height};
    // An unchanged size is not counted; without this, a playing video would cause a new layout
    // after every frame.
    if (node.element_data && node.element_data->intrinsic == natural) continue;
    if (!node.element_data) node.element_data = web::ElementData{};
    node.element_data.make_mut().intrinsic = natural;
    node.computed_style.make_mut().aspect_ratio = natural.aspect_ratio;
    ++changed;
  }
  return changed;
}

// Returns whether another frame is needed: because the capture dot is out of date, live video has
// to be repainted, or a video's natural size changed.
bool RunnerState::after_frame_media_changes() {
  const std::optional<js::SharedMediaHost>& host = media_frames.host;
  // A host that is borrowed elsewhere is left alone, and the answer is then "no change" for this
  // frame.
  if (!host || host->is_borrowed()) return false;
  // A capture that started or ended since the frame was drawn moves the dot in or out.
  bool changed = (*host->borrow())->capture_active() != capture_dot_shown;
  if (page && page_media_active(host)) {
    const std::vector<std::uint32_t> ids = parse_node_id_texts((*host->borrow())->live_video_elements());
    {
      // The inner block ends this mutable borrow before the relayout note further down borrows the
      // same dirty set again.
      auto dirty = page->dirty().borrow_mut();
      for (const std::uint32_t id : ids) {
        dirty->note_mutation(web::MutationNote{.kind = {web::MutationKind::Repaint{.property = 42, .value_changed = 0}},
                                               .node = id,
                                               .flags = web::mutation_flags::kRepaint});
      }
    }
    // The recording holds the pictures it was made with: the next frame replays the page.
    ++view_epoch;
    changed = true;
  }
  // The mutable borrow ends with the condition, so the body can borrow the document again to read
  // its root.
  if (page && apply_video_natural_sizes(*page->document().borrow_mut(), media_frames.cache->frames)) {
    // A video sized by its pictures lays the page out again.
    const web::NodeId root = page->document().borrow()->root;
    // The note is placed on the root and asks for the whole document, since a resized video can
    // move boxes anywhere around it.
    page->dirty().borrow_mut()->note_mutation(web::MutationNote{.kind = {web::MutationKind::RelayoutDocument{}},
                                                                .node = root,
                                                                .flags = web::mutation_flags::kRelayout});
    ++view_epoch;
    changed = true;
  }
  return changed;
}

// Writes one "frame" event to the timing log. It runs after the scroll state was copied back, so
// the scroll fields show the position the renderer ended on.
void RunnerState::write_frame_record(uint64_t start_us, uint64_t submit_us, bool scroll_only, bool pkg_reused,
                                     uint64_t paint_build_us, const FrameSummary& summary) {
  auto* log = frame_timing_log();
  if (!log) return;
  Json fields = Json::object();
  fields["scroll_only"] = scroll_only;
  fields["pkg_reused"] = pkg_reused;
  fields["full_repaint"] = full_repaint;
  fields["paint_build_us"] = paint_build_us;
  fields["viewport_w"] = zone_layout.viewport.width;
  fields["viewport_h"] = zone_layout.viewport.height;
  const SmoothScroll& scroll = content_scroll();
  fields["scroll_x"] = scroll.x;
  fields["scroll_y"] = scroll.y;
  fields["scroll_target"] = Json::array({scroll.target_x, scroll.target_y});
  fields["scroll_animating"] = scroll.animating;
  fields["scroll_containers"] = Json::array();
  fields["hit_index_rebuilt"] = summary.hit_index_rebuilt ? 1 : 0;
  fields["paint_replay_reused"] = summary.paint_replay_reused ? 1 : 0;
  fields["damaged_px"] = summary.damaged_pixels;
  fields["drawn_whole"] = summary.drawn_whole;
  fields["layers_in_part"] = summary.layers_drawn_in_part;
  fields["layer_damaged_px"] = summary.layer_damaged_pixels;
  fields["source"] = frame_source;
  // Takes the index, inputs, paint durations and counters gathered for this frame in one step, so
  // it is called once per record.
  FrameRecordTake take = log->take_frame();
  fields["idx"] = take.idx;
  fields["start_us"] = start_us;
  fields["submit_us"] = submit_us;
  fields["present_us"] = nullptr;
  fields["inputs"] = take.inputs;
  // Without measured durations the three paint fields are written as 0.
  const PaintDurations paint = take.paint.value_or(PaintDurations{});
  fields["acquire_us"] = paint.acquire_us;
  fields["ir_walk_us"] = paint.ir_walk_us;
  fields["gpu_submit_us"] = paint.gpu_submit_us;
// Applied to each name in the counter list: a counter called loop_passes becomes
// fields["loop_passes"] = take.counters.loop_passes. The key follows the member's name, so
// renaming a counter also renames it in the log.
#define MORVA_WRITE_COUNTER(name) fields[#name] = take.counters.name;
  MORVA_FRAME_COUNTERS(MORVA_WRITE_COUNTER)
#undef MORVA_WRITE_COUNTER
  log->event("frame", std::move(fields));
}

}  // namespace morva::scene
