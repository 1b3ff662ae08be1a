// What a style change costs: the difference of two computed styles as damage bits (relayout the node's box,
// relayout its contents, repaint it), and the layout damage entry a commit keeps per node.
#pragma once

#include <cstdint>

#include "morva-css/computed_style.h"
#include "morva-web/dom/view_document.h"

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
// widths, which only its content (and a set width) reads. `bits` is the `diff_styles` of the two records.
[[nodiscard]] bool keeps_its_place(const css::ComputedStyle& old_style, const css::ComputedStyle& new_style,
                                   std::uint32_t bits);

}  // namespace morva::web
