// How much layout a commit needs: its style changes, layout hints and child-list changes give each node its
// layout damage, damage climbs to the ancestors whose size depends on their content, each damaged node is laid
// out again from its nearest layout boundary, and the whole document is laid out when the damage reaches the
// root, when there are many subtree roots, or when a root never had a size. After the layout, the node sets
// tell frame painting what changed.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "morva-web/dom/view_document.h"
#include "morva-web/runtime/commit/commit_node_sets.h"
#include "morva-web/runtime/commit/mutation_sort.h"
#include "morva-web/runtime/commit/style_change.h"
#include "morva-web/runtime/style_damage.h"
#include "morva-web/runtime/relayout/local_root.h"

namespace morva::web {

// The layout damage of one commit: the layout bits of each style change, the layout hints as they come,
// 0x20000 on every parent whose child list changed (on an inserted out-of-flow child instead when that is
// the parent's only kind of change) and the box bit on each measured node.
[[nodiscard]] std::vector<LayoutDamage> compute_style_damage(std::span<const StyleChange> changes,
                                                             const StructuralMap& structural,
                                                             std::span<const NodeId> measure_hints,
                                                             std::span<const LayoutHint> layout_hints,
                                                             const ViewDocument& document);
// The same, given `bits`, the `diff_styles` of each change in order.
[[nodiscard]] std::vector<LayoutDamage> compute_style_damage(std::span<const StyleChange> changes,
                                                             std::span<const std::uint32_t> bits,
                                                             const StructuralMap& structural,
                                                             std::span<const NodeId> measure_hints,
                                                             std::span<const LayoutHint> layout_hints,
                                                             const ViewDocument& document);

// The nodes of `changes`, in order, whose style difference needs a repaint.
[[nodiscard]] std::vector<NodeId> paint_candidates(std::span<const StyleChange> changes);
// The same, given `bits`, the `diff_styles` of each change in order.
[[nodiscard]] std::vector<NodeId> paint_candidates(std::span<const StyleChange> changes,
                                                   std::span<const std::uint32_t> bits);

// The `diff_styles` of each change, in order: the bits it keeps, or worked out where it keeps none.
[[nodiscard]] std::vector<std::uint32_t> style_change_damage(std::span<const StyleChange> changes);

// A relatively positioned box whose insets alone changed: it keeps its size and its place in the flow, so it and
// its subtree move by the change of its offset (dx, dy) and nothing around it is laid out.
struct RelativeMove {
  NodeId node = 0;
  float dx = 0.0f;
  float dy = 0.0f;
  std::array<float, 4> offsets{};  // its new used top, right, bottom and left offsets
};

struct LayoutPlan {
  std::vector<NodeId> roots;  // subtree roots ordered by (depth, id); empty for no layout or a whole one
  std::vector<RelativeMove> moves;  // boxes moved by their insets, laid out where they now are
  std::vector<NodeId> paint;  // live paint candidates in their order, repeats kept; empty for a whole layout
  bool full_relayout = false;
  std::vector<LayoutSource> sources;  // the nodes whose layout changed, before the damage climbed from them
};

// A flex, grid or table container, a box that clips or scrolls on either axis, or an out-of-flow box: its
// subtree can be laid out again without touching anything around it.
[[nodiscard]] bool is_layout_boundary(const css::ComputedStyle& style);

// Marks with 0x220000 every ancestor whose layout depends on a damaged node or a changed child list: the walk
// up stops below a box of set width and height (unless it is a flex or grid container) and after an
// out-of-flow box, and never starts from an out-of-flow node. Marked nodes get an entry in `damage`.
void propagate_layout_damage(std::vector<LayoutDamage>& damage, const StructuralMap& structural,
                             const ViewDocument& document);

// Chooses no layout, the subtree roots to lay out, or the whole document, for the damage list and the
// paint candidates of one commit.
[[nodiscard]] LayoutPlan layout_plan(std::span<const LayoutDamage> damage, std::vector<NodeId> paint_candidates,
                                     const ViewDocument& document);

// The node sets of a commit without a whole-document layout: the paint list, the nodes subtree layouts
// relaid, the parents whose child lists changed and their inserted children are changed; removed children
// are removed; the ancestors of the changed nodes complete the sets. The relaid set becomes the changed one.
[[nodiscard]] CommitNodeSets build_commit_node_sets(NodeIdSet relaid, const StructuralMap& structural,
                                                    std::span<const NodeId> paint, const ViewDocument& document);

}  // namespace morva::web
