/*
 * Resolves the inset values of a style into numbers, for two uses. `relative_shift` gives the one
 * movement layout applies, `resolve_relative_insets` the four sides kept as a box's offsets. Both
 * read each side through `horizontal` and `vertical`, so they agree on which sides count as set.
 * They differ when opposite sides are both set: the shift ignores the second, the offsets keep
 * both.
 */
#include "morva-web/layout/relative_insets.h"

#include <cmath>

#include "morva-web/layout/box_metrics.h"

namespace morva::web {
namespace {

using Kind = css::LengthPercentageAuto::Kind;

std::optional<float> horizontal(const std::optional<css::LengthPercentageAuto>& value, float basis,
                                float font_size) {
  return definite_size(value, basis, font_size);
}

std::optional<float> vertical(const std::optional<css::LengthPercentageAuto>& value, bool definite, float basis,
                              float font_size) {
  if (!value) return std::nullopt;
  const bool tiny = std::fabs(value->percentage) <= kLayoutEpsilon;
  if (value->kind == Kind::Percentage && tiny) return 0.0f;
  // A calc of 0% plus 10px is 10 here, whatever the height.
  if (value->kind == Kind::Calc && tiny) return value->length_px;
  // Has to come after the two near-zero cases, which would otherwise be lost under an indefinite
  // height.
  if ((value->kind == Kind::Percentage || value->kind == Kind::Calc) && !definite) return std::nullopt;
  return definite_size(value, basis, font_size);
}

// Completes an axis: an unset side is the negation of the other, both unset are 0.
std::pair<float, float> complete(std::optional<float> start, std::optional<float> end) {
  // Not forced to be opposites: left 10 and right 5 stay as they are, though `relative_shift`
  // moves the box by 10.
  if (start && end) return {*start, *end};
  if (start) return {*start, -*start};
  if (end) return {-*end, *end};
  return {0.0f, 0.0f};
}

}  // namespace

std::pair<float, float> relative_shift(const css::ComputedStyle& style, float width_basis, bool height_definite,
                                       float height_basis) {
  const float font_size = style.font.size;
  float dx = 0.0f;
  if (auto left = horizontal(style.left, width_basis, font_size)) {
    dx = *left;
  } else if (auto right = horizontal(style.right, width_basis, font_size)) {
    // A right inset of 10 moves the box 10 to the left.
    dx = -*right;
  }
  float dy = 0.0f;
  if (auto top = vertical(style.top, height_definite, height_basis, font_size)) {
    dy = *top;
  } else if (auto bottom = vertical(style.bottom, height_definite, height_basis, font_size)) {
    dy = -*bottom;
  }
  return {dx, dy};
}

std::optional<RelativeOffsets> resolve_relative_insets(const css::ComputedStyle& style, float width_basis,
                                                       bool height_definite, float height_basis) {
  if (style.position != css::PositionKind::Relative) return std::nullopt;
  const float font_size = style.font.size;
  const auto [left, right] =
      complete(horizontal(style.left, width_basis, font_size), horizontal(style.right, width_basis, font_size));
  const auto [top, bottom] = complete(vertical(style.top, height_definite, height_basis, font_size),
                                      vertical(style.bottom, height_definite, height_basis, font_size));
  // The fields run clockwise from the top, while the pairs above are start and end of one axis.
  return RelativeOffsets{top, right, bottom, left};
}

}  // namespace morva::web
