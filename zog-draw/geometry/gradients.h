// Gradient brushes drawn as meshes whose vertices carry colours computed on the CPU: bands for linear gradients,
// subdivided grids for radial and conic gradients, a fan for conic rectangles and rings for radial ellipses.
// Colours interpolate in sRGB-encoded space, as CSS gradients do, with the GPU interpolating between vertices.
#pragma once

#include <vector>

#include "zog-draw/display_list/draw_cmd.h"
#include "zog-draw/geometry/geometry_list.h"

namespace zog::draw {

// Sorted stably by offset, padded with copies of the end stops at 0 and 1, offsets clamped to 0..1.
[[nodiscard]] std::vector<BrushStop> prepare_stops(std::vector<BrushStop> stops);
// Each colour channel interpolated in sRGB-encoded space; alpha linearly.
[[nodiscard]] PaintColor interpolate_stop_color(const PaintColor& a, const PaintColor& b, float u);
[[nodiscard]] PaintColor sample_gradient(const std::vector<BrushStop>& stops, float t);

// The sRGB transfer functions on one channel, clamped to 0..1.
[[nodiscard]] float srgb_encode(float linear);
[[nodiscard]] float srgb_decode(float encoded);

void linear_gradient_polygon(GeometryList& list, const std::vector<Vec2>& polygon, Vec2 start, Vec2 end,
                             const std::vector<BrushStop>& stops, float z, const Transform2D& t);
void radial_gradient_grid(GeometryList& list, const RoundedRect& rrect, Vec2 center, float radius,
                          const std::vector<BrushStop>& stops, float z, const Transform2D& t);
void conic_gradient_grid(GeometryList& list, const RoundedRect& rrect, Vec2 center, float start_angle,
                         const std::vector<BrushStop>& stops, float z, const Transform2D& t);
// A fan around the centre, cut to the rectangle (the cut keeps the colours the uncut fan has there).
void conic_gradient_fan(GeometryList& list, const PaintRect& rect, Vec2 center, float start_angle,
                        const std::vector<BrushStop>& stops, float z, const Transform2D& t);
// Concentric rings of an ellipse's own centre and radii, one per stop, with a transparent fringe.
void radial_ellipse_rings(GeometryList& list, Vec2 center, Vec2 radii, const std::vector<BrushStop>& stops, float z,
                          const Transform2D& t, float feather);

}  // namespace zog::draw
