// Which element a pointer event at a page point reaches, decided from the page's layout-read caches (every node's
// rectangle) rather than from paint's hit list: what cannot take pointer input is passed over (pointer-events
// none, disabled controls, the root, html and body), and interactive elements in a position: fixed layer win over
// the page below them. Pointer input falls back to it when the hit list names no element; the wheel uses it
// directly.
#pragma once

#include <optional>
#include <string>

#include "morva-js/dom_shim/core/layout_read_state.h"
#include "morva-web/dom/view_document.h"
#include "zog-draw/display_list/draw_cmd.h"

namespace morva::scene {

// An element under a pointer and the point within its box.
struct HitTarget {
  // The element's node id as decimal text.
  std::string target;
  // The point relative to the element's box.
  zog::draw::Vec2 local;
};

// The element at viewport point (px, py) and the point within its cached rectangle; none when no cached
// rectangle holds the point. `document` may be null (no element is then known to be anything but a box).
[[nodiscard]] std::optional<HitTarget> resolve_hit_target(const web::ViewDocument* document,
                                                          const js::DenseNodeCache<js::LayoutRect>& rects, float px,
                                                          float py);

// The element is disabled for pointer input: a "disabled" or "data-disabled" attribute, or aria-disabled "true".
[[nodiscard]] bool is_disabled_for_pointer(const web::ViewDocument& document, web::NodeId node);
// Buttons, selects, text areas, summaries, labels, links with an href, inputs that are not hidden, elements with
// an onclick attribute, and elements whose role is one of the widget roles.
[[nodiscard]] bool is_interactive_for_pointer(const web::ViewDocument& document, web::NodeId node);

}  // namespace morva::scene
