/*
 * Turns computed margins and paddings into records whose plain lengths are already px, while
 * percentages and keywords stay as they are, since their basis is not known here. Both side
 * builders go through the same conversion; a padding is first rewritten as the type that may also
 * be auto.
 */
#include "morva-web/layout/resolved_length.h"

#include "morva-css/values/resolve_px.h"

namespace morva::web {

ResolvedLength resolved_length(const css::LengthPercentageAuto& value, float font_size) {
  using Kind = css::LengthPercentageAuto::Kind;
  switch (value.kind) {
    case Kind::Length: return {ResolvedLength::Kind::Px, css::resolve_px(value.length, font_size), 0.0f};
    case Kind::Percentage: return {ResolvedLength::Kind::Percent, 0.0f, value.percentage};
    case Kind::Calc: return {ResolvedLength::Kind::Calc, value.length_px, value.percentage};
    case Kind::FitContent: return {ResolvedLength::Kind::FitContent};
    case Kind::MaxContent: return {ResolvedLength::Kind::MaxContent};
    case Kind::MinContent: return {ResolvedLength::Kind::MinContent};
    case Kind::Auto: break;
  }
  // Reached by auto, which leaves the switch instead of returning in it.
  return {ResolvedLength::Kind::Auto};
}

ResolvedSides resolved_padding(const css::ComputedStyle& style) {
  const float font_size = style.font.size;
  const auto side = [font_size](const css::LengthPercentage& p) {
    return resolved_length(css::LengthPercentageAuto::from(p), font_size);
  };
  // The order is fixed: readers take the sides by index, 0 for top through 3 for left.
  return {side(style.padding.top), side(style.padding.right), side(style.padding.bottom), side(style.padding.left)};
}

ResolvedSides resolved_margin(const css::ComputedStyle& style) {
  const float font_size = style.font.size;
  return {resolved_length(style.margin.top, font_size), resolved_length(style.margin.right, font_size),
          resolved_length(style.margin.bottom, font_size), resolved_length(style.margin.left, font_size)};
}

}  // namespace morva::web
