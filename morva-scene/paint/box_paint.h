// A box's border, outline and box shadows.
#pragma once

#include <cstdint>
#include <span>

#include "morva-css/values/border.h"
#include "morva-css/values/color.h"
#include "morva-css/values/length.h"
#include "morva-css/values/sides.h"
#include "morva-css/values/transform.h"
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

// Outer shadows below the box and inset shadows inside its padding edge, in list order.
void paint_box_shadows(zog::draw::Painter& painter, std::span<const css::BoxShadow> shadows,
                       const CornerLengths& radii, const zog::draw::PaintRect& rect, std::int32_t z);

}  // namespace morva::scene
