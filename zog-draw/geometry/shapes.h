// Anti-aliased shape geometry: rounded rectangles, ellipses and strokes get smooth edges from a fringe of triangles
// whose outer vertices are transparent, so colour interpolation fades the edge over about one device pixel
// (feather f = half a device pixel in the painter's units). Points are local and mapped through the transform.
#pragma once

#include <array>
#include <vector>

#include "zog-draw/display_list/draw_cmd.h"
#include "zog-draw/geometry/geometry_list.h"

namespace zog::draw {

inline constexpr std::size_t kOutlinePoints = 68;  // 17 per corner

[[nodiscard]] RoundedRect normalize_rounded_rect(const RoundedRect& r);
[[nodiscard]] RoundedRect grow_rounded_rect(const RoundedRect& r, float d);
// Returned unchanged (not normalised) when d <= 0.
[[nodiscard]] RoundedRect shrink_rounded_rect(const RoundedRect& r, float d);
// Counter-clockwise on screen, starting on the top edge next to the top-left corner.
[[nodiscard]] std::vector<Vec2> rounded_rect_outline(const RoundedRect& r);

void rect_quad(GeometryList& list, const PaintRect& rect, const PaintColor& color, float z, const Transform2D& t);
// A stroke drawn inside the rectangle; thin frames (up to 1.5) fade their outer edge.
void rect_frame(GeometryList& list, const PaintRect& rect, float width, const PaintColor& color, float z,
                const Transform2D& t);
void fill_rounded_rect_feathered(GeometryList& list, const RoundedRect& rrect, const PaintColor& color, float z,
                                 const Transform2D& t, float feather);
// Joins two outlines of equal length with a band of triangles.
void ring_strip(GeometryList& list, const std::vector<Vec2>& inner, const std::vector<Vec2>& outer,
                const PaintColor& inner_color, const PaintColor& outer_color, float z, const Transform2D& t);
void stroke_rounded_rect_feathered(GeometryList& list, const RoundedRect& rrect, float width, const PaintColor& color,
                                   float z, const Transform2D& t, float feather);
void fill_ellipse_feathered(GeometryList& list, Vec2 center, Vec2 radii, const PaintColor& color, float z,
                            const Transform2D& t, float feather);
// Lines and cubic corners, non-zero fill rule.
[[nodiscard]] PaintPath rounded_rect_to_path(const RoundedRect& r);

}  // namespace zog::draw
