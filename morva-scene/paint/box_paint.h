// A box's border, outline and box shadows.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "morva-css/values/border.h"
#include "morva-css/values/color.h"
#include "morva-css/values/length.h"
#include "morva-css/values/sides.h"
#include "morva-css/values/transform.h"
#include "morva-scene/paint/border_geometry.h"
#include "zog-draw/display_list/draw_cmd.h"
#include "zog-draw/painter/painter.h"

namespace morva::scene {

using CornerLengths = css::Corners<css::LengthPercentage>;

// The four sides of a border box, each in its own style, with rounded or square corners.
void paint_border(zog::draw::Painter& painter, const css::Sides<css::Border>& sides, const CornerLengths& radii,
                  const zog::draw::PaintRect& rect, std::int32_t z);

// An outline `offset` outside the border box.
void paint_outline(zog::draw::Painter& painter, float width, css::BorderStyle style, const css::Color& color,
                   float offset, const CornerLengths& radii, const zog::draw::PaintRect& rect, std::int32_t z);

// Outer shadows below the box, outside its border box, and inset shadows inside its padding box (`padding`, the
// border box when none is given), the first of the list on top.
void paint_box_shadows(zog::draw::Painter& painter, std::span<const css::BoxShadow> shadows,
                       const CornerLengths& radii, const zog::draw::PaintRect& rect, std::int32_t z,
                       const std::optional<zog::draw::PaintRect>& padding = std::nullopt);

// The same three with colours already converted and radii already resolved; the entry points above resolve
// and convert, then call these.

// One side as drawn: its width, style and painter colour.
struct PaintedBorderSide {
  float width = 0.0f;
  css::BorderStyle style = css::BorderStyle::None;
  zog::draw::PaintColor color;
};
using PaintedBorder = css::Sides<PaintedBorderSide>;

struct PaintedBoxShadow {
  float offset_x = 0.0f;
  float offset_y = 0.0f;
  float blur = 0.0f;
  float spread = 0.0f;
  zog::draw::PaintColor color;
  bool inset = false;
};

void paint_border_resolved(zog::draw::Painter& painter, const PaintedBorder& sides, const Radii& radii,
                           const zog::draw::PaintRect& rect, std::int32_t z);

// `box_radii` are resolved against the border box, `outline_radii` against the outline's own rectangle.
void paint_outline_resolved(zog::draw::Painter& painter, float width, css::BorderStyle style,
                            zog::draw::PaintColor color, float offset, const Radii& box_radii,
                            const Radii& outline_radii, const zog::draw::PaintRect& rect, std::int32_t z);

// `inset_box` is where inset shadows lie (the padding box with its inner radii); the border box when none.
void paint_box_shadows_resolved(zog::draw::Painter& painter, std::span<const PaintedBoxShadow> shadows,
                                const Radii& radii, const zog::draw::PaintRect& rect, std::int32_t z,
                                const std::optional<zog::draw::RoundedRect>& inset_box = std::nullopt);

}  // namespace morva::scene
