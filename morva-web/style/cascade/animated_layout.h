// The layout values that running animations give a node (its sizes, insets, margins, padding, border widths and
// font size at this frame), laid over the style the cascade computes for it. The cascade applies them whenever
// it styles the node, before its children inherit from it, so layout and every layout read see the values in
// between; the style it computed without them is kept beside them, for whoever must compare styles as written.
#pragma once

#include <optional>

#include "morva-css/computed_style.h"
#include "morva-css/shared_style.h"

namespace morva::web {

// X(field, type, expression naming the field in a ComputedStyle `s`).
#define MORVA_WEB_ANIMATED_LAYOUT_FIELDS(X)                                \
  X(width, std::optional<css::LengthPercentageAuto>, s.width)              \
  X(height, std::optional<css::LengthPercentageAuto>, s.height)            \
  X(min_width, std::optional<css::LengthPercentageAuto>, s.min_width)      \
  X(min_height, std::optional<css::LengthPercentageAuto>, s.min_height)    \
  X(max_width, std::optional<css::LengthPercentageAuto>, s.max_width)      \
  X(max_height, std::optional<css::LengthPercentageAuto>, s.max_height)    \
  X(top, std::optional<css::LengthPercentageAuto>, s.top)                  \
  X(right, std::optional<css::LengthPercentageAuto>, s.right)              \
  X(bottom, std::optional<css::LengthPercentageAuto>, s.bottom)            \
  X(left, std::optional<css::LengthPercentageAuto>, s.left)                \
  X(margin_top, css::LengthPercentageAuto, s.margin.top)                   \
  X(margin_right, css::LengthPercentageAuto, s.margin.right)               \
  X(margin_bottom, css::LengthPercentageAuto, s.margin.bottom)             \
  X(margin_left, css::LengthPercentageAuto, s.margin.left)                 \
  X(padding_top, css::LengthPercentage, s.padding.top)                     \
  X(padding_right, css::LengthPercentage, s.padding.right)                 \
  X(padding_bottom, css::LengthPercentage, s.padding.bottom)               \
  X(padding_left, css::LengthPercentage, s.padding.left)                   \
  X(border_top_width, float, s.border.top.width)                           \
  X(border_right_width, float, s.border.right.width)                       \
  X(border_bottom_width, float, s.border.bottom.width)                     \
  X(border_left_width, float, s.border.left.width)                         \
  X(font_size, float, s.font.size)

// A field is present when an animation gives it a value this frame.
struct AnimatedLayoutValues {
#define MORVA_WEB_ANIMATED_LAYOUT_MEMBER(field, type, read) std::optional<type> field;
  MORVA_WEB_ANIMATED_LAYOUT_FIELDS(MORVA_WEB_ANIMATED_LAYOUT_MEMBER)
#undef MORVA_WEB_ANIMATED_LAYOUT_MEMBER

  [[nodiscard]] bool empty() const { return *this == AnimatedLayoutValues{}; }
  friend bool operator==(const AnimatedLayoutValues&, const AnimatedLayoutValues&) = default;
};

// `style` with every present field written over its own.
[[nodiscard]] css::ComputedStyle with_animated_layout(const css::ComputedStyle& style,
                                                      const AnimatedLayoutValues& values);

// A node's row: the values, and the style the cascade last computed for the node without them.
struct AnimatedLayoutRow {
  AnimatedLayoutValues values;
  css::SharedStyle base;

  friend bool operator==(const AnimatedLayoutRow&, const AnimatedLayoutRow&) = default;
};

}  // namespace morva::web
