/*
 * Lists the boxes a grid container lays out as items, in layout child order, by a depth-first walk
 * into one shared vector.
 */
#include "morva-web/layout/step3_compute_size/grid_flow.h"

#include <algorithm>

#include "morva-web/layout/text_preparation.h"

namespace morva::web {
namespace {

void collect_items(const LayoutHost& host, NodeId id, std::vector<NodeId>& items) {
  for (NodeId child : host.layout_children(id)) {
    const css::ComputedStyle& style = host.computed_style(child);
    if (style.display == css::Display::None || style.position == css::PositionKind::Absolute ||
        style.position == css::PositionKind::Fixed) {
      continue;
    }
    // The element has no box of its own, so its children join the list at its place, at any
    // nesting depth.
    if (style.display == css::Display::Contents) {
      collect_items(host, child, items);
      continue;
    }
    // Collapsible white space between children makes no item. `all_of` holds for an empty range,
    // so the `empty()` test is what lets empty text through as an item.
    if (const std::optional<std::string_view> text = host.node_text(child);
        text && !text->empty() && std::ranges::all_of(*text, is_layout_white_space) &&
        !preserves_spaces(style.text.white_space)) {
      continue;
    }
    items.push_back(child);
  }
}

}  // namespace

std::vector<NodeId> collect_grid_items(const LayoutHost& host, NodeId container) {
  std::vector<NodeId> items;
  collect_items(host, container, items);
  return items;
}

}  // namespace morva::web
