// Where `element.scrollIntoView` scrolls: the nearest ancestor that scrolls (overflow scroll or auto, with more
// than half a pixel to scroll) brings the element's block edge where the alignment asks; with none, the page
// itself scrolls by the same rule.
#pragma once

#include <cstdint>
#include <optional>

#include "morva-js/dom_shim/core/layout_read_state.h"
#include "morva-web/dom/view_document.h"

namespace morva::scene {

// The page's own vertical scroll: its offset, the viewport height and the largest offset.
struct PageBlockScroll {
  float offset = 0;
  float client_height = 0;
  float max_offset = 0;
};

// Where a scroll into view goes: a container (its node id) or the page (no id), at (x, y).
struct ScrollIntoViewTarget {
  std::optional<web::NodeId> container;
  float x = 0;
  float y = 0;

  friend bool operator==(const ScrollIntoViewTarget&, const ScrollIntoViewTarget&) = default;
};

// The new block offset of a scroller at `current` showing `client` px of `max` for a target whose top in the
// scroller's content is `top` and whose height is `height`; clamped to [0, max].
[[nodiscard]] float block_scroll_offset(js::ScrollAlignment block, float current, float top, float height,
                                        float client, float max);

// The scroll that brings `node` into view, reading the layout-read records (viewport coordinates). Nothing when
// the node or an ancestor between it and the scroller has no record (not laid out).
[[nodiscard]] std::optional<ScrollIntoViewTarget> resolve_scroll_into_view(const js::LayoutReadState& state,
                                                                           const web::ViewDocument& document,
                                                                           web::NodeId node, js::ScrollAlignment block,
                                                                           const PageBlockScroll& page,
                                                                           float page_scroll_x);

}  // namespace morva::scene
