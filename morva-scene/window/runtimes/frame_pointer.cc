// Pointer input for the inline frames that run pages of their own: each frame's hit geometry in its document's
// coordinates, the frame and the element of its document under a page point, and the press a frame holds, whose
// moves and release go to the element it landed on, wherever the pointer and the frame are meanwhile.
#include <fmt/format.h>

#include <algorithm>

#include "morva-base/log.h"
#include "morva-scene/input/hit_target.h"
#include "morva-scene/input/wheel_scroll.h"
#include "morva-scene/input/web_input.h"
#include "morva-scene/page/input/focus_dispatch.h"
#include "morva-scene/page/input/keyboard.h"
#include "morva-scene/page/transfer/pointer_moves.h"
#include "morva-scene/page/input/scroll_events.h"
#include "morva-scene/window/loop/diagnostic_switches.h"
#include "morva-scene/window/input/page_input_glue.h"
#include "morva-scene/window/runner/runner_state.h"
#include "morva-web/paint/paint_output.h"
#include "morva-web/util/numbers.h"

namespace morva::scene {
namespace {

FrameRuntime* live_frame(std::vector<FrameRuntime>& frames, std::uint32_t id) {
  const auto found = std::find_if(frames.begin(), frames.end(),
                                  [id](const FrameRuntime& frame) { return !frame.gone && frame.frame_id == id; });
  return found == frames.end() ? nullptr : &*found;
}

// The document's own html and body elements stand for no element a press is meant for.
bool is_root_element(const web::ViewDocument& document, std::string_view target) {
  const std::optional<web::NodeId> node = web::parse_u32(target);
  const std::optional<std::string_view> tag = node ? document.tag_name(*node) : std::nullopt;
  return tag == "html" || tag == "body";
}

// The point within the target's box as the frame's layout rectangles place it now; the frame point itself for
// the document or an element without a box.
std::pair<float, float> local_point(PageGeometry* geometry, std::string_view target, float x, float y) {
  const std::optional<web::NodeId> node = web::parse_u32(target);
  if (geometry == nullptr || !node) return {x, y};
  const js::LayoutRect* rect = geometry->rects().get(*node);
  if (rect == nullptr) return {x, y};
  return {x - rect->x, y - rect->y};
}

// A point in the frame's content box as its page sees it: client and offset, and page with the frame's scroll.
PointerPoint frame_pointer_point(const FrameRuntime& frame, float x, float y, float local_x, float local_y) {
  PointerPoint point;
  point.client_x = x;
  point.client_y = y;
  point.page_x = x + frame.scroll_x;
  point.page_y = y + frame.scroll_y;
  point.offset_x = local_x;
  point.offset_y = local_y;
  return point;
}

// Where a held press's frame is now: the page point made relative to the frame's content box as it is laid out
// now (the frame may have moved since the press), and the frame's record; none once the frame went.
struct HeldFramePoint {
  FrameRuntime* frame = nullptr;
  float x = 0.0f, y = 0.0f;
};

std::optional<HeldFramePoint> held_frame_point(RunnerState& state, const FramePointerRecord& held, float x, float y) {
  FrameRuntime* frame = live_frame(state.frame_runtimes, held.frame_id);
  if (frame == nullptr || frame->registration != held.registration || !frame->input || !state.page) {
    return std::nullopt;
  }
  std::optional<base::Rect> rect;
  {
    const auto document = state.page->document().borrow();
    rect = web::iframe_content_rect(*document, held.frame_id);
  }
  const float left = rect ? rect->x : 0.0f;
  const float top = rect ? rect->y : 0.0f;
  return HeldFramePoint{frame, x - left, y - top};
}

}  // namespace

void RunnerState::rebuild_frame_hit_geometry(const FrameRuntime& frame) {
  if (!frame.documents) return;
  PageGeometry& geometry = frame_hit_lists[frame.registration];
  const auto document = frame.documents->document.borrow();
  const auto paint = frame.documents->paint.borrow();
  geometry.rebuild(*document, *paint, {frame.scroll_x, frame.scroll_y});
}

PageGeometry* RunnerState::frame_hit_geometry(const FrameRuntime& frame) {
  const auto found = frame_hit_lists.find(frame.registration);
  return found == frame_hit_lists.end() ? nullptr : &found->second;
}

std::optional<FramePoint> RunnerState::frame_under_point(float x, float y) const {
  if (!page) return std::nullopt;
  const auto document = page->document().borrow();
  // Later frames lie above earlier ones.
  for (auto frame = frame_runtimes.rbegin(); frame != frame_runtimes.rend(); ++frame) {
    if (frame->gone) continue;
    const std::optional<base::Rect> rect = web::iframe_content_rect(*document, frame->frame_id);
    if (!rect) continue;
    // Edges included.
    if (x >= rect->x && x <= rect->x + rect->width && y >= rect->y && y <= rect->y + rect->height) {
      return FramePoint{frame->frame_id, x - rect->x, y - rect->y};
    }
  }
  return std::nullopt;
}

std::optional<FramePointerTarget> RunnerState::frame_pointer_target(float x, float y) {
  const std::optional<FramePoint> under = frame_under_point(x, y);
  if (!under) return std::nullopt;
  FrameRuntime* frame = live_frame(frame_runtimes, under->frame_id);
  if (frame == nullptr) return std::nullopt;
  FramePointerTarget target{under->frame_id, "document", under->x, under->y, under->x, under->y};
  PageGeometry* geometry = frame_hit_geometry(*frame);
  if (geometry == nullptr || !frame->documents) return target;
  const auto document = frame->documents->document.borrow();
  // The hit list's element, unless it is the bare document; then what the layout places there, if anything.
  std::optional<HitTarget> hit = hit_list_target(*document, geometry->hit(), geometry->scroll(),
                                                 {under->x + frame->scroll_x, under->y + frame->scroll_y});
  if (!hit || is_root_element(*document, hit->target)) {
    if (std::optional<HitTarget> resolved = resolve_hit_target(&*document, geometry->rects(), under->x, under->y)) {
      hit = std::move(resolved);
    }
  }
  if (hit) {
    target.target = hit->target;
    target.local_x = hit->local.x;
    target.local_y = hit->local.y;
  }
  return target;
}

void RunnerState::tick_frame_now(std::uint32_t frame_id) {
  // The list is out of the runner while the frame's page runs, so that nothing it does can move the record.
  std::vector<FrameRuntime> frames = std::move(frame_runtimes);
  frame_runtimes.clear();
  for (FrameRuntime& frame : frames) {
    if (!frame.gone && frame.frame_id == frame_id && frame.runtime) tick_frame_runtime(frame);
  }
  for (FrameRuntime& added : frame_runtimes) frames.push_back(std::move(added));
  frame_runtimes = std::move(frames);
  request_frame();
}

void RunnerState::focus_frame_for_pointer(std::uint32_t frame_id) {
  if (focused_frame == frame_id) return;
  // The page's focused element loses the focus to the frame, and hears of it at once.
  if (page) {
    if (const std::optional<std::string> focused = focused_web_node_id(page->input())) {
      dispatch_blur_event(page->input(), *focused);
      if (web_input_) {
        web_input_->input().flush_web_input(web_input_->frame(), "frame-context-focus", std::nullopt);
      } else {
        tick_pending = true;
      }
    }
  }
  focused_frame = frame_id;
}

bool RunnerState::route_pointer_down_to_frame(float x, float y, std::int32_t button, js::Modifiers modifiers) {
  const std::optional<FramePointerTarget> at = frame_pointer_target(x, y);
  if (!at) return false;
  FrameRuntime* frame = live_frame(frame_runtimes, at->frame_id);
  if (frame == nullptr || !frame->input) return false;
  if (button == 0) focus_frame_for_pointer(at->frame_id);
  (void)frame->input->queue_pointer_down(at->target, frame_pointer_point(*frame, at->x, at->y, at->local_x, at->local_y),
                                         button, modifiers);
  pointer_frame = FramePointerRecord{at->frame_id, frame->registration, button, at->target, at->x, at->y};
  if (web_input_trace_enabled()) {
    base::write_stderr_line(fmt::format(
        "[web-input] frame pointerdown frame={} target={} frame_point=({:.1f},{:.1f}) local=({:.1f},{:.1f}) button={}",
        at->frame_id, at->target, at->x, at->y, at->local_x, at->local_y, button));
  }
  tick_frame_now(at->frame_id);
  return true;
}

bool RunnerState::route_pointer_move_to_frame(float x, float y, js::Modifiers modifiers) {
  if (!pointer_frame) return false;
  const std::optional<HeldFramePoint> at = held_frame_point(*this, *pointer_frame, x, y);
  if (!at) {
    pointer_frame.reset();
    return false;
  }
  FrameRuntime& frame = *at->frame;
  const auto [local_x, local_y] = local_point(frame_hit_geometry(frame), pointer_frame->target, at->x, at->y);
  dispatch_pointer_move(*frame.input, pointer_frame->target, at->x, at->y, local_x, local_y, modifiers,
                        at->x - pointer_frame->x, at->y - pointer_frame->y);
  pointer_frame->x = at->x;
  pointer_frame->y = at->y;
  tick_frame_now(pointer_frame->frame_id);
  return true;
}

bool RunnerState::route_pointer_up_to_frame(float x, float y, std::int32_t button, js::Modifiers modifiers) {
  if (!pointer_frame || pointer_frame->button != button) return false;
  const FramePointerRecord held = *std::exchange(pointer_frame, std::nullopt);
  const std::optional<HeldFramePoint> at = held_frame_point(*this, held, x, y);
  if (!at) return false;
  FrameRuntime& frame = *at->frame;
  const auto [local_x, local_y] = local_point(frame_hit_geometry(frame), held.target, at->x, at->y);
  frame.input->queue_pointer_up(held.target, frame_pointer_point(frame, at->x, at->y, local_x, local_y), button,
                                modifiers);
  tick_frame_now(held.frame_id);
  return true;
}

std::optional<bool> RunnerState::route_wheel_to_frame(float x, float y, const FrameWheelStep& step) {
  const std::optional<FramePointerTarget> at = frame_pointer_target(x, y);
  if (!at) return std::nullopt;
  const std::uint32_t id = at->frame_id;
  FrameRuntime* frame = live_frame(frame_runtimes, id);
  if (frame == nullptr || !frame->input || !frame->runtime) return std::nullopt;
  if (frame->scripts_allowed) {
    queue_wheel_event(*frame->input, at->target, at->x, at->y, step.event_dx, step.event_dy, step.mode,
                      step.modifiers);
    tick_frame_now(id);
    frame = live_frame(frame_runtimes, id);
    if (frame == nullptr || !frame->input) return true;
    if (std::exchange(frame->input->wheel_default, WheelDefault::Pending) == WheelDefault::Prevented) return true;
  }
  // A scrollable element of the frame's document under the point, else the frame's own window.
  if (PageGeometry* geometry = frame_hit_geometry(*frame); geometry != nullptr && frame->documents) {
    std::optional<WheelScrollOutcome> outcome;
    {
      const auto document = frame->documents->document.borrow();
      (void)geometry->rects();  // placed for the frame's current scroll
      const std::optional<web::NodeId> from = web::parse_u32(at->target);
      outcome = wheel_scroll(*document, geometry->layout_read().rect_cache, from, at->x, at->y, step.dx, step.dy,
                             step.pages);
    }
    if (outcome) {
      if (const auto* scrolled = std::get_if<WheelScrolled>(&*outcome)) {
        scroll_frame_element(*frame, scrolled->node, scrolled->x, scrolled->y);
        request_frame();
      }
      return true;
    }
  }
  const float dx = step.pages ? step.dx * frame->viewport_width : step.dx;
  const float dy = step.pages ? step.dy * frame->viewport_height : step.dy;
  const std::pair before{frame->scroll_x, frame->scroll_y};
  // At its end the frame passes the step on to the page (scroll chaining).
  return set_frame_window_scroll(*frame, frame->scroll_x + dx, frame->scroll_y + dy) != before;
}

}  // namespace morva::scene
