/*
 * Turns an element's cached layout rectangle into the scroll offset that shows it. The resolver
 * walks the element's ancestors, stops at the first scroller with room to move, and converts the
 * viewport-based rectangle into that scroller's content coordinates. The same alignment arithmetic
 * then serves containers and the page fallback. Nothing is scrolled here: the caller gets the
 * target and offsets, and has to apply them.
 */
#include "morva-scene/page/services/scroll_into_view.h"

#include <algorithm>
#include <cmath>

#include "morva-web/layout/node_geometry.h"

namespace morva::scene {

namespace {

bool scrolls(css::OverflowKind overflow) {
  return overflow == css::OverflowKind::Scroll || overflow == css::OverflowKind::Auto;
}

// The root element and the body pass their overflow to the viewport: the page scrolls, not they.
bool passes_to_viewport(const web::ViewDocument& document, web::NodeId node) {
  const std::optional<std::string_view> tag = document.tag_name(node);
  return tag == "html" || tag == "body";
}

}  // namespace

float block_scroll_offset(js::ScrollAlignment block, float current, float top, float height, float client,
                          float max) {
  float offset = top;
  switch (block) {
    case js::ScrollAlignment::Start: offset = top; break;
    case js::ScrollAlignment::End: offset = top + height - client; break;
    case js::ScrollAlignment::Center: offset = top - (client - height) / 2; break;
    case js::ScrollAlignment::Nearest:
      if (current <= top && top + height <= current + client) {
        offset = current;  // already wholly visible
      } else if (top < current) {
        // Nearest moves by the edge that is out of view. With current 100 and client 200, a target
        // at top 250 and height 100 ends at 350, past 300, so the offset becomes 150.
        offset = top;
      } else {
        offset = top + height - client;
      }
      break;
  }
  // Raising a negative max to 0 keeps the bounds in order, which std::clamp requires. Centring a
  // 40 px target at top 20 in 200 px gives -60, which becomes 0.
  return std::clamp(offset, 0.0f, std::max(max, 0.0f));
}

std::optional<ScrollIntoViewTarget> resolve_scroll_into_view(const js::LayoutReadState& state,
                                                             const web::ViewDocument& document, web::NodeId node,
                                                             js::ScrollAlignment block, const PageBlockScroll& page,
                                                             float page_scroll_x) {
  if (!document.contains(node)) return std::nullopt;
  const std::optional<js::LayoutRect> target = js::cached_layout_rect(state, node);
  if (!target) return std::nullopt;
  for (const web::NodeId ancestor : document.ancestors(node)) {
    if (ancestor == document.root) break;  // the document itself has no box
    if (!document.contains(ancestor)) return std::nullopt;
    const std::optional<js::LayoutRect> rect = js::cached_layout_rect(state, ancestor);
    if (!rect) return std::nullopt;
    if (passes_to_viewport(document, ancestor)) continue;
    const web::NodeGeometry& box = web::geometry(document, ancestor);
    if (!scrolls(box.overflow_x) && !scrolls(box.overflow_y)) continue;
    // Without a positive client height the whole box height stands in for the visible part.
    const float client = rect->client_height > 0 ? rect->client_height : rect->height;
    float extent = std::max(client, rect->height);
    if (!std::isnan(rect->scroll_height)) extent = std::max(extent, rect->scroll_height);
    const float max = std::max(0.0f, extent - client);
    if (max <= 0.5f) continue;  // nothing worth scrolling: the next scroller takes it
    const float current = rect->scroll_top;
    // Both y values are viewport-based, so adding the scroller's own offset gives a content
    // position: target 500, scroller 100, scrolled 50 gives 450.
    const float top = target->y - rect->y + current;
    return ScrollIntoViewTarget{ancestor, rect->scroll_left,
                                block_scroll_offset(block, current, top, target->height, client, max)};
  }
  // No scroller around it: the page scrolls, its top in the page's content the viewport top plus the scroll.
  const float top = target->y + page.offset;
  // Only the block axis is computed; the horizontal offset is handed back unchanged.
  return ScrollIntoViewTarget{std::nullopt, page_scroll_x,
                              block_scroll_offset(block, page.offset, top, target->height, page.client_height,
                                                  page.max_offset)};
}

}  // namespace morva::scene
