// Background image and gradient layers: the size and placement of the tiles, the gradient brushes that fill
// them (also used for text clipped to its background) and the intrinsic size of the images they draw.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "morva-css/values/background.h"
#include "morva-css/values/keywords.h"
#include "zog-draw/display_list/draw_cmd.h"

namespace morva::scene {

enum class GradientKind : std::uint8_t { Linear, Radial, Conic };

// A gradient as it is painted: stops with offsets from 0 to 1 in increasing order, the angle in degrees
// (linear and conic) and the centre as fractions of the tile (radial and conic). A gradient with stops placed
// in px keeps the style's stops too: their offsets depend on the length of the gradient line over each tile.
struct GradientSpec {
  GradientKind kind = GradientKind::Linear;
  std::vector<zog::draw::BrushStop> stops;
  float angle = 180.0f;
  float center_x = 0.5f;
  float center_y = 0.5f;
  std::vector<css::GradientStop> length_stops;
};

// How a gradient image is painted; none for a URL or no image.
[[nodiscard]] std::optional<GradientSpec> gradient_spec_for(const css::BackgroundImage& image);

// The brush that paints the gradient over `rect`: a linear gradient along its angle through the rectangle's
// centre, long enough to reach its corners; a radial one from its centre to half its larger side; a conic one
// around its centre. Stops in px are placed along that line (the radius of a radial one).
[[nodiscard]] std::optional<zog::draw::Brush> gradient_brush_for_rect(const GradientSpec& spec,
                                                                       const zog::draw::PaintRect& rect);

// The top-left corners of the tiles that cover `area`, row by row, starting from `tile` moved back to or
// before the area's start edge in each repeating direction.
[[nodiscard]] std::vector<zog::draw::Vec2> tile_origins(const zog::draw::PaintRect& tile,
                                                        const zog::draw::PaintRect& area,
                                                        css::BackgroundRepeat repeat);

// The colour at `position` (taken modulo 1) along stops in increasing order.
[[nodiscard]] zog::draw::PaintColor gradient_color_at(const std::vector<zog::draw::BrushStop>& stops,
                                                      float position);

// The size of the image file under `key`: a raster image's dimensions, else the SVG size its markup gives.
// Only files that image source resolution handed out are read; none for anything else.
[[nodiscard]] std::optional<zog::draw::Vec2> image_intrinsic_size(std::string_view key);

}  // namespace morva::scene
