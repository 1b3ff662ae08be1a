/*
 * Computes and emits the basic shapes of borders without knowing about CSS styles. Square borders
 * are filled as axis-aligned strips, while a rounded ring is one stroke along the centre line of
 * its band. The polyline helpers serve curved patterns: arc_points and push_point_unless_repeated
 * build a path, fit_pattern_gap spaces the pattern, and miter_offset gives the path its thickness.
 * The functions keep no state between calls.
 */
#include "morva-scene/paint/border_geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace morva::scene {

using zog::draw::PaintColor;
using zog::draw::PaintRect;
using zog::draw::SolidBrush;
using zog::draw::Vec2;

float round_half_away(float v) { return std::round(v); }

void paint_border_side(zog::draw::Painter& painter, float width, bool visible, PaintColor color,
                       const PaintRect& rect, std::int32_t z) {
  if (!(width > 0.0f) || !visible) return;
  painter.fill_rect_clipped(rect, SolidBrush{color}, z);
}

PaintRect inset_rect(const PaintRect& rect, float d) {
  return {rect.x + d, rect.y + d, std::max(rect.width - 2 * d, 0.0f), std::max(rect.height - 2 * d, 0.0f)};
}

void stroke_rounded_ring(zog::draw::Painter& painter, const PaintRect& box, float width, PaintColor color,
                         const Radii& radii, std::int32_t z) {
  if (!(width > 0.0f)) return;
  const float half = width / 2;
  const PaintRect path = inset_rect(box, half);
  if (!(path.width > 0.0f) || !(path.height > 0.0f)) return;
  Radii inner{};
  // A centre line half the width inside the edge has radii smaller by that half: width 4 turns a
  // radius of 10 into 8.
  for (std::size_t i = 0; i < 4; ++i) inner[i] = std::max(radii[i] - half, 0.0f);
  painter.stroke_rounded_rect_clipped(zog::draw::RoundedRect{path, inner}, width, SolidBrush{color}, z);
}

void fill_square_ring(zog::draw::Painter& painter, const PaintRect& box, float width, PaintColor color,
                      std::int32_t z) {
  const SolidBrush brush{color};
  painter.fill_rect_clipped({box.x, box.y, box.width, width}, brush, z);
  painter.fill_rect_clipped({box.x, box.y + box.height - width, box.width, width}, brush, z);
  // The side bands start below the top one and end above the bottom one, so a translucent colour
  // is not laid twice at the corners.
  painter.fill_rect_clipped({box.x, box.y + width, width, box.height - 2 * width}, brush, z);
  painter.fill_rect_clipped({box.x + box.width - width, box.y + width, width, box.height - 2 * width}, brush, z);
}

void paint_square_pattern_border(zog::draw::Painter& painter, const PaintRect& box, float width, PaintColor color,
                                 std::int32_t z, bool dotted) {
  if (!(width > 0.0f)) return;
  // Width 2 gives dashes of 6 with gaps of 4, or dots of 2 with gaps of 3. The pattern is not
  // fitted to the edge: a 24 px edge has dashes at 0, 10 and 20, the last cut to 4.
  const float segment = dotted ? std::max(width, 1.0f) : std::max(3 * width, 4.0f);
  const float period = segment + (dotted ? std::max(1.5f * width, 2.0f) : std::max(2 * width, 3.0f));
  const SolidBrush brush{color};
  const float right = box.x + box.width;
  const float bottom = box.y + box.height;
  for (float x = box.x; x < right; x += period) {
    const float length = std::min(segment, right - x);
    painter.fill_rect_clipped({x, box.y, length, width}, brush, z);
    painter.fill_rect_clipped({x, bottom - width, length, width}, brush, z);
  }
  for (float y = box.y; y < bottom; y += period) {
    const float length = std::min(segment, bottom - y);
    painter.fill_rect_clipped({box.x, y, width, length}, brush, z);
    painter.fill_rect_clipped({right - width, y, width, length}, brush, z);
  }
}

std::vector<Vec2> arc_points(Vec2 center, float rx, float ry, float a0, float a1, int n) {
  std::vector<Vec2> points;
  if (n < 0) return points;
  points.reserve(static_cast<std::size_t>(n) + 1);
  for (int i = 0; i <= n; ++i) {
    const float angle = n == 0 ? a0 : a0 + (a1 - a0) * static_cast<float>(i) / static_cast<float>(n);
    points.push_back({std::cos(angle) * rx + center.x, std::sin(angle) * ry + center.y});
  }
  return points;
}

bool points_coincide(Vec2 a, Vec2 b) { return path_length_segment(a, b) < 1e-4f; }

void push_point_unless_repeated(std::vector<Vec2>& polyline, Vec2 point) {
  if (!polyline.empty() && points_coincide(polyline.back(), point)) return;
  polyline.push_back(point);
}

float fit_pattern_gap(float length, float dash, float preferred) {
  // k + 1 dashes leave the gap g1 and k dashes leave g2; the one closer to preferred wins. Length
  // 107, dash 6 and preferred 4 give k = 10, g1 = 41 / 11 = 3.73 and g2 = 47 / 10 = 4.7, so g1 is
  // returned. With k = 0 there is no g2, and preferred stands in if g1 is not positive.
  const float k = std::floor(length / (dash + preferred));
  const float g1 = (length - dash * (k + 1)) / (k + 1);
  const float g2 = k > 0 ? (length - dash * k) / k : std::numeric_limits<float>::infinity();
  if (g1 > 0 && std::fabs(g1 - preferred) <= std::fabs(g2 - preferred)) return g1;
  return std::isfinite(g2) ? g2 : preferred;
}

float path_length_segment(Vec2 a, Vec2 b) { return std::hypot(b.x - a.x, b.y - a.y); }

Vec2 lerp_point(Vec2 a, Vec2 b, float t) { return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}; }

Vec2 segment_normal(Vec2 a, Vec2 b) {
  const float length = path_length_segment(a, b);
  if (!(length > 0.0f)) return {0, 0};
  return {-(b.y - a.y) / length, (b.x - a.x) / length};
}

Vec2 miter_offset(std::span<const Vec2> points, std::size_t index, float half_width) {
  const std::size_t n = points.size();
  if (n < 2 || index >= n) return {0, 0};
  // An end vertex uses its one segment for both normals, so its offset is square to the line.
  const Vec2 p = index == 0 ? segment_normal(points[0], points[1]) : segment_normal(points[index - 1], points[index]);
  const Vec2 q =
      index + 1 == n ? segment_normal(points[n - 2], points[n - 1]) : segment_normal(points[index], points[index + 1]);
  const Vec2 sum{p.x + q.x, p.y + q.y};
  const float length = std::hypot(sum.x, sum.y);
  // A turn back on itself has no mitre; the segment's own normal keeps the band's width.
  if (length < 1e-6f) return {p.x * half_width, p.y * half_width};
  const Vec2 u{sum.x / length, sum.y / length};
  const float dot = p.x * u.x + p.y * u.y;
  // Reached when the first normal is zero because two points coincide; the other normal is then
  // used alone.
  if (std::fabs(dot) < 1e-6f) return {u.x * half_width, u.y * half_width};
  // Lengthens the bisector so the band keeps its width along both segments: right then down at
  // half width 2 has normals (0, 1) and (-1, 0), and an offset of (-2, 2).
  const float k = 1.0f / dot;
  return {u.x * k * half_width, u.y * k * half_width};
}

}  // namespace morva::scene
