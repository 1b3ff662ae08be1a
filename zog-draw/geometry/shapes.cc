/*
 * Builds triangle meshes for rectangles, frames, rounded rectangles and ellipses, and turns a
 * rounded rectangle into a path. Feathered shapes are made by growing and shrinking the shape by
 * the feather, sampling both results with rounded_rect_outline and joining them with ring_into,
 * full colour on one side and transparent on the other. This works because outlines have the same
 * number of points in the same order, so point i of one faces point i of the other. Drawing
 * functions that take a GeometryList put their vertices and triangles between begin_shape and
 * end_shape.
 */
#include "zog-draw/geometry/shapes.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace zog::draw {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// Scales all four channels to zero, not just alpha, so a fringe fades colour and coverage
// together.
PaintColor transparent(const PaintColor& c) { return {c.r * 0, c.g * 0, c.b * 0, c.a * 0}; }

// Appends both outlines to the mesh and joins them with two triangles per step, wrapping from the
// last point to the first. With 10 vertices already in the mesh and n = 4, c is 10 and d is 14;
// the last step (i = 3, j = 0) gives triangles 13, 10, 14 and 13, 14, 17. Outlines of unequal
// length or under three points add nothing.
void ring_into(Mesh& m, const std::vector<Vec2>& inner, const std::vector<Vec2>& outer, const PaintColor& ci,
               const PaintColor& co, float z, const Transform2D& t) {
  const std::size_t n = inner.size();
  if (n != outer.size() || n < 3) return;
  const std::uint32_t c = m.size();
  for (const Vec2 p : inner) m.vertex(t, p, ci, z);
  const std::uint32_t d = m.size();
  for (const Vec2 p : outer) m.vertex(t, p, co, z);
  for (std::uint32_t i = 0; i < n; ++i) {
    const auto j = static_cast<std::uint32_t>((i + 1) % n);
    m.triangle(c + i, c + j, d + j);
    m.triangle(c + i, d + j, d + i);
  }
}

// Draws a solid fan from the centre to the outline pulled in by f, then a ring that fades to
// transparent at the outline pushed out by f. A shape 100 wide with f = 0.5 is solid over 99 and
// gone at 101, so the true edge lies in the middle of the fade. An empty shape adds no vertices.
void fill_feathered_into(Mesh& m, const RoundedRect& rrect, const PaintColor& color, float z, const Transform2D& t,
                         float feather) {
  const RoundedRect shape = normalize_rounded_rect(rrect);
  if (!(shape.rect.width > 0) || !(shape.rect.height > 0)) return;
  const float f = std::max(feather, 0.0f);
  const auto inner = rounded_rect_outline(shrink_rounded_rect(shape, f));
  const auto outer = rounded_rect_outline(grow_rounded_rect(shape, f));
  const std::uint32_t center = m.vertex(
      t, {shape.rect.x + shape.rect.width / 2, shape.rect.y + shape.rect.height / 2}, color, z);
  const std::uint32_t h = m.size();
  for (const Vec2 p : inner) m.vertex(t, p, color, z);
  const auto n = static_cast<std::uint32_t>(inner.size());
  for (std::uint32_t i = 0; i < n; ++i) m.triangle(center, h + i, h + (i + 1) % n);
  ring_into(m, inner, outer, color, transparent(color), z, t);
}

}  // namespace

RoundedRect normalize_rounded_rect(const RoundedRect& r) {
  RoundedRect out = r;
  // Written as a negated comparison so that NaN, which fails every comparison, becomes 0 along
  // with negative sizes.
  if (!(out.rect.width >= 0)) out.rect.width = 0;
  if (!(out.rect.height >= 0)) out.rect.height = 0;
  // No radius may exceed half the shorter side, or neighbouring arcs would overlap: a 10 by 40
  // rectangle with radius 8 gets 5.
  const float m = std::min(out.rect.width, out.rect.height) / 2;
  for (float& radius : out.radii) radius = std::min(std::max(radius, 0.0f), m);
  return out;
}

// Radii grow with the sides, so each arc keeps its centre and the new edge runs at distance d from
// the old one. A square corner therefore turns round: radius 0 grown by 0.5 becomes 0.5.
RoundedRect grow_rounded_rect(const RoundedRect& r, float d) {
  RoundedRect out{{r.rect.x - d, r.rect.y - d, r.rect.width + 2 * d, r.rect.height + 2 * d}, r.radii};
  for (float& radius : out.radii) radius += d;
  return normalize_rounded_rect(out);
}

RoundedRect shrink_rounded_rect(const RoundedRect& r, float d) {
  if (d <= 0) return r;
  // Sizes and radii stop at 0, so shrinking by more than half a side gives an empty rectangle that
  // callers can test for, not a negative one.
  RoundedRect out{{r.rect.x + d, r.rect.y + d, std::max(r.rect.width - 2 * d, 0.0f),
                   std::max(r.rect.height - 2 * d, 0.0f)},
                  r.radii};
  for (float& radius : out.radii) radius = std::max(radius - d, 0.0f);
  return normalize_rounded_rect(out);
}

// Samples each corner at 17 evenly spaced angles; the straight edges are simply the gaps between
// one corner's last point and the next one's first. Screen y points down, hence the minus before
// the sine: at the origin with a top-left radius of 10, the first point is (10, 0) and the 17th is
// (0, 10).
std::vector<Vec2> rounded_rect_outline(const RoundedRect& r) {
  const float x = r.rect.x, y = r.rect.y, w = r.rect.width, h = r.rect.height;
  struct Corner {
    float radius;
    float cx, cy;  // the arc's centre
    float theta0, theta1;
    Vec2 point;
  };
  // Radii are stored clockwise from the top left, while the table below walks the corners the
  // other way round, so the two orders must not be mixed up.
  const float tl = r.radii[0], tr = r.radii[1], br = r.radii[2], bl = r.radii[3];
  const std::array<Corner, 4> corners{{
      {tl, x + tl, y + tl, kPi / 2, kPi, {x, y}},
      {bl, x + bl, y + h - bl, kPi, 3 * kPi / 2, {x, y + h}},
      {br, x + w - br, y + h - br, 3 * kPi / 2, 2 * kPi, {x + w, y + h}},
      {tr, x + w - tr, y + tr, 0, kPi / 2, {x + w, y}},
  }};
  std::vector<Vec2> points;
  points.reserve(kOutlinePoints);
  for (const Corner& c : corners) {
    for (int k = 0; k <= 16; ++k) {
      // A square corner repeats its point 17 times instead of adding it once. This keeps the count
      // at 68, which ring_into needs to pair a square outline with a rounded one.
      if (c.radius <= 1e-4f) {
        points.push_back(c.point);
        continue;
      }
      const float theta = c.theta0 + (c.theta1 - c.theta0) * static_cast<float>(k) / 16;
      points.push_back({c.cx + c.radius * std::cos(theta), c.cy - c.radius * std::sin(theta)});
    }
  }
  return points;
}

void rect_quad(GeometryList& list, const PaintRect& r, const PaintColor& color, float z, const Transform2D& t) {
  Mesh& m = list.begin_shape();
  m.vertex(t, {r.x, r.y}, color, z);
  m.vertex(t, {r.x + r.width, r.y}, color, z);
  m.vertex(t, {r.x + r.width, r.y + r.height}, color, z);
  m.vertex(t, {r.x, r.y + r.height}, color, z);
  // These fixed indices rely on begin_shape handing out a mesh whose numbering starts with this
  // shape.
  m.triangle(0, 1, 2);
  m.triangle(0, 2, 3);
  list.end_shape();
}

void rect_frame(GeometryList& list, const PaintRect& r, float width, const PaintColor& color, float z,
                const Transform2D& t) {
  const float w = std::max(width, 0.0f);
  if (w <= 1e-4f) return;
  const PaintColor outer = w <= 1.5f ? transparent(color) : color;
  // Keeps the inner edge from crossing over when the frame is wider than half the rectangle: at x
  // = 0, width 10 and w = 6, right is 6, not 4, so the hole closes to nothing.
  const float right = std::max(r.x + r.width - w, r.x + w);
  const float bottom = std::max(r.y + r.height - w, r.y + w);
  Mesh& m = list.begin_shape();
  m.vertex(t, {r.x, r.y}, outer, z);
  m.vertex(t, {r.x + r.width, r.y}, outer, z);
  m.vertex(t, {r.x + r.width, r.y + r.height}, outer, z);
  m.vertex(t, {r.x, r.y + r.height}, outer, z);
  m.vertex(t, {r.x + w, r.y + w}, color, z);
  m.vertex(t, {right, r.y + w}, color, z);
  m.vertex(t, {right, bottom}, color, z);
  m.vertex(t, {r.x + w, bottom}, color, z);
  // Vertices 0 to 3 are the outer corners and 4 to 7 the inner ones, both clockwise from the top
  // left; each side takes two triangles.
  for (const auto& [a, b, c] : std::array<std::array<std::uint32_t, 3>, 8>{
           {{0, 1, 5}, {0, 5, 4}, {1, 2, 6}, {1, 6, 5}, {2, 3, 7}, {2, 7, 6}, {3, 0, 4}, {3, 4, 7}}}) {
    m.triangle(a, b, c);
  }
  list.end_shape();
}

void ring_strip(GeometryList& list, const std::vector<Vec2>& inner, const std::vector<Vec2>& outer,
                const PaintColor& inner_color, const PaintColor& outer_color, float z, const Transform2D& t) {
  ring_into(list.begin_shape(), inner, outer, inner_color, outer_color, z, t);
  list.end_shape();
}

void fill_rounded_rect_feathered(GeometryList& list, const RoundedRect& rrect, const PaintColor& color, float z,
                                 const Transform2D& t, float feather) {
  fill_feathered_into(list.begin_shape(), rrect, color, z, t, feather);
  list.end_shape();
}

// The stroke is centred on the shape's edge, half its width to either side. It is built from up to
// three rings: a solid band, a fade outwards and a fade into the hole.
void stroke_rounded_rect_feathered(GeometryList& list, const RoundedRect& rrect, float width, const PaintColor& color,
                                   float z, const Transform2D& t, float feather) {
  const float w = std::max(width, 0.0f);
  if (w <= 1e-4f) return;
  const RoundedRect shape = normalize_rounded_rect(rrect);
  if (!(shape.rect.width > 0) || !(shape.rect.height > 0)) return;
  const float f = std::max(feather, 0.0f);
  const float h = w / 2;
  const RoundedRect outer_edge = grow_rounded_rect(shape, h);
  // Shrinking by the full width, from an edge already pushed out by half of it, lands half a width
  // inside the shape: a 10 wide shape with w = 4 gives 14 outside and 6 inside.
  const RoundedRect inner_edge = shrink_rounded_rect(outer_edge, w);
  Mesh& m = list.begin_shape();
  if (!(inner_edge.rect.width > 0) || !(inner_edge.rect.height > 0)) {
    // The stroke covers the whole shape.
    fill_feathered_into(m, outer_edge, color, z, t, f);
    list.end_shape();
    return;
  }
  // Limits the inset to half the stroke, so the band's two sides meet at the centre line at worst.
  // With w = 4 and f = 0.5 the solid band is 3 wide; with w = 0.6 it has no width and only the
  // fades remain.
  const float k = std::min(f, h);
  const auto a = rounded_rect_outline(shrink_rounded_rect(outer_edge, k));
  const auto b = rounded_rect_outline(grow_rounded_rect(inner_edge, k));
  if (a.size() < 3 || a.size() != b.size()) return;
  const auto c = rounded_rect_outline(grow_rounded_rect(outer_edge, f));
  const auto d = rounded_rect_outline(shrink_rounded_rect(inner_edge, f));
  const PaintColor clear = transparent(color);
  ring_into(m, a, b, color, color, z, t);
  ring_into(m, a, c, color, clear, z, t);
  // The fade into the hole needs room for f on both sides; with f = 0.5 the hole must be more than
  // 1 wide and high.
  if (d.size() == a.size() && inner_edge.rect.width > 2 * f && inner_edge.rect.height > 2 * f) {
    ring_into(m, b, d, color, clear, z, t);
  }
  list.end_shape();
}

// Uses 64 steps around whatever the size: a fan from the centre to the inner ring, then a band
// fading to the outer ring. Adding f to both radii gives an even fringe for a circle and a close
// one for other ellipses. Zero, negative or NaN radii draw nothing.
void fill_ellipse_feathered(GeometryList& list, Vec2 center, Vec2 radii, const PaintColor& color, float z,
                            const Transform2D& t, float feather) {
  if (!(radii.x > 0) || !(radii.y > 0)) return;
  const float f = std::max(feather, 0.0f);
  Mesh& m = list.begin_shape();
  const std::uint32_t c = m.vertex(t, center, color, z);
  const std::uint32_t a = m.size();
  auto ring = [&](float rx, float ry, const PaintColor& col) {
    for (int i = 0; i < 64; ++i) {
      const float theta = 2 * kPi * static_cast<float>(i) / 64;
      m.vertex(t, {center.x + std::cos(theta) * rx, center.y + std::sin(theta) * ry}, col, z);
    }
  };
  ring(std::max(radii.x - f, 0.0f), std::max(radii.y - f, 0.0f), color);
  for (std::uint32_t i = 0; i < 64; ++i) m.triangle(c, a + i, a + (i + 1) % 64);
  const std::uint32_t b = m.size();
  ring(radii.x + f, radii.y + f, transparent(color));
  for (std::uint32_t i = 0; i < 64; ++i) {
    const std::uint32_t j = (i + 1) % 64;
    m.triangle(a + i, b + i, b + j);
    m.triangle(a + i, b + j, a + j);
  }
  list.end_shape();
}

// Walks clockwise on screen from the top edge, the opposite way to rounded_rect_outline. Each arc
// is one cubic whose control points lie k times the radius from its ends towards the corner, the
// usual approximation of a quarter circle.
PaintPath rounded_rect_to_path(const RoundedRect& rr) {
  constexpr float k = 0.5522848f;
  const float x = rr.rect.x, y = rr.rect.y, w = rr.rect.width, h = rr.rect.height;
  std::array<float, 4> r{};
  for (int i = 0; i < 4; ++i) {
    // fmin ignores a NaN operand, so a NaN radius falls back to half the shorter side; the next
    // line turns a negative, infinite or still NaN result into 0.
    float v = std::fmin(std::fmin(rr.radii[i], w / 2), h / 2);
    if (!(v >= 0) || std::isinf(v)) v = 0;
    r[i] = v;
  }
  const float tl = r[0], tr = r[1], br = r[2], bl = r[3];
  PaintPath p;
  if (tl <= 0 && tr <= 0 && br <= 0 && bl <= 0) {
    p.move_to(x, y);
    p.line_to(x + w, y);
    p.line_to(x + w, y + h);
    p.line_to(x, y + h);
    p.close();
    return p;
  }
  const float R = x + w, B = y + h;
  p.move_to(x + tl, y);
  p.line_to(R - tr, y);
  if (tr > 0) {
    p.cubic_to({R - tr + k * tr, y}, {R, y + tr - k * tr}, {R, y + tr});
  } else {
    // A square corner among round ones goes through the corner point itself, so some points
    // coincide and the path has edges of zero length.
    p.line_to(R, y);
    p.line_to(R, y + tr);
  }
  p.line_to(R, B - br);
  if (br > 0) {
    p.cubic_to({R, B - br + k * br}, {R - br + k * br, B}, {R - br, B});
  } else {
    p.line_to(R, B);
    p.line_to(R - br, B);
  }
  p.line_to(x + bl, B);
  if (bl > 0) {
    p.cubic_to({x + bl - k * bl, B}, {x, B - bl + k * bl}, {x, B - bl});
  } else {
    p.line_to(x, B);
    p.line_to(x, B - bl);
  }
  p.line_to(x, y + tl);
  if (tl > 0) {
    p.cubic_to({x, y + tl - k * tl}, {x + tl - k * tl, y}, {x + tl, y});
  } else {
    p.line_to(x, y);
    p.line_to(x + tl, y);
  }
  p.close();
  return p;
}

}  // namespace zog::draw
