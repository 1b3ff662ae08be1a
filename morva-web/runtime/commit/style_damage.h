// What a commit's style changes cost: the difference of two computed styles as damage bits (relayout the
// node's box, relayout its contents, repaint it), the layout damage of one commit per node, and the nodes
// whose style change needs a repaint.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "morva-css/computed_style.h"
#include "morva-web/dom/view_document.h"
#include "morva-web/runtime/commit/mutation_sort.h"
#include "morva-web/runtime/commit/style_change.h"

namespace morva::web {

namespace damage {
inline constexpr std::uint32_t kOwnBox = 0x10000;      // lay the node's own box out again
inline constexpr std::uint32_t kContents = 0x20000;    // lay out the node's contents again
inline constexpr std::uint32_t kRepaint = 0x40000;     // repaint the node (a style difference only)
inline constexpr std::uint32_t kPropagated = 0x200000; // set with kContents on ancestors the damage reached
inline constexpr std::uint32_t kText = 0x400000;       // the node's text content was replaced
}  // namespace damage

// The layout damage of one node; a damage list holds one entry per node, in no meaningful order.
struct LayoutDamage {
  NodeId node = 0;
  std::uint32_t bits = 0;
  friend bool operator==(const LayoutDamage&, const LayoutDamage&) = default;
};

// `position` absolute or fixed.
[[nodiscard]] bool is_out_of_flow(const css::ComputedStyle& style);

// The damage of changing `old_style` into `new_style`: 0 when equal. Position, flow and transform changes
// relayout the box and its contents, container properties the contents, sizes and box edges the box, and
// painted properties repaint. Any other difference (fonts, line height, text and list properties) relayouts
// the box and repaints, except text decoration and the colours only text painting reads, which repaint.
[[nodiscard]] std::uint32_t diff_styles(const css::ComputedStyle& old_style, const css::ComputedStyle& new_style);

// Whether a box restyled from `old_style` to `new_style` keeps where its border box starts and the width its
// container gives it: nothing that places or sizes the box changed but its left and right paddings and border
// widths, which only its content (and a set width) reads.
[[nodiscard]] bool keeps_its_place(const css::ComputedStyle& old_style, const css::ComputedStyle& new_style);

// The layout damage of one commit: the layout bits of each style change, the layout hints as they come,
// 0x20000 on every parent whose child list changed (on an inserted out-of-flow child instead when that is
// the parent's only kind of change) and the box bit on each measured node.
[[nodiscard]] std::vector<LayoutDamage> compute_style_damage(std::span<const StyleChange> changes,
                                                             const StructuralMap& structural,
                                                             std::span<const NodeId> measure_hints,
                                                             std::span<const LayoutHint> layout_hints,
                                                             const ViewDocument& document);

// The nodes of `changes`, in order, whose style difference needs a repaint.
[[nodiscard]] std::vector<NodeId> paint_candidates(std::span<const StyleChange> changes);

}  // namespace morva::web
