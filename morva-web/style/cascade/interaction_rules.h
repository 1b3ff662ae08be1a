// The records that the cascade stores on a live node: the rules kept apart per interaction state, and the
// node's computed style under each media condition.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "morva-css/computed_style.h"
#include "morva-web/style/sheet/media_query.h"

namespace morva::web {

// The properties interaction styling may change, described once: X(field, type of the ComputedStyle field
// it mirrors, expression reading that field from a ComputedStyle `s`).
#define MORVA_WEB_STYLE_DIFF_FIELDS(X)                                               \
  X(background_color, css::Color, s.background_color)                               \
  X(color, css::Color, s.color)                                                     \
  X(opacity, float, s.opacity)                                                      \
  X(border_radius, css::Corners<css::LengthPercentage>, s.border_radius)            \
  X(text_decoration, css::TextDecorationLine, s.text.decoration)                    \
  X(font_weight, css::FontWeight, s.font.weight)                                    \
  X(outline_color, css::Color, s.outline_color)                                     \
  X(outline_width, float, s.outline_width)                                          \
  X(outline_style, css::BorderStyle, s.outline_style)                               \
  X(outline_style_specified, bool, s.outline_style_specified)                       \
  X(outline_offset, float, s.outline_offset)                                        \
  X(box_shadow, std::vector<css::BoxShadow>, s.box_shadow)                          \
  X(border_top_color, css::Color, s.border.top.color)                               \
  X(border_right_color, css::Color, s.border.right.color)                           \
  X(border_bottom_color, css::Color, s.border.bottom.color)                         \
  X(border_left_color, css::Color, s.border.left.color)                             \
  X(transform, std::vector<css::TransformFunction>, s.transform)                    \
  X(translate, std::optional<css::TwoLengthPercentages>, s.translate)               \
  X(rotate, std::optional<css::AngleUnit>, s.rotate)                                \
  X(scale, std::optional<css::TwoFloats>, s.scale)                                  \
  X(width, std::optional<css::LengthPercentageAuto>, s.width)                       \
  X(height, std::optional<css::LengthPercentageAuto>, s.height)

// The style changes one interaction state brings to a node: a field is present only when the state's style
// differs from the base style there, and then holds the state's value of the same-named ComputedStyle
// property.
struct StyleDiff {
#define MORVA_WEB_STYLE_DIFF_MEMBER(field, type, read) std::optional<type> field;
  MORVA_WEB_STYLE_DIFF_FIELDS(MORVA_WEB_STYLE_DIFF_MEMBER)
#undef MORVA_WEB_STYLE_DIFF_MEMBER

  // Whether no field is present.
  [[nodiscard]] bool empty() const { return *this == StyleDiff{}; }

  friend bool operator==(const StyleDiff&, const StyleDiff&) = default;
};

// The fields in which `state` differs from `base`, holding the values of `state`.
[[nodiscard]] inline StyleDiff build_style_diff(const css::ComputedStyle& base, const css::ComputedStyle& state) {
  StyleDiff diff;
#define MORVA_WEB_STYLE_DIFF_COMPARE(field, type, read) \
  {                                                     \
    const auto& was = [](const css::ComputedStyle& s) -> const type& { return read; }(base);   \
    const auto& now = [](const css::ComputedStyle& s) -> const type& { return read; }(state);  \
    if (!(was == now)) diff.field = now;                \
  }
  MORVA_WEB_STYLE_DIFF_FIELDS(MORVA_WEB_STYLE_DIFF_COMPARE)
#undef MORVA_WEB_STYLE_DIFF_COMPARE
  return diff;
}

struct InteractionRules {
  std::optional<StyleDiff> hover;
  std::optional<StyleDiff> focus;
  std::optional<StyleDiff> focus_within;
  std::optional<StyleDiff> focus_visible;
  std::optional<StyleDiff> active;
  std::vector<std::pair<std::uint16_t, StyleDiff>> ancestor_hover;

  friend bool operator==(const InteractionRules&, const InteractionRules&) = default;
};

}  // namespace morva::web
