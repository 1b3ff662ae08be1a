// Paint sampling of the canvas rasteriser: the straight colour of a solid colour, gradient, image or pattern at a
// device point.
#pragma once

#include <cstdint>
#include <unordered_map>

#include "zog-draw/canvas2d/records.h"
#include "zog-draw/geometry/canvas_bitmap.h"

namespace zog::draw::canvas2d {

// The images a draw may read, by the id of its image or pattern paint.
using CanvasImages = std::unordered_map<std::uint64_t, CanvasImage>;

// Straight RGBA at device point (x, y); transparent where the paint cannot be sampled.
[[nodiscard]] Colour sample_canvas_paint(const Paint& paint, double x, double y, const CanvasImages& images);

// The colour of a gradient's stops at t.
[[nodiscard]] Colour gradient_colour(const std::vector<GradientStop>& stops, double t);

// Whether the paint's colour is the same along a row: solid, or a linear gradient running straight down.
[[nodiscard]] bool row_constant(const Paint& paint);

}  // namespace zog::draw::canvas2d
