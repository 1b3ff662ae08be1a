/*
 * Answers what callers ask about a flex container, namely its definite height and its in-flow
 * children, and sizes the container by handing its frame to `compute_node_size`. No flexing
 * happens here, and the three functions don't depend on one another.
 */
#include "morva-web/layout/flex_grid_seams.h"

#include "morva-web/layout/block_flow.h"
#include "morva-web/layout/box_metrics.h"

namespace morva::web {

// `cb_width` is needed even for a height, because percentage padding resolves against the
// containing block's width.
std::optional<float> flex_definite_height(const css::ComputedStyle& style, float cb_width,
                                          std::optional<float> height_basis) {
  return specified_content_height(style, resolve_box_metrics(style, cb_width), height_basis);
}

std::vector<NodeId> flex_in_flow_items(const LayoutHost& host, NodeId id) {
  std::vector<NodeId> items;
  for (NodeId child : host.layout_children(id)) {
    const css::ComputedStyle& style = host.computed_style(child);
    if (style.display == css::Display::None || style.position == css::PositionKind::Absolute ||
        style.position == css::PositionKind::Fixed) {
      continue;
    }
    items.push_back(child);
  }
  return items;
}

// The frame is unpacked unchanged, and the result is returned as the content height.
float layout_flex_container(const LayoutHost& host, const ContainerFrame& frame, const TextMeasurer& measurer,
                            LayoutMaps& maps, std::optional<float> definite_height) {
  return compute_node_size(host, frame.id, frame.x, frame.y, frame.available_width, frame.viewport_width,
                           frame.viewport_height, measurer, maps, definite_height);
}

}  // namespace morva::web
