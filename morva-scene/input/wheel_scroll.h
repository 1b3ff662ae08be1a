// Which page element a wheel step scrolls: the target and its ancestors, nearest first (html and body passed
// over, a scroll-area scrollbar standing for its component's viewport), each scrolling on the axes its overflow
// lets scroll; a container already at its end passes the step on unless its overscroll-behavior holds it; when
// the chain takes nothing, the deepest scrollable element under the pointer gets its own chain.
#pragma once

#include <optional>
#include <string>
#include <variant>

#include "morva-js/dom_shim/core/layout_read_state.h"
#include "morva-web/dom/view_document.h"

namespace morva::scene {

struct WheelScrolled {
  web::NodeId node = 0;
  float x = 0;
  float y = 0;
};
// The step was used up without scrolling anything.
struct WheelTrapped {};
using WheelScrollOutcome = std::variant<WheelScrolled, WheelTrapped>;

// Scrolls by (dx, dy) CSS px (times each container's client size in page mode) from `target` (without one,
// from the scrollable element under the point), writing the new offsets into the cached record; none when
// nothing took the step. (x, y) is the viewport point.
[[nodiscard]] std::optional<WheelScrollOutcome> wheel_scroll(const web::ViewDocument& document,
                                                             js::DenseNodeCache<js::LayoutRect>& rects,
                                                             std::optional<web::NodeId> target, float x, float y,
                                                             float dx, float dy, bool pages);

}  // namespace morva::scene
