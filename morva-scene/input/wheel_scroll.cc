/*
 * Picks the box that takes a wheel step and writes its new offsets into the cached layout records.
 * wheel_scroll walks a chain of candidates from the target outwards, and try_scroll tells whether
 * the step would move each one; the first that moves or holds the step ends the walk. If none
 * does, the box is looked up by the pointer's position and a chain is walked from there. The
 * document is only read, while the rect cache is changed in place. An empty result leaves the step
 * to the caller.
 */
#include "morva-scene/input/wheel_scroll.h"

#include <cmath>
#include <vector>

#include "morva-js/dom_shim/core/dom_helpers.h"
#include "morva-web/layout/node_geometry.h"

namespace morva::scene {

namespace {

// One box of the chain, with the style values that decide whether it scrolls and whether it lets
// the step go on.
struct Candidate {
  web::NodeId node = 0;
  css::OverflowKind overflow_x = css::OverflowKind::Visible;
  css::OverflowKind overflow_y = css::OverflowKind::Visible;
  css::Overflow2D overscroll{css::OverflowKind::Auto, css::OverflowKind::Auto};
  bool from_scroll_area = false;
};

bool scrollable(css::OverflowKind overflow) {
  return overflow == css::OverflowKind::Scroll || overflow == css::OverflowKind::Auto;
}

// These two are kept out of both searches, so a step that reaches them is left to the caller.
bool is_html_or_body(const web::ViewDocument& document, web::NodeId node) {
  const std::optional<std::string_view> tag = document.tag_name(node);
  return tag == "html" || tag == "body";
}

// The offsets a scroll by (dx, dy) moves the box to, when it moves by more than 0.1 px on an axis.
std::optional<std::pair<float, float>> try_scroll(const js::LayoutRect& rect, css::OverflowKind overflow_x,
                                                  css::OverflowKind overflow_y, float dx, float dy) {
  // An axis takes part only if the step moves along it and its overflow allows scrolling; a
  // sideways step of 0.05 px is ignored.
  const bool on_x = std::fabs(dx) > 0.1f && scrollable(overflow_x);
  const bool on_y = std::fabs(dy) > 0.1f && scrollable(overflow_y);
  if (!on_x && !on_y) return std::nullopt;
  // An axis that takes no part passes in its current offset.
  const auto [x, y] = js::clamp_scroll_position(rect, on_x ? rect.scroll_left + dx : rect.scroll_left,
                                                on_y ? rect.scroll_top + dy : rect.scroll_top);
  // From scroll_top 950, dy = 100 asks for 1050. If the clamp answers 1000, the box moves by 50
  // and takes the whole step; if it already stood at 1000, nothing moves and the next box is
  // tried.
  if (std::fabs(x - rect.scroll_left) <= 0.1f && std::fabs(y - rect.scroll_top) <= 0.1f) return std::nullopt;
  return std::pair{x, y};
}

Candidate candidate_of(const web::ViewDocument& document, web::NodeId node) {
  const web::NodeGeometry& box = web::geometry(document, node);
  Candidate candidate{node, box.overflow_x, box.overflow_y};
  // Without a view node, overscroll stays Auto, which does not hold the step.
  if (const web::ViewNode* view = document.node(node)) candidate.overscroll = view->computed_style->overscroll_behavior;
  return candidate;
}

std::vector<Candidate> scroll_chain(const web::ViewDocument& document, web::NodeId target) {
  std::vector<Candidate> chain;
  // A node reached twice keeps its first, nearer place in the chain.
  const auto add = [&](Candidate candidate) {
    for (const Candidate& existing : chain) {
      if (existing.node == candidate.node) return;
    }
    chain.push_back(candidate);
  };
  std::vector<web::NodeId> nodes{target};
  for (const web::NodeId ancestor : document.ancestors(target)) nodes.push_back(ancestor);
  for (const web::NodeId node : nodes) {
    if (!document.contains(node) || is_html_or_body(document, node)) continue;
    add(candidate_of(document, node));
    if (!document.attribute(node, "data-orientation")) continue;
    // A scroll-area scrollbar: its component's viewport is what scrolls.
    for (const web::NodeId up : document.ancestors(node)) {
      const web::ViewNode* parent = document.node(up);
      if (parent == nullptr) continue;
      bool found = false;
      // The nearest ancestor with a matching child wins, and the first such child is taken.
      for (const web::NodeId child : parent->children) {
        if (!document.attribute(child, "data-radix-scroll-area-viewport")) continue;
        Candidate viewport = candidate_of(document, child);
        viewport.overscroll = {css::OverflowKind::Auto, css::OverflowKind::Auto};
        viewport.from_scroll_area = true;
        add(viewport);
        found = true;
        break;
      }
      if (found) break;
    }
  }
  return chain;
}

std::optional<WheelScrollOutcome> scroll_chain_from(const web::ViewDocument& document,
                                                    js::DenseNodeCache<js::LayoutRect>& rects, web::NodeId target,
                                                    float dx, float dy, bool pages) {
  // The target was found before the page's listeners ran, and they may have removed it since.
  if (!document.contains(target)) return std::nullopt;
  constexpr float kEpsilon = 1.1920929e-7f;
  for (const Candidate& candidate : scroll_chain(document, target)) {
    js::LayoutRect* rect = rects.get(candidate.node);
    // A box without a layout record is passed over, its overscroll setting included.
    if (rect == nullptr) continue;
    const float sx = pages ? dx * rect->client_width : dx;
    const float sy = pages ? dy * rect->client_height : dy;
    if (const auto moved = try_scroll(*rect, candidate.overflow_x, candidate.overflow_y, sx, sy)) {
      if (candidate.from_scroll_area) return WheelTrapped{};
      // The cached record is updated at once, so another step read from it starts at the new
      // offsets.
      rect->scroll_left = moved->first;
      rect->scroll_top = moved->second;
      return WheelScrolled{candidate.node, moved->first, moved->second};
    }
    // Only an axis the step moves along can hold it: a vertical step passes a box whose overscroll
    // is Hidden on x alone.
    if ((std::fabs(sx) > kEpsilon && candidate.overscroll.x == css::OverflowKind::Hidden) ||
        (std::fabs(sy) > kEpsilon && candidate.overscroll.y == css::OverflowKind::Hidden)) {
      return WheelTrapped{};
    }
  }
  return std::nullopt;
}

// The deepest element under the point that a scroll by (dx, dy) would move; the smaller on equal depth.
std::optional<web::NodeId> wheel_container_at(const web::ViewDocument& document,
                                              const js::DenseNodeCache<js::LayoutRect>& rects, float x, float y,
                                              float dx, float dy) {
  std::optional<web::NodeId> best;
  std::size_t best_depth = 0;
  float best_area = 0;
  for (const auto& [id, node] : document.nodes) {
    if (is_html_or_body(document, id)) continue;
    const js::LayoutRect* rect = rects.get(id);
    // Written as negations so that a NaN size is rejected too.
    if (rect == nullptr || !(rect->width > 0) || !(rect->height > 0)) continue;
    // The left and top edges belong to the box, the right and bottom ones do not: from x = 100
    // with width 50 it covers 100 up to, but not including, 150.
    if (!(rect->x <= x && x < rect->x + rect->width && rect->y <= y && y < rect->y + rect->height)) continue;
    const web::NodeGeometry& box = web::geometry(document, id);
    // A box already at its end in this direction is no match, so a shallower one can win.
    if (!try_scroll(*rect, box.overflow_x, box.overflow_y, dx, dy)) continue;
    std::size_t depth = 0;
    for ([[maybe_unused]] const web::NodeId ancestor : document.ancestors(id)) ++depth;
    const float area = rect->width * rect->height;
    // Depth 7 beats depth 5 whatever the sizes; at equal depth 200x100 beats 300x300, and at equal
    // area the first one met stays.
    if (!best || depth > best_depth || (depth == best_depth && area < best_area)) {
      best = id;
      best_depth = depth;
      best_area = area;
    }
  }
  return best;
}

}  // namespace

std::optional<WheelScrollOutcome> wheel_scroll(const web::ViewDocument& document,
                                               js::DenseNodeCache<js::LayoutRect>& rects,
                                               std::optional<web::NodeId> target, float x, float y, float dx, float dy,
                                               bool pages) {
  if (target) {
    // A trapped step is an outcome as well, so it ends here and the box under the pointer is not
    // tried.
    if (auto outcome = scroll_chain_from(document, rects, *target, dx, dy, pages)) return outcome;
  }
  if (const std::optional<web::NodeId> under = wheel_container_at(document, rects, x, y, dx, dy)) {
    return scroll_chain_from(document, rects, *under, dx, dy, pages);
  }
  return std::nullopt;
}

}  // namespace morva::scene
