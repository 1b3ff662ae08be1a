/*
 * Works out how far sticky boxes shift for a given scroll position and stores the shifts in the
 * document's geometry table. `set_viewport_window` saves the viewport, then calls
 * `sticky_translation` for the nodes that need it, which solves each axis with `sticky_axis`. The
 * shifts are computed from laid-out boxes and never from stored shifts, so the order in which
 * nodes are visited does not matter.
 */
#include "morva-web/layout/sticky_position.h"

#include "morva-web/layout/node_geometry.h"

namespace morva::web {
namespace {

// The box sticky positioning works with: the laid-out border box, else the node's own geometry.
Rect sticky_box(const NodeGeometry& node) {
  if (node.layout_fragment) return node.layout_fragment->border_rect;
  return Rect{node.x, node.y, node.width, node.height};
}

// One axis of sticky positioning: pushed by the start inset, then pulled back by the end inset, so the end
// inset wins. Comparisons with NaN are false, so a NaN leaves the axis unadjusted.
float sticky_axis(float position, float size, float scroll, float port, std::optional<float> start_inset,
                  std::optional<float> end_inset) {
  // With position 100, scroll 150 and a start inset of 10, the box is at -50 in the port and is
  // pushed by 60. If its size is 50, the port 55 and the end inset 0, its end at 60 passes the
  // limit by 5, so the result is 55.
  float translate = 0.0f;
  const float visible = position - scroll;
  if (start_inset && *start_inset > visible) translate = *start_inset - visible;
  if (end_inset) {
    const float end = size + visible + translate;
    const float limit = port - *end_inset;
    if (end > limit) translate -= end - limit;
  }
  return translate;
}

// Also true when either value is NaN, so a NaN translation is reported as a change on each call; 0
// and -0 count as equal.
bool differs(float a, float b) { return !(a == b); }

}  // namespace

std::pair<float, float> sticky_translation(const ViewDocument& document, const ViewNode& live,
                                           const ViewportWindow& viewport, const ScrollOffsets& inner_scroll) {
  const NodeGeometry& node = geometry(document, live.node_id);
  if (!node.sticky) return {0.0f, 0.0f};
  const StickyRecord& sticky = *node.sticky;
  const NodeId container = sticky.scroll_container;
  Rect box = sticky_box(node);
  float scroll_x = viewport.scroll_x;
  float scroll_y = viewport.scroll_y;
  float port_width = viewport.width;
  // A viewport without a height acts as one of height 0.
  float port_height = viewport.height.value_or(0.0f);
  // For an inner container, its own box and scroll offset replace those of the viewport.
  if (container != document.root) {
    if (document.node(container) == nullptr) return {0.0f, 0.0f};
    const Rect port = sticky_box(geometry(document, container));
    const auto offset = inner_scroll.find(container);
    // A container with no entry in `inner_scroll` counts as unscrolled.
    scroll_x = offset == inner_scroll.end() ? 0.0f : offset->second.first;
    scroll_y = offset == inner_scroll.end() ? 0.0f : offset->second.second;
    port_width = port.width;
    port_height = port.height;
    // `sticky_axis` expects positions relative to the port: a box at y 340 in a container at y 300
    // becomes 40.
    box.x -= port.x;
    box.y -= port.y;
  }
  const float ty = sticky_axis(box.y, box.height, scroll_y, port_height, sticky.top, sticky.bottom);
  const float tx = sticky_axis(box.x, box.width, scroll_x, port_width, sticky.left, sticky.right);
  return {tx, ty};
}

bool set_viewport_window(ViewDocument& document, float scroll_x, float scroll_y, float width, float height,
                         const ScrollOffsets& inner_scroll) {
  // Stored before the loop, which reads the viewport back from the document.
  document.viewport_window = ViewportWindow{scroll_x, scroll_y, width, height};
  GeometryTable& table = geometry_table(document);
  bool changed = false;
  for (const auto& [id, live] : document.nodes) {
    const NodeGeometry& node = std::as_const(table)[id];
    // A node that is no longer sticky but still has a shift passes this test, so that it is reset
    // to (0, 0).
    if (!node.sticky && node.sticky_translate_x == 0.0f && node.sticky_translate_y == 0.0f) {
      continue;  // not sticky and already at (0, 0): nothing to compute or change
    }
    const auto [tx, ty] = sticky_translation(document, live, *document.viewport_window, inner_scroll);
    NodeGeometry& written = table.at(id);
    // Compared before the new values overwrite the old ones.
    if (differs(tx, written.sticky_translate_x) || differs(ty, written.sticky_translate_y)) changed = true;
    written.sticky_translate_x = tx;
    written.sticky_translate_y = ty;
  }
  return changed;
}

bool set_viewport_window_unscrolled(ViewDocument& document, float scroll_x, float scroll_y, float width,
                                    float height) {
  // Empty offsets make every inner scroll container count as unscrolled.
  return set_viewport_window(document, scroll_x, scroll_y, width, height, ScrollOffsets{});
}

}  // namespace morva::web
