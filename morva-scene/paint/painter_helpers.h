// Small conversions every web painter shares: colours into the drawing library's linear premultiplied form and
// the used radii of a box's corners.
#pragma once

#include <array>
#include <cstdint>

#include "morva-css/values/border.h"
#include "morva-css/values/color.h"
#include "morva-css/values/length.h"
#include "zog-draw/display_list/draw_cmd.h"
#include "zog-draw/paint_color.h"

namespace morva::scene {

// How an icon is painted: optional fill colour, stroke colour and stroke width (`Painter::draw_svg_icon`).
using SvgIconStyle = zog::draw::SvgStyle;

// An order value moved by `offset`, held at the 32-bit limits instead of wrapping.
[[nodiscard]] std::int32_t saturating_z(std::int32_t z, std::int64_t offset);

// A premultiplied colour faded by `opacity` (every channel scaled).
[[nodiscard]] inline zog::draw::PaintColor with_opacity(const zog::draw::PaintColor& c, float opacity) {
  return {c.r * opacity, c.g * opacity, c.b * opacity, c.a * opacity};
}

// An 8-bit sRGB colour with straight alpha as the painter's linear premultiplied colour.
[[nodiscard]] zog::draw::PaintColor rgba8_to_paint_color(const css::Color& color);

// Pixels give their value, a percentage its share of `basis`, a calc value both; any other unit gives 0.
[[nodiscard]] float resolve_length_percentage(const css::LengthPercentage& value, float basis);

// One corner's radius against the smaller side of the box (the width alone when the height is not a number).
[[nodiscard]] float resolve_corner_radius(const css::LengthPercentage& value, float width, float height);

// The used radii of the four corners (top-left, top-right, bottom-right, bottom-left), scaled down together
// so that adjacent radii never add up to more than the side between them.
[[nodiscard]] std::array<float, 4> resolve_border_radii(const css::Corners<css::LengthPercentage>& corners,
                                                        float width, float height);

}  // namespace morva::scene
