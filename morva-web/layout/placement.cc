/*
 * Walks the box records from a starting node down and turns container-relative positions into
 * final coordinates. place_box writes one node's geometry and hands its content corner to
 * place_children, which picks the flex, grid, recorded-placement or flow route, and these routes
 * come back to place_box for the children, so the call depth follows the nesting of boxes. Two
 * offsets travel with the walk: how far the current box has moved since the size pass, and how far
 * its containing block has. A parent is written before its children, and the size pass's fragments
 * must already be in the geometry table, since the overflow fallback reads them.
 */
#include "morva-web/layout/placement.h"

#include <cmath>

#include "morva-web/dom/element_kind.h"
#include "morva-web/layout/absolute_box.h"
#include "morva-web/layout/box_metrics.h"
#include "morva-web/layout/grid/grid_alignment.h"
#include "morva-web/layout/relative_insets.h"

namespace morva::web {
namespace {

float max0(float value) { return max_length(value, 0.0f); }

bool is_out_of_flow(const css::ComputedStyle& style) {
  return style.position == css::PositionKind::Absolute || style.position == css::PositionKind::Fixed;
}

// Depends on the numbering of css::FlexDirection: 0 and 1 count as rows, anything higher as a
// column. Reordering the enumerators would swap the axes in place_children.
bool is_column(css::FlexDirection direction) { return static_cast<std::uint8_t>(direction) > 1; }

ViewNode* live(NodeMap& nodes, NodeId id) {
  const auto it = nodes.find(id);
  return it == nodes.end() ? nullptr : &it->second;
}

// Places each child at its final placement, its displacement measured from its reference placement.
void place_items(const PlacementContext& context, NodeId container, const std::vector<ItemPlacement>& reference,
                 const std::vector<ItemPlacement>& final_placements, Vec2 origin, float width_basis,
                 bool height_definite, float height_basis, Vec2 displacement, Vec2 cb_displacement) {
  std::unordered_map<NodeId, Vec2> reference_by_id;
  reference_by_id.reserve(reference.size());
  // Keyed by id, so the two lists need not have the same order; if an id repeats, emplace keeps
  // the first entry.
  for (const ItemPlacement& p : reference) reference_by_id.emplace(p.node_id, Vec2{p.x, p.y});
  for (const ItemPlacement& p : final_placements) {
    const auto box = context.boxes.boxes.find(p.node_id);
    if (box == context.boxes.boxes.end()) continue;
    Vec2 shift;
    if (const ViewNode* child = live(context.nodes, p.node_id)) {
      // The relative shift is added to the position but not to the reference below, so it counts
      // as movement and reaches the absolutely positioned descendants as well.
      const auto [dx, dy] = relative_shift(child->computed_style, width_basis, height_definite, height_basis);
      shift = {dx, dy};
    }
    const auto ref = reference_by_id.find(p.node_id);
    // An item missing from the reference list is measured from its final place, which leaves the
    // relative shift as its own movement.
    const Vec2 reference_position = ref == reference_by_id.end() ? Vec2{p.x, p.y} : ref->second;
    place_box(context, p.node_id, box->second, origin, Vec2{p.x, p.y} + shift, reference_position,
              {p.width, p.height}, displacement, cb_displacement);
  }
  place_out_of_flow(context, container, origin, displacement, cb_displacement);
}

// A positioned child goes by its own record; without one its subtree moves with the containing block.
void place_positioned_child(const PlacementContext& context, NodeId child, Vec2 origin, Vec2 displacement,
                            Vec2 cb_displacement) {
  if (context.boxes.boxes.contains(child)) {
    place_node(context, child, origin, displacement, cb_displacement);
  } else {
    translate_subtree(context.nodes, context.geometry, child, cb_displacement.x, cb_displacement.y);
  }
}

}  // namespace

// Object and embed are turned down although replaced_kind knows them, so fragment_from_box lets
// measured content extend their scrollable overflow.
bool is_replaced_tag(const ViewNode& node) {
  const std::optional<ReplacedKind> kind = replaced_kind(node.tag.kind());
  return kind && *kind != ReplacedKind::Object && *kind != ReplacedKind::Embed;
}


void place_node(const PlacementContext& context, NodeId id, Vec2 origin, Vec2 displacement, Vec2 cb_displacement) {
  const auto box = context.boxes.boxes.find(id);
  if (box == context.boxes.boxes.end()) return;
  // The same point serves as position and reference, so this step adds no movement and the
  // parent's displacement passes on unchanged.
  const Vec2 position{box->second.x, box->second.y};
  place_box(context, id, box->second, origin, position, position, {box->second.width, box->second.height},
            displacement, cb_displacement);
}

Fragment fragment_from_box(const Rect& border_box, const LayoutBox& box,
                           const NodeIdMap<ScrollExtent>& scroll_extents, NodeId id,
                           const std::optional<Fragment>& current, bool replaced) {
  const float x = border_box.x;
  const float y = border_box.y;
  const float w = border_box.width;
  const float h = border_box.height;
  Fragment fragment;
  fragment.border_rect = border_box;
  // Sizes stop at zero when the edges are wider than the box: a width of 10 with borders totalling
  // 16 gives 0, not -6. The corner still moves in by the full left and top edges.
  fragment.padding_rect = {x + box.border.left, y + box.border.top, max0(w - box.border.horizontal()),
                           max0(h - box.border.vertical())};
  fragment.content_rect = {fragment.padding_rect.x + box.padding.left, fragment.padding_rect.y + box.padding.top,
                           max0(w - box.border.horizontal() - box.padding.horizontal()),
                           max0(h - box.border.vertical() - box.padding.vertical())};
  // Not clamped, unlike the inner boxes: negative margins make this rectangle smaller than the
  // border box.
  fragment.margin_rect = {x - box.margin.left, y - box.margin.top, w + box.margin.horizontal(),
                          h + box.margin.vertical()};
  fragment.z_index = box.z_index;
  const Rect& padding = fragment.padding_rect;
  fragment.scrollable_overflow = border_box;
  if (replaced) return fragment;
  if (const auto extent = scroll_extents.find(id); extent != scroll_extents.end()) {
    // The extent is anchored at the padding corner and is never smaller than the padding box:
    // content 300 wide in a 200 wide padding box gives 300, content 120 wide gives 200.
    fragment.scrollable_overflow = {padding.x, padding.y, max_length(extent->second.content_width, padding.width),
                                    max_length(extent->second.content_height, padding.height)};
  } else if (current) {
    const Rect& overflow = current->scrollable_overflow;
    // Without a measured extent, overflow that exceeded the earlier padding box on either axis
    // keeps its size and is moved to the new padding corner. Otherwise the border box set above
    // stands.
    if (overflow.width > current->padding_rect.width || overflow.height > current->padding_rect.height) {
      fragment.scrollable_overflow = {padding.x, padding.y, overflow.width, overflow.height};
    }
  }
  return fragment;
}

void place_box(const PlacementContext& context, NodeId id, const LayoutBox& box, Vec2 origin, Vec2 position,
               Vec2 reference, Vec2 size, Vec2 displacement, Vec2 cb_displacement) {
  // With an inherited displacement of 5, a reference x of 40 and a position x of 55, the box has
  // moved by 20 in all.
  Vec2 moved_by = displacement + (position - reference);
  Vec2 corner = origin + position;
  Vec2 child_cb_displacement = cb_displacement;
  ViewNode* node = live(context.nodes, id);
  if (node) {
    const css::ComputedStyle& style = node->computed_style;
    if (is_out_of_flow(style)) {
      // The record of an out-of-flow box shares the coordinate space of `origin`, so origin and
      // position are left out and the containing block's movement is added instead. A fixed box
      // takes no movement from its ancestors.
      moved_by = style.position == css::PositionKind::Fixed ? Vec2{} : cb_displacement;
      corner = Vec2{box.x, box.y} + moved_by;
    }
    // Must follow the out-of-flow case, which may have replaced moved_by. Descendants of a box
    // that establishes no containing block keep following the outer one.
    if (establishes_containing_block(style)) child_cb_displacement = moved_by;
    const Rect border_box{corner.x, corner.y, size.x, size.y};
    NodeGeometry& placed = context.geometry.at(id);
    placed.x = corner.x;
    placed.y = corner.y;
    placed.width = size.x;
    placed.height = size.y;
    // The old fragment is read as an argument before the result overwrites it; clearing it earlier
    // would lose the overflow fallback.
    placed.layout_fragment =
        fragment_from_box(border_box, box, context.scroll_extents, id, placed.layout_fragment, is_replaced_tag(*node));
    // When both axes are visible, the overflow values already stored on the node are left alone.
    if (box.overflow_x != css::OverflowKind::Visible || box.overflow_y != css::OverflowKind::Visible) {
      placed.overflow_x = box.overflow_x;
      placed.overflow_y = box.overflow_y;
    }
  }
  const Vec2 content{corner.x + box.border.left + box.padding.left, corner.y + box.border.top + box.padding.top};
  place_children(context, id, content, size, moved_by, child_cb_displacement);
}

void place_children(const PlacementContext& context, NodeId id, Vec2 origin, Vec2 size, Vec2 displacement,
                    Vec2 cb_displacement) {
  const auto own = context.boxes.boxes.find(id);
  const LayoutBox* box = own == context.boxes.boxes.end() ? nullptr : &own->second;
  // Dereferences box, so it may be called only when the container has a record.
  const auto content_size = [&](float border_width, float border_height) {
    return Vec2{max0(border_width - box->border.horizontal() - box->padding.horizontal()),
                max0(border_height - box->border.vertical() - box->padding.vertical())};
  };

  if (const auto flex = context.boxes.flex.find(id); flex != context.boxes.flex.end()) {
    // The lines are distributed twice, with the recorded sizes for the reference and with the
    // final ones for the placement; the difference is what each item moved. Working on a copy
    // keeps the recorded plan intact for the first run.
    FlexLayout sized = flex->second;
    if (box) {
      const Vec2 content = content_size(size.x, size.y);
      const bool column = is_column(sized.direction);
      // In a column the main axis is vertical: a 200 by 500 content box gives main size 500 and
      // cross size 200.
      sized.main_size = column ? content.y : content.x;
      sized.cross_size = column ? content.x : content.y;
    }
    const float width_basis = box ? content_size(size.x, size.y).x : 0.0f;
    // Percentage heights resolve against the basis recorded in the plan, not the final height,
    // while widths use the final content width.
    place_items(context, id, place_flex_lines(flex->second), place_flex_lines(sized), origin, width_basis,
                flex->second.percent_height_definite, flex->second.percent_height, displacement, cb_displacement);
    return;
  }
  if (const auto grid = context.boxes.grid.find(id); grid != context.boxes.grid.end()) {
    GridLayout sized = grid->second;
    if (box) {
      const Vec2 content = content_size(size.x, size.y);
      sized.width = content.x;
      sized.height = content.y;
      // Updates a definite height but never introduces one, so a grid recorded without it still
      // reports its height as indefinite to the relative shift.
      if (sized.definite_height) sized.definite_height = content.y;
    }
    place_items(context, id, align_grid_items(grid->second, context.boxes), align_grid_items(sized, context.boxes),
                origin, sized.width, sized.definite_height.has_value(), sized.definite_height.value_or(0.0f),
                displacement, cb_displacement);
    return;
  }
  if (const auto list = context.boxes.placements.find(id); list != context.boxes.placements.end()) {
    for (const ChildPlacement& p : list->second) {
      const auto child = context.boxes.boxes.find(p.node_id);
      if (child == context.boxes.boxes.end()) continue;
      // Position and reference coincide, so the children inherit the container's displacement as
      // it is; their size comes from the placement, not from their own record.
      place_box(context, p.node_id, child->second, origin, {p.x, p.y}, {p.x, p.y}, {p.width, p.height},
                displacement, cb_displacement);
    }
    place_out_of_flow(context, id, origin, displacement, cb_displacement);
    return;
  }
  place_flow_children(context, id, origin, displacement, cb_displacement);
}

void place_out_of_flow(const PlacementContext& context, NodeId id, Vec2 origin, Vec2 displacement,
                       Vec2 cb_displacement) {
  ViewNode* node = live(context.nodes, id);
  if (!node) return;
  // Placement writes geometry only, never a child list, so the children are read where they are.
  for (const NodeId child_id : node->children) {
    const ViewNode* child = live(context.nodes, child_id);
    if (!child) continue;
    if (is_out_of_flow(child->computed_style)) {
      place_positioned_child(context, child_id, origin, displacement, cb_displacement);
    } else if (child->computed_style->display == css::Display::Contents) {
      // A display: contents element is looked through with the same origin and displacements, so
      // positioned boxes nested in it are found too. Other in-flow children are skipped, as the
      // caller has placed them.
      place_out_of_flow(context, child_id, origin, displacement, cb_displacement);
    }
  }
}

void place_flow_children(const PlacementContext& context, NodeId id, Vec2 origin, Vec2 displacement,
                         Vec2 cb_displacement) {
  ViewNode* node = live(context.nodes, id);
  if (!node) return;
  // Placement writes geometry only, never a child list, so the children are read where they are.
  for (const NodeId child_id : node->children) {
    const ViewNode* child = live(context.nodes, child_id);
    if (!child) continue;
    if (is_out_of_flow(child->computed_style)) {
      place_positioned_child(context, child_id, origin, displacement, cb_displacement);
    } else if (context.boxes.boxes.contains(child_id)) {
      place_node(context, child_id, origin, displacement, cb_displacement);
    } else if (child->computed_style->display == css::Display::Contents) {
      // A child with neither a box record nor display: contents is passed over together with its
      // descendants, which place_unreached in the position pass can still pick up.
      place_flow_children(context, child_id, origin, displacement, cb_displacement);
    }
  }
}

void translate_subtree(const NodeMap& nodes, GeometryTable& geometry, NodeId id, float dx, float dy) {
  if (std::fabs(dx) <= kLayoutEpsilon && std::fabs(dy) <= kLayoutEpsilon) return;
  // An explicit stack keeps deep trees off the call stack. An id that is no longer live ends its
  // branch without touching geometry.
  std::vector<NodeId> pending{id};
  while (!pending.empty()) {
    const auto found = nodes.find(pending.back());
    pending.pop_back();
    if (found == nodes.end()) continue;
    const ViewNode* node = &found->second;
    NodeGeometry& placed = geometry.at(found->first);
    placed.x += dx;
    placed.y += dy;
    if (placed.layout_fragment) move_fragment(*placed.layout_fragment, dx, dy);
    // Pushed in reverse so that children are popped in tree order.
    pending.insert(pending.end(), node->children.rbegin(), node->children.rend());
  }
}

}  // namespace morva::web
