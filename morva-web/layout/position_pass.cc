#include "morva-web/layout/position_pass.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <tuple>

#include "morva-base/utf8.h"
#include "morva-web/layout/absolute_box.h"
#include "morva-web/layout/box_metrics.h"
#include "morva-web/layout/inline/text_lines.h"
#include "morva-web/layout/paint_order.h"
#include "morva-web/layout/placement.h"
#include "morva-web/layout/relative_insets.h"
#include "morva-web/layout/resolved_length.h"

namespace morva::web {
namespace {

bool is_zero(const Rect& r) { return r.x == 0.0f && r.y == 0.0f && r.width == 0.0f && r.height == 0.0f; }

bool border_box_is_zero(const NodeGeometry& node) {
  return node.x == 0.0f && node.y == 0.0f && node.width == 0.0f && node.height == 0.0f;
}

Rect moved(const Rect& r, float dx, float dy) { return {r.x + dx, r.y + dy, r.width, r.height}; }

const ViewNode* live(const NodeMap& nodes, NodeId id) {
  const auto it = nodes.find(id);
  return it == nodes.end() ? nullptr : &it->second;
}

// Everything but the paint order, which keeps its last ranking until the paint-order pass ranks again.
void reset_geometry(NodeGeometry& node) {
  const std::int32_t paint_order = node.paint_order;
  node = NodeGeometry{};
  node.paint_order = paint_order;
}

std::array<float, 4> as_array(const RelativeOffsets& o) { return {o.top, o.right, o.bottom, o.left}; }

// Parent-link depths, each node's walk stopping at an ancestor already measured.
class Depths {
 public:
  explicit Depths(const NodeMap& nodes) : nodes_(nodes) {}

  std::uint64_t of(NodeId id) {
    std::vector<NodeId> chain;
    std::uint64_t base = 0;
    for (NodeId at = id;;) {
      if (const auto known = depth_.find(at); known != depth_.end()) {
        base = known->second;
        break;
      }
      const ViewNode* node = live(nodes_, at);
      if (!node || !node->parent) {
        depth_.emplace(at, 0);
        break;
      }
      chain.push_back(at);
      if (!live(nodes_, *node->parent)) {
        base = 1;  // the link to a parent that is not live still counts
        depth_.emplace(chain.back(), 1);
        chain.pop_back();
        break;
      }
      if (chain.size() > nodes_.size()) break;  // parent links in a cycle
      at = *node->parent;
    }
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) depth_.emplace(*it, ++base);
    return depth_.at(id);
  }

 private:
  const NodeMap& nodes_;
  std::unordered_map<NodeId, std::uint64_t> depth_;
};

// The containing block of an absolutely or fixed positioned node, from the geometry already final above it;
// none when the element that gives it has no box (an inline element holding nothing but positioned boxes), whose
// positioned boxes the size pass placed where it would stand.
std::optional<Rect> containing_block(const NodeMap& nodes, const GeometryTable& geometry, const ViewNode& node,
                                     const SizePassOutput& sizes) {
  const Rect viewport{0.0f, 0.0f, sizes.viewport_width, sizes.viewport_height};
  if (node.computed_style->position == css::PositionKind::Fixed) return viewport;
  for (std::optional<NodeId> up = node.parent; up;) {
    const ViewNode* ancestor = live(nodes, *up);
    if (!ancestor) break;
    if (establishes_containing_block(ancestor->computed_style)) {
      const NodeGeometry& placed = geometry[*up];
      if (placed.layout_fragment) return placed.layout_fragment->padding_rect;
      if (border_box_is_zero(placed)) return std::nullopt;
      return Rect{placed.x, placed.y, placed.width, placed.height};
    }
    up = ancestor->parent;
  }
  return viewport;
}

// How far the nearest placed ancestor with a size-pass box moved from where the size pass put it.
std::pair<float, float> ancestor_displacement(const NodeMap& nodes, const GeometryTable& geometry, const ViewNode& node,
                                              const SizePassOutput& sizes) {
  for (std::optional<NodeId> up = node.parent; up;) {
    const ViewNode* ancestor = live(nodes, *up);
    if (!ancestor) break;
    const auto fragment = sizes.fragments.find(*up);
    const NodeGeometry& placed = geometry[*up];
    if (!border_box_is_zero(placed) && fragment != sizes.fragments.end() &&
        !is_zero(fragment->second.border_rect)) {
      return {placed.x - fragment->second.border_rect.x, placed.y - fragment->second.border_rect.y};
    }
    up = ancestor->parent;
  }
  return {0.0f, 0.0f};
}

// Boxes the placement walk did not reach: positioned ones against their containing block, the others moved
// with their nearest placed ancestor.
void place_unreached(ViewDocument& document, const SizePassOutput& sizes) {
  // Only boxes still without geometry and with a fragment that has some are placed here. Placing one writes
  // that node alone, so the choice can be made before any is placed.
  std::vector<std::tuple<std::uint64_t, const ViewNode*, const Fragment*>> order;
  Depths depths(document.nodes);
  GeometryTable& geometry = geometry_table(document);
  for (const auto& [id, fragment] : sizes.fragments) {
    const auto found = document.nodes.find(id);
    if (found == document.nodes.end() || !border_box_is_zero(std::as_const(geometry)[id]) ||
        is_zero(fragment.border_rect)) {
      continue;
    }
    order.emplace_back(depths.of(id), &found->second, &fragment);
  }
  // Ancestors first, so each node reads its ancestors' final geometry.
  std::ranges::stable_sort(order, {}, [](const auto& entry) { return std::get<0>(entry); });
  for (const auto& [depth, node_pointer, fragment] : order) {
    const ViewNode& node = *node_pointer;
    const Fragment& f = *fragment;
    Rect border;
    const css::ComputedStyle& style = node.computed_style;
    const bool positioned = style.position == css::PositionKind::Absolute ||
                            style.position == css::PositionKind::Fixed;
    if (const std::optional<Rect> cb = positioned ? containing_block(document.nodes, geometry, node, sizes)
                                                  : std::nullopt) {
      border = resolve_absolute_box(style, f.border_rect.x - cb->x, f.border_rect.y - cb->y, f.border_rect.width,
                                    f.border_rect.height, *cb, std::nullopt);
    } else {
      const auto [dx, dy] = ancestor_displacement(document.nodes, geometry, node, sizes);
      border = moved(f.border_rect, dx, dy);
    }
    NodeGeometry& written = geometry.at(node.node_id);
    written.x = border.x;
    written.y = border.y;
    written.width = border.width;
    written.height = border.height;
    const float dx = border.x - f.border_rect.x;
    const float dy = border.y - f.border_rect.y;
    Fragment placed = f;
    placed.border_rect = border;
    placed.content_rect = moved(f.content_rect, dx, dy);
    placed.padding_rect = moved(f.padding_rect, dx, dy);
    placed.margin_rect = moved(f.margin_rect, dx, dy);
    placed.scrollable_overflow = moved(f.scrollable_overflow, dx, dy);
    written.layout_fragment = placed;
  }
}

}  // namespace

std::uint64_t node_depth(const ViewDocument& document, NodeId id) { return Depths(document.nodes).of(id); }

std::vector<PositionedTextFragment> merge_text_runs(std::span<const PositionedTextFragment> fragments) {
  std::vector<PositionedTextFragment> runs;
  merge_text_runs(fragments, runs);
  return runs;
}

void merge_text_runs(std::span<const PositionedTextFragment> fragments, std::vector<PositionedTextFragment>& runs) {
  runs.clear();
  TextRunJoiner joiner(runs);
  for (const PositionedTextFragment& fragment : fragments) joiner.add(fragment);
  joiner.finish();
  for (PositionedTextFragment& run : runs) run.space_before = 0.0f;
}

void drop_text_fragments(ViewDocument& document) {
  GeometryTable& geometry = geometry_table(document);
  for (NodeId id = 0; id < geometry.size(); ++id) {
    if (geometry[id].text_fragments.empty()) continue;
    std::vector<PositionedTextFragment>().swap(geometry.at(id).text_fragments);
  }
}

void set_text_fragments(ViewDocument& document, NodeId id, std::vector<PositionedTextFragment> fragments) {
  if (document.nodes.contains(id)) mutable_geometry(document, id).text_fragments = std::move(fragments);
}

Rect scroll_container_extent(const ViewDocument& document, NodeId id) { return scroll_container_extent(document, id, {}); }

Rect scroll_container_extent(const ViewDocument& document, NodeId id, std::span<const SubtreeReach> known) {
  const NodeMap& nodes = document.nodes;
  const GeometryTable& geometry = geometry_table(document);
  const ViewNode* container = live(nodes, id);
  if (!container || !geometry[id].layout_fragment) return {};
  const Rect& p = geometry[id].layout_fragment->padding_rect;
  const ResolvedSides padding = resolved_padding(container->computed_style);
  const auto end_padding = [&](const ResolvedLength& side) {
    switch (side.kind) {
      case ResolvedLength::Kind::Px:
      case ResolvedLength::Kind::Percent:
      case ResolvedLength::Kind::Calc: return side.resolve(p.width);
      default: return 0.0f;
    }
  };
  const float pr = end_padding(padding[1]);
  const float pb = end_padding(padding[2]);
  float ex = p.width;
  float ey = p.height;
  std::vector<NodeId> pending(container->children.rbegin(), container->children.rend());
  while (!pending.empty()) {
    const NodeId at = pending.back();
    const ViewNode* node = live(nodes, at);
    pending.pop_back();
    if (!node) continue;
    if (!known.empty()) {
      const auto reach = std::ranges::lower_bound(known, at, {}, &SubtreeReach::root);
      if (reach != known.end() && reach->root == at) {
        if (reach->right) ex = max_length(ex, *reach->right - p.x + pr);
        if (reach->bottom) ey = max_length(ey, *reach->bottom - p.y + pb);
        continue;
      }
    }
    const NodeGeometry& placed = geometry[at];
    if (placed.layout_fragment) {
      const Rect& m = placed.layout_fragment->margin_rect;
      ex = max_length(ex, m.x + m.width - p.x + pr);
      ey = max_length(ey, m.y + m.height - p.y + pb);
    }
    if (!clips_overflow(placed)) pending.insert(pending.end(), node->children.rbegin(), node->children.rend());
  }
  return {p.x, p.y, ex, ey};
}

namespace {

// The offsets of one relatively positioned node against its nearest ancestor's content box (its own when no
// ancestor has a fragment); none for any other node.
std::optional<RelativeOffsets> relative_offsets_of(const ViewDocument& document, const ViewNode& node) {
  if (node.computed_style->position != css::PositionKind::Relative) return std::nullopt;
  const GeometryTable& geometry = geometry_table(document);
  const Fragment* basis = nullptr;
  for (std::optional<NodeId> up = node.parent; up;) {
    const ViewNode* ancestor = live(document.nodes, *up);
    if (!ancestor) break;
    if (geometry[*up].layout_fragment) {
      basis = &*geometry[*up].layout_fragment;
      break;
    }
    up = ancestor->parent;
  }
  if (!basis && geometry[node.node_id].layout_fragment) basis = &*geometry[node.node_id].layout_fragment;
  if (!basis) return std::nullopt;
  const Rect& content = basis->content_rect;
  return resolve_relative_insets(node.computed_style, content.width, true, content.height);
}

}  // namespace

void apply_relative_offsets(ViewDocument& document) {
  std::vector<std::pair<NodeId, RelativeOffsets>> records;
  for (const auto& [id, node] : document.nodes) {
    if (auto offsets = relative_offsets_of(document, node)) records.emplace_back(id, *offsets);
  }
  for (const auto& [id, offsets] : records) document.resolved_offsets.insert_or_assign(id, as_array(offsets));
}

void apply_relative_offsets(ViewDocument& document, std::span<const NodeId> ids) {
  for (NodeId id : ids) {
    const ViewNode* node = live(document.nodes, id);
    if (!node) continue;
    if (auto offsets = relative_offsets_of(document, *node)) {
      document.resolved_offsets.insert_or_assign(id, as_array(*offsets));
    }
  }
}

namespace {

// The tables that only this pass reads, dropped once it is done with them so that the heap they held takes the
// paint order's and the paint step's working tables: the fragments and text fragments, now on their nodes, the
// flex and grid plans and child placements, and the box records but those of list items, whose marker widths
// the paint step reads.
void drop_position_tables(SizePassOutput& sizes) {
  sizes.fragments = {};
  sizes.text_fragments = {};
  sizes.boxes.flex = {};
  sizes.boxes.grid = {};
  sizes.boxes.placements = {};
  NodeIdMap<LayoutBox> list_items;
  for (const auto& [id, box] : sizes.boxes.boxes) {
    if (box.marker_width) list_items.emplace(id, box);
  }
  sizes.boxes.boxes = std::move(list_items);
}

// `taken`, when given, is `sizes` itself, handed over: its text fragments are moved onto their nodes rather than
// copied, and its position tables are dropped before paint order is ranked.
void position_nodes(ViewDocument& document, const SizePassOutput& sizes, SizePassOutput* taken) {
  NodeMap& nodes = document.nodes;
  GeometryTable& geometry = geometry_table(document);
  geometry.reserve(document.next_node_id);
  for (const auto& [id, node] : nodes) reset_geometry(geometry.at(id));

  document.resolved_offsets.clear();
  for (const auto& [id, offsets] : sizes.relative_offsets) document.resolved_offsets.emplace(id, as_array(offsets));

  for (const auto& [id, fragment] : sizes.fragments) {
    if (nodes.contains(id)) geometry.at(id).layout_fragment = fragment;
  }
  for (const auto& [id, overflow] : sizes.overflow) {
    if (nodes.contains(id)) {
      geometry.at(id).overflow_x = overflow.x;
      geometry.at(id).overflow_y = overflow.y;
    }
  }

  place_node(PlacementContext{nodes, geometry, sizes.boxes, sizes.scroll_extents}, sizes.placement_root, {}, {}, {});
  place_unreached(document, sizes);

  for (const auto& [id, node] : nodes) {
    NodeGeometry& placed = geometry.at(id);
    if (clips_overflow(placed) && placed.layout_fragment) {
      placed.layout_fragment->scrollable_overflow = scroll_container_extent(document, id);
    }
  }

  if (taken != nullptr) {
    for (auto& [id, fragments] : taken->text_fragments) {
      if (!nodes.contains(id)) continue;
      // The node keeps these for as long as it lives: no room left over from the lines' growth.
      fragments.shrink_to_fit();
      set_text_fragments(document, id, std::move(fragments));
    }
  } else {
    for (const auto& [id, fragments] : sizes.text_fragments) {
      if (nodes.contains(id)) set_text_fragments(document, id, fragments);
    }
  }

  for (const StickyEntry& entry : sizes.sticky_entries) {
    if (!nodes.contains(entry.node_id)) continue;
    NodeGeometry& node = geometry.at(entry.node_id);
    node.sticky = StickyRecord{entry.scroll_container, entry.top, entry.right, entry.bottom, entry.left};
    node.sticky_translate_x = node.sticky_translate_y = 0.0f;
  }

  if (taken != nullptr) drop_position_tables(*taken);
  assign_paint_order(document);

  apply_relative_offsets(document);
}

}  // namespace

void compute_positions(ViewDocument& document, const SizePassOutput& sizes) { position_nodes(document, sizes, nullptr); }

void compute_positions_taking_texts(ViewDocument& document, SizePassOutput& sizes) {
  position_nodes(document, sizes, &sizes);
}

}  // namespace morva::web
