// The geometric pieces borders are drawn from: filled bands, an inset rounded ring, dashes and dots along
// straight edges, polylines along elliptic corner arcs, the fitting of a dash gap to a path length and the
// mitred offset of a polyline by half the border width.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "zog-draw/display_list/draw_cmd.h"
#include "zog-draw/painter/painter.h"

namespace morva::scene {

using Radii = std::array<float, 4>;  // top-left, top-right, bottom-right, bottom-left


// Halves away from zero.
[[nodiscard]] float round_half_away(float v);

// Fills `rect` when `width` > 0 and the side is visible.
void paint_border_side(zog::draw::Painter& painter, float width, bool visible, zog::draw::PaintColor color,
                       const zog::draw::PaintRect& rect, std::int32_t z);

// (x + d, y + d, max(width − 2d, 0), max(height − 2d, 0)).
[[nodiscard]] zog::draw::PaintRect inset_rect(const zog::draw::PaintRect& rect, float d);

// The band from the box's edge inward by `width`, stroked along the box inset by half the width; nothing when
// the width is not positive or that inset box is empty.
void stroke_rounded_ring(zog::draw::Painter& painter, const zog::draw::PaintRect& box, float width,
                         zog::draw::PaintColor color, const Radii& radii, std::int32_t z);

// Four filled bands of thickness `width` inside the box: top and bottom across, left and right between them.
void fill_square_ring(zog::draw::Painter& painter, const zog::draw::PaintRect& box, float width,
                      zog::draw::PaintColor color, std::int32_t z);

// Dashes or dots along the four straight edges of a square box.
void paint_square_pattern_border(zog::draw::Painter& painter, const zog::draw::PaintRect& box, float width,
                                 zog::draw::PaintColor color, std::int32_t z, bool dotted);

// n + 1 points on the elliptic arc from angle a0 to a1 (radians, y pointing down).
[[nodiscard]] std::vector<zog::draw::Vec2> arc_points(zog::draw::Vec2 center, float rx, float ry, float a0, float a1,
                                                      int n);

// Closer than 1e-4.
[[nodiscard]] bool points_coincide(zog::draw::Vec2 a, zog::draw::Vec2 b);

void push_point_unless_repeated(std::vector<zog::draw::Vec2>& polyline, zog::draw::Vec2 point);

// The gap that makes a whole number of dashes of length `dash` and gaps fill `length`, nearest `preferred`.
[[nodiscard]] float fit_pattern_gap(float length, float dash, float preferred);

[[nodiscard]] float path_length_segment(zog::draw::Vec2 a, zog::draw::Vec2 b);
[[nodiscard]] zog::draw::Vec2 lerp_point(zog::draw::Vec2 a, zog::draw::Vec2 b, float t);
[[nodiscard]] zog::draw::Vec2 segment_normal(zog::draw::Vec2 a, zog::draw::Vec2 b);

// The vector that moves vertex `index` of an open polyline (two points or more) outwards by `half_width` with
// a mitre join.
[[nodiscard]] zog::draw::Vec2 miter_offset(std::span<const zog::draw::Vec2> points, std::size_t index,
                                           float half_width);

}  // namespace morva::scene
