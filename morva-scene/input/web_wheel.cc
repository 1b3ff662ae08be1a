// Wheel and pinch steps over the page: the page's "wheel" event first (a listener may cancel the scroll), then the
// element the step scrolls, else the page viewport.
#include <algorithm>
#include <cmath>
#include <utility>

#include "morva-scene/input/web_input.h"
#include "morva-scene/input/wheel_scroll.h"
#include "morva-scene/page/input/scroll_events.h"
#include "morva-web/util/numbers.h"

namespace morva::scene {

namespace {

// The system's default of three lines a notch, each of 33.333332 px.
constexpr float kWheelLine = 33.333332f;
constexpr float kLinesPerNotch = 3.0f;

}  // namespace

// dx and dy say how far the content moves, page_dx and page_dy how far the scroll offset does, so
// the two pairs have opposite signs. One notch up (0, 1) gives dy of about 100 and page_dy of
// about -100; one notch to the right (1, 0) gives dx of about -100 and page_dx of about 100.
WheelStep wheel_step_from_notches(float notches_x, float notches_y) {
  WheelStep step;
  // SDL's x grows to the right and its y away from the user (towards the top of the page).
  step.dx = -notches_x * kLinesPerNotch * kWheelLine;
  step.dy = notches_y * kLinesPerNotch * kWheelLine;
  step.page_dx = -static_cast<double>(step.dx);
  step.page_dy = -static_cast<double>(step.dy);
  step.mode = kDeltaPixel;
  step.smooth = true;
  return step;
}

// The logarithm makes opposite pinches cancel: a magnification of 0.25 (scale 1.25) gives about
// -22.3, and -0.2 (scale 0.8) gives about 22.3.
std::optional<double> pinch_wheel_delta(double magnification) {
  // At -1 the logarithm is minus infinity and below it NaN, so a scale of zero or less has no
  // delta. NaN needs the isfinite test, as it would pass the comparison.
  if (!std::isfinite(magnification) || magnification <= -1.0) return std::nullopt;
  return -100.0 * std::log1p(magnification);
}

std::string_view wheel_route_label(WheelRoute route) {
  switch (route) {
    case WheelRoute::None: return "none";
    case WheelRoute::Canceled: return "canceled";
    case WheelRoute::WebElement: return "web_element";
    case WheelRoute::WebElementAtPoint: return "web_element_at_point";
    case WheelRoute::Viewport: return "viewport";
    case WheelRoute::Frame: return "frame";
  }
  return "none";
}

// Gives the node id in decimal and the pointer's offset from the corner of that node's box. The
// hit list is asked with the document point, the fallback over the rects with the viewport point;
// the two must not be swapped.
std::optional<HitTarget> WebInput::wheel_target(const WebInputFrame& frame, const PagePoints& at) const {
  if (frame.page == nullptr || frame.geometry == nullptr) return std::nullopt;
  const auto document = frame.page->document().borrow();
  if (const std::optional<WebHit> hit = first_hit(frame.geometry->hit(), at.document, frame.geometry->scroll())) {
    // The bare document box is no target of its own.
    const bool bare_document = hit->rect.depth == 0 && hit->rect.node_id == 0 && !hit->top_layer;
    if (!bare_document) {
      // With the pointer at (120, 340) and the box at (100, 300), the offset is (20, 40).
      return HitTarget{std::to_string(hit->rect.node_id),
                       {at.document.x - hit->rect.rect.x, at.document.y - hit->rect.rect.y}};
    }
  }
  return resolve_hit_target(&*document, frame.geometry->rects(), at.viewport.x, at.viewport.y);
}

WheelRoute WebInput::mouse_wheel(const WebInputFrame& frame, const WheelStep& step) {
  float sx = step.dx;
  float sy = step.dy;
  if (step.mode == kDeltaPage) {
    sx = frame.viewport.width * step.dx;
    sy = frame.viewport.height * step.dy;
  }
  const std::optional<PagePoints> at = points(frame);
  // Without a page point there is no element to aim at, so the step goes straight to the viewport
  // and no event is queued.
  if (!at || frame.page == nullptr) {
    scroll_viewport(frame, sx, sy, step.smooth);
    host_.request_frame();
    return WheelRoute::Viewport;
  }
  PageInput& input = frame.page->input();
  if (host_.trace_enabled()) trace_wheel(frame, at->document, {sx, sy});
  // Three answers are possible: true ends the step here, false lets it scroll the page without a
  // wheel event, and none lets it take the full path below.
  const std::optional<bool> in_frame =
      at->over_page ? host_.wheel_in_frame(at->document, step, modifiers) : std::nullopt;
  if (in_frame == true) {
    host_.request_frame();
    return WheelRoute::Frame;
  }
  const std::optional<HitTarget> target = wheel_target(frame, *at);
  // `!in_frame` asks whether there was an answer at all, not whether it was false.
  if (target && host_.page_scripts() && !in_frame) {
    queue_wheel_event(input, target->target, at->viewport.x, at->viewport.y, step.page_dx, step.page_dy, step.mode,
                      modifiers);
    // The event must be flushed before any scrolling, because the verdict read next decides
    // whether the step scrolls at all.
    flush_web_input(frame, "wheel", at->document);
    // The exchange puts the verdict back to Pending, so a prevented step cannot cancel the one
    // after it.
    if (std::exchange(input.wheel_default, WheelDefault::Pending) == WheelDefault::Prevented) {
      return WheelRoute::Canceled;
    }
  }
  // The signs turn here, from content movement to offset change: a step up with sy = 100 asks the
  // element for dy = -100, which lowers its scroll_top.
  if (const std::optional<WheelRoute> route =
          scroll_page_element(frame, target, *at, -sx, -sy, step.mode == kDeltaPage)) {
    // Other content may now lie under a pointer that has not moved, so the hover is tested again
    // without waiting for a pointer move.
    hover_stale = true;
    retest_hover(frame);
    host_.request_frame();
    return *route;
  }
  // The page moves under the pointer frame by frame: the runner tests the hover again after each.
  scroll_viewport(frame, sx, sy, step.smooth);
  host_.request_frame();
  return WheelRoute::Viewport;
}

// None means that no element took the step and the caller may scroll the viewport. A trapped step
// returns a route instead, which keeps the viewport still.
std::optional<WheelRoute> WebInput::scroll_page_element(const WebInputFrame& frame,
                                                        const std::optional<HitTarget>& target, const PagePoints& at,
                                                        float dx, float dy, bool pages) {
  if (frame.geometry == nullptr) return std::nullopt;
  std::optional<WheelScrollOutcome> outcome;
  {
    // The borrow ends with this block, before the host is told of the scroll and the page's event
    // is queued.
    const auto document = frame.page->document().borrow();
    (void)frame.geometry->rects();  // placed for the current scroll
    // A target that does not parse as a node id counts as none here, and the search goes by the
    // point.
    const std::optional<web::NodeId> from = target ? web::parse_u32(target->target) : std::nullopt;
    outcome = wheel_scroll(*document, frame.geometry->layout_read().rect_cache, from, at.viewport.x, at.viewport.y,
                           dx, dy, pages);
  }
  if (!outcome) return std::nullopt;
  // The route tells how the step was aimed, not which box moved: it is WebElement even when the
  // target's chain took nothing and the box under the point scrolled.
  const WheelRoute route = target ? WheelRoute::WebElement : WheelRoute::WebElementAtPoint;
  const auto* scrolled = std::get_if<WheelScrolled>(&*outcome);
  if (scrolled == nullptr) return route;  // trapped: the step is used up, nothing moves
  frame.geometry->set_container_offset(scrolled->node, {scrolled->x, scrolled->y});
  const std::string key = std::to_string(scrolled->node);
  if (frame.scroll_registry != nullptr) {
    if (const auto found = frame.scroll_registry->view_scroll_states.find(key);
        found != frame.scroll_registry->view_scroll_states.end()) {
      found->second.state.set_offset(scrolled->x, scrolled->y);
      found->second.state.changed_at = host_.now_seconds();
    } else {
      // No state exists for this container yet, so its offset waits under the same key. Offsets
      // are absolute, so a later step may simply overwrite it.
      frame.scroll_registry->pending_view_scrolls[key] = {scrolled->x, scrolled->y};
    }
  }
  host_.element_scrolled(scrolled->node, scrolled->x, scrolled->y);
  // Only a real move gets this far, so a trapped step queues no scroll event.
  if (host_.page_scripts()) queue_scroll_event(frame.page->input(), key);
  // The frame paints the container at its new offset from the scroll registry: nothing is laid out again.
  host_.request_frame();
  return route;
}

// sx and sy are content movement and are therefore subtracted from the offset.
void WebInput::scroll_viewport(const WebInputFrame& frame, float sx, float sy, bool smooth) {
  SmoothScroll* scroll = frame.viewport_scroll;
  if (scroll == nullptr) return;
  // Content 2000 px high in an 800 px viewport can scroll by 1200; content that fits gives 0,
  // which pins the axis to 0.
  const float max_x = std::max(frame.content_size.x - frame.viewport.width, 0.0f);
  const float max_y = std::max(frame.content_size.y - frame.viewport.height, 0.0f);
  const auto clamp_axis = [](float value, float max) { return max > 0 ? std::clamp(value, 0.0f, max) : 0.0f; };
  bool moved = false;
  if (smooth) {
    // Smooth steps add to the target, not to the current offset, so quick steps are not lost: at
    // offset 250 with target 300, sy = -100 makes the target 400.
    const float tx = clamp_axis(scroll->target_x - sx, max_x);
    const float ty = clamp_axis(scroll->target_y - sy, max_y);
    moved = tx != scroll->target_x || ty != scroll->target_y;
    scroll->target_x = tx;
    scroll->target_y = ty;
    // A step against the end of the range leaves the target as it was and starts no animation; one
    // already running goes on.
    if (moved) scroll->animating = true;
  } else {
    const float x = clamp_axis(scroll->x - sx, max_x);
    const float y = clamp_axis(scroll->y - sy, max_y);
    moved = x != scroll->x || y != scroll->y;
    // Offset and target are set together, so no older target is left to glide towards.
    scroll->x = scroll->target_x = x;
    scroll->y = scroll->target_y = y;
    if (frame.geometry != nullptr) frame.geometry->set_viewport_scroll({x, y});
  }
  if (frame.page != nullptr && moved && host_.page_scripts()) queue_viewport_scroll_event(frame.page->input());
}

void WebInput::pinch_gesture(const WebInputFrame& frame, double delta) {
  if (delta == 0.0) return;
  const std::optional<double> wheel = pinch_wheel_delta(delta);
  if (!wheel) return;
  const std::optional<PagePoints> at = points(frame);
  if (at && frame.page != nullptr) {
    // Without page scripts there is no target, and the pinch only requests a frame.
    if (const std::optional<HitTarget> target = host_.page_scripts() ? wheel_target(frame, *at) : std::nullopt) {
      js::Modifiers held = modifiers;
      // Browsers report a pinch as a wheel event with Control held, and pages look for that. The
      // change is made on a copy, so the modifiers really held stay as they are.
      held.ctrl = true;
      held.alt = false;
      queue_wheel_event(frame.page->input(), target->target, at->viewport.x, at->viewport.y, 0.0, *wheel,
                        kDeltaPixel, held);
      flush_web_input(frame, "pinch", at->document);
    }
  }
  host_.request_frame();
}

}  // namespace morva::scene
