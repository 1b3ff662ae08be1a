/*
 * Turns style values and stacking orders into the plain numbers the painter takes. Corner radii go
 * through the most steps: each is resolved against the box, cleaned of undefined values, then all
 * four are scaled together so that neighbours fit along their shared side.
 */
#include "morva-scene/paint/painter_helpers.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "zog-draw/display_list/draw_cmd.h"

namespace morva::scene {

std::int32_t saturating_z(std::int32_t z, std::int64_t offset) {
  // The sum is made in 64 bits and clamped before narrowing, so 2147483646 + 4 gives 2147483647
  // instead of wrapping to a negative order.
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(std::int64_t{z} + offset,
                                                            std::numeric_limits<std::int32_t>::min(),
                                                            std::numeric_limits<std::int32_t>::max()));
}

namespace {

constexpr float kMaxRadius = std::numeric_limits<float>::max();

// A radius as the overlap rule may use it: negative and undefined values are 0, +inf the largest float.
float clean_radius(float r) {
  if (std::isnan(r) || r == -std::numeric_limits<float>::infinity()) return 0.0f;
  if (r == std::numeric_limits<float>::infinity()) return kMaxRadius;
  return std::max(r, 0.0f);
}

}  // namespace

zog::draw::PaintColor rgba8_to_paint_color(const css::Color& color) {
  // Red goes in the lowest byte and alpha in the highest, so opaque red packs to 0xFF0000FF. Each
  // channel is widened before its shift to keep the arithmetic unsigned.
  const std::uint32_t packed = std::uint32_t{color.r} | (std::uint32_t{color.g} << 8) |
                               (std::uint32_t{color.b} << 16) | (std::uint32_t{color.a} << 24);
  return zog::draw::srgba8_to_linear_premul(packed);
}

float resolve_length_percentage(const css::LengthPercentage& value, float basis) {
  switch (value.kind) {
    case css::LengthPercentage::Kind::Length:
      // Lengths in units other than px are not converted here and count as 0.
      return value.length.unit == css::LengthUnit::Px ? value.length.value : 0.0f;
    case css::LengthPercentage::Kind::Percentage: return basis * value.percentage / 100.0f;
    // With a basis of 200, 50% plus 10 px gives 110.
    case css::LengthPercentage::Kind::Calc: return basis * value.percentage / 100.0f + value.length_px;
  }
  return 0.0f;
}

float resolve_corner_radius(const css::LengthPercentage& value, float width, float height) {
  // Percentages refer to the shorter side, so one percentage gives the same radius on both axes. A
  // NaN height leaves the width as the basis.
  const float basis = std::isnan(height) ? width : std::min(width, height);
  return resolve_length_percentage(value, basis);
}

std::array<float, 4> resolve_border_radii(const css::Corners<css::LengthPercentage>& corners, float width,
                                          float height) {
  if (!(width > 0.0f) || !std::isfinite(width) || !(height > 0.0f) || !std::isfinite(height)) return {};
  std::array<float, 4> radii{clean_radius(resolve_corner_radius(corners.top_left, width, height)),
                             clean_radius(resolve_corner_radius(corners.top_right, width, height)),
                             clean_radius(resolve_corner_radius(corners.bottom_right, width, height)),
                             clean_radius(resolve_corner_radius(corners.bottom_left, width, height))};
  // CSS Backgrounds 3, "Overlapping curves": one factor shrinks all four radii until no side is over-full.
  const auto [tl, tr, br, bl] = radii;
  // Pairs each side with the two radii that share it, in the order top, right, bottom, left.
  // Doubles hold the sum of two radii at the largest float, which would overflow to infinity as a
  // float.
  const std::array<std::pair<double, double>, 4> sides{{{width, double{tl} + tr},
                                                        {height, double{tr} + br},
                                                        {width, double{br} + bl},
                                                        {height, double{tl} + bl}}};
  double factor = 1.0;
  for (const auto& [length, sum] : sides) {
    if (!(length < sum) || !(sum > 0.0)) continue;
    // In a 100 × 40 box with four radii of 30, top and bottom fit (60 of 100) and are skipped,
    // while left and right give 40 / 60, so every radius becomes 20.
    const double quotient = length / sum;
    if (!std::isnan(quotient)) factor = std::min(factor, quotient);
  }
  for (float& r : radii) r = static_cast<float>(std::clamp(double{r} * factor, 0.0, double{kMaxRadius}));
  return radii;
}

}  // namespace morva::scene
