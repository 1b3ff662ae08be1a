/*
 * Chooses the layout algorithm for a container and remembers the size it gave. Both entry points
 * build the same key from the node, position, width, height basis and viewport, and ask
 * `maps.subtree_layouts` before doing any work. layout_by_display runs the dispatch on a miss and
 * stores the result; measure_by_display accepts a wider set of stored answers and otherwise hands
 * over to it.
 */
#include "morva-web/layout/display_layout.h"

#include "morva-web/layout/block/block_flow.h"
#include "morva-web/layout/flex/flex_container.h"
#include "morva-web/layout/grid/grid_flow.h"
#include "morva-web/layout/table/table.h"

namespace morva::web {
namespace {

using css::Display;

// A button laid out as a flex container only while its children are all inline-level or flex and grid boxes.
bool button_holds_block_content(const LayoutHost& host, NodeId id) {
  for (NodeId child : host.layout_children(id)) {
    // Text is passed over before its style is read, so its display value cannot count as block
    // content.
    if (host.element_kind(child).is_text()) continue;
    switch (host.computed_style(child).display) {
      case Display::Inline:
      case Display::InlineBlock:
      case Display::Flex:
      case Display::InlineFlex:
      case Display::Grid:
      case Display::InlineGrid:
      case Display::InlineTable:
      case Display::None:
      case Display::Contents:
        continue;
      default:
        // A replaced child does not count as block content even when its display is block; the
        // first other child that reaches this point settles the answer.
        if (host.element_kind(child).replaced()) continue;
        return true;
    }
  }
  return false;
}

DisplayLayoutSize dispatch_by_display(const LayoutHost& host, NodeId id, float x, float y, float available_width,
                                      float viewport_width, float viewport_height, const TextMeasurer& measurer,
                                      LayoutMaps& maps, std::optional<float> definite_height) {
  const css::ComputedStyle& style = host.computed_style(id);
  const ContainerFrame frame{id, x, y, available_width, viewport_width, viewport_height};
  const bool flex = style.display == Display::Flex || style.display == Display::InlineFlex;
  // A flex button holding block content skips this branch, matches neither grid nor table below,
  // and so ends in block flow.
  if (flex && !(host.element_kind(id).is(TagKind::Button) && button_holds_block_content(host, id))) {
    return {available_width, flex_content_height(host, frame, measurer, maps, definite_height)};
  }
  if (style.display == Display::Grid || style.display == Display::InlineGrid) {
    return {available_width, layout_grid_container(host, frame, measurer, maps, definite_height)};
  }
  if (style.display == Display::Table || style.display == Display::InlineTable) {
    const TablePartContext context{host, measurer, maps, viewport_width, viewport_height};
    // The one branch whose width can differ from `available_width`, so callers must use the
    // returned width.
    return layout_table(context, id, x, y, available_width, definite_height);
  }
  // Flex and grid items and buttons holding blocks reach block flow from here, each laid out on its own.
  return {available_width, compute_node_size(host, id, x, y, available_width, viewport_width, viewport_height,
                                             measurer, maps, definite_height, ChildMargins::Contained)};
}

}  // namespace

DisplayLayoutSize layout_by_display(const LayoutHost& host, NodeId id, float x, float y, float available_width,
                                    float viewport_width, float viewport_height, const TextMeasurer& measurer,
                                    LayoutMaps& maps, std::optional<float> definite_height) {
  // The measurer and host are not part of the key, so both must stay the same for as long as these
  // maps are reused. The position is part of it: the same node at another x or y is laid out
  // again.
  const SubtreeLayoutKey key{id, x, y, available_width, definite_height, viewport_width, viewport_height};
  if (const std::optional<SubtreeLayoutSize> stored = maps.subtree_layouts.current(key)) {
    return {stored->width, stored->height};
  }
  const DisplayLayoutSize size = dispatch_by_display(host, id, x, y, available_width, viewport_width, viewport_height,
                                                measurer, maps, definite_height);
  // Stored only after the dispatch has returned, when the records of the whole subtree have been
  // written.
  maps.subtree_layouts.store(key, {size.width, size.height});
  return size;
}

DisplayLayoutSize measure_by_display(const LayoutHost& host, NodeId id, float x, float y, float available_width,
                                     float viewport_width, float viewport_height, const TextMeasurer& measurer,
                                     LayoutMaps& maps, std::optional<float> definite_height) {
  const SubtreeLayoutKey key{id, x, y, available_width, definite_height, viewport_width, viewport_height};
  // `find` rather than `current`: the answer may be older than the node's records, so only its
  // size may be relied on.
  if (const std::optional<SubtreeLayoutSize> stored = maps.subtree_layouts.find(key)) {
    return {stored->width, stored->height};
  }
  // A miss runs the full layout, which writes records to the maps as well, even though the caller
  // only wants a size.
  return layout_by_display(host, id, x, y, available_width, viewport_width, viewport_height, measurer, maps,
                           definite_height);
}

}  // namespace morva::web
