/*
 * Turns gradient fills into triangle meshes: each function normalises or walks the colour stops,
 * works out positions and colours in the shape's own space, and maps the positions through the
 * transform as vertices are added. Everything for one call is built in the list's scratch mesh
 * between begin_shape and end_shape, and inputs that give nothing to draw return before that mesh
 * is touched. The GPU blends vertex colours linearly while stops blend in sRGB encoding, so the
 * shapes are cut finely enough for the two to stay close.
 */
#include "zog-draw/geometry/gradients.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>

#include "zog-draw/geometry/path_tessellation.h"
#include "zog-draw/geometry/shapes.h"

namespace zog::draw {
namespace {

constexpr float kTwoPi = 2 * std::numbers::pi_v<float>;
constexpr float kInf = std::numeric_limits<float>::infinity();

// Looks at the first and last entries in list order, so the result depends on whether the list is
// already sorted. Offsets 0.2 and 0.7 become 0, 0.2, 0.7 and 1, the ends repeating their
// neighbours' colours.
void pad_ends(std::vector<BrushStop>& stops) {
  if (stops.empty()) return;
  if (stops.front().offset > 0) stops.insert(stops.begin(), BrushStop{0, stops.front().color});
  if (stops.back().offset < 1) stops.push_back(BrushStop{1, stops.back().color});
}

// Stability matters for stops that share an offset: their given order decides which colour lies on
// which side of the hard edge.
void sort_stable(std::vector<BrushStop>& stops) {
  std::ranges::stable_sort(stops, [](const BrushStop& a, const BrushStop& b) { return a.offset < b.offset; });
}

float dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }

// One strip of a linear gradient, covering parameters lo to hi. The ref values and colours
// describe the whole stop pair the strip was cut from, so all strips of a pair evaluate the same
// colour curve. Equal ref values mark a solid strip in color_lo.
struct Band {
  float lo, hi;
  float ref_lo;
  PaintColor color_lo;
  float ref_hi;
  PaintColor color_hi;
};

// Split values of [a, b] in 0..1 for a stop pair, ascending, until the linear midpoint of every piece is within
// half an 8-bit step of the exact colour.
void subdivide(const PaintColor& c0, const PaintColor& c1, float a, float b, std::vector<float>& out) {
  // Depth-first in order, with an explicit stack: process [a, c], emit c, process [c, b].
  struct Frame {
    float a, b;
    // 0: not yet tested; 1: left half done, c is due next; 2: right half done.
    int state;
  };
  std::vector<Frame> frames{{a, b, 0}};
  while (!frames.empty()) {
    Frame& f = frames.back();
    const float c = (f.a + f.b) / 2;
    if (f.state == 0) {
      // Once the midpoint no longer lies strictly between the ends, float precision is used up;
      // stopping here guarantees that the loop ends.
      bool stop = !(c > f.a && c < f.b);
      if (!stop) {
        const PaintColor ca = interpolate_stop_color(c0, c1, f.a);
        const PaintColor cb = interpolate_stop_color(c0, c1, f.b);
        const PaintColor cc = interpolate_stop_color(c0, c1, c);
        // Compares what linear blending shows halfway with the exact colour, both in sRGB
        // encoding, where the 8-bit steps are even. Alpha needs no test because it is interpolated
        // linearly anyway.
        const float err = std::max({std::fabs(srgb_encode((ca.r + cb.r) / 2) - srgb_encode(cc.r)),
                                    std::fabs(srgb_encode((ca.g + cb.g) / 2) - srgb_encode(cc.g)),
                                    std::fabs(srgb_encode((ca.b + cb.b) / 2) - srgb_encode(cc.b))});
        stop = err <= 0.0019607844f;
      }
      if (stop) {
        frames.pop_back();
        continue;
      }
      // The state is advanced before the push, because growing the vector can leave f dangling; f
      // must not be used after push_back.
      f.state = 1;
      const float fa = f.a;
      frames.push_back({fa, c, 0});
    } else if (f.state == 1) {
      out.push_back(c);
      f.state = 2;
      const float fb = f.b;
      frames.push_back({c, fb, 0});
    } else {
      frames.pop_back();
    }
  }
}

// The polygon cut to d(P) >= 0.
template <typename D>
std::vector<Vec2> cut(const std::vector<Vec2>& poly, D d) {
  // Walks the edges p to q, keeping corners with d >= 0 and adding a point where an edge changes
  // side. A convex polygon stays convex, which the triangle fan built from the result relies on.
  std::vector<Vec2> out;
  for (std::size_t i = 0; i < poly.size(); ++i) {
    const Vec2 p = poly[i];
    const Vec2 q = poly[(i + 1) % poly.size()];
    const float dp = d(p), dq = d(q);
    if (dp >= 0) out.push_back(p);
    if ((dp >= 0) != (dq >= 0)) {
      // The two distances lie on different sides here, so the divisor is not zero. With dp = 3 and
      // dq = -1, s is 0.75, three quarters of the way to q.
      const float s = dp / (dp - dq);
      out.push_back({p.x + (q.x - p.x) * s, p.y + (q.y - p.y) * s});
    }
  }
  return out;
}

// Subdivides each triangle of the shape's fill into a grid coloured by `param`.
template <typename Param>
void gradient_grid(GeometryList& list, const RoundedRect& rrect, const std::vector<BrushStop>& given, float z,
                   const Transform2D& t, Param param) {
  // A single stop at 0.5 becomes three, at 0, 0.5 and 1, and so gives a flat fill; an empty list
  // stays empty and draws nothing.
  const auto stops = prepare_stops(given);
  if (stops.size() < 2) return;
  const auto tess = tessellate_fill_path(rounded_rect_to_path(rrect));
  if (!tess) return;
  Mesh& m = list.begin_shape();
  for (std::size_t i = 0; i + 2 < tess->indices.size(); i += 3) {
    const Vec2 v0 = tess->positions[tess->indices[i]];
    const Vec2 v1 = tess->positions[tess->indices[i + 1]];
    const Vec2 v2 = tess->positions[tess->indices[i + 2]];
    const float longest = std::max({std::hypot(v1.x - v0.x, v1.y - v0.y), std::hypot(v2.x - v1.x, v2.y - v1.y),
                                    std::hypot(v0.x - v2.x, v0.y - v2.y)});
    // Cells are about 6 units along the longest edge, measured before the transform: 40 units give
    // n = 7. The cap of 12 limits a triangle to 91 vertices and 144 cells, so edges beyond 72
    // units get larger cells.
    const int n = std::clamp(static_cast<int>(std::ceil(longest / 6)), 1, 12);
    const std::uint32_t base = m.size();
    // Row s holds n + 1 - s points, shrinking towards v1. For n = 3 the rows start at 0, 4, 7 and
    // 9, with 10 points in all.
    std::vector<std::uint32_t> row_start(static_cast<std::size_t>(n) + 1);
    for (int s = 0, acc = 0; s <= n; ++s) {
      row_start[static_cast<std::size_t>(s)] = static_cast<std::uint32_t>(acc);
      acc += n + 1 - s;
      for (int r = 0; r <= n - s; ++r) {
        const float fs = static_cast<float>(s) / static_cast<float>(n);
        const float fr = static_cast<float>(r) / static_cast<float>(n);
        // Barycentric weights: s steps towards v1, r towards v2, and the remainder belongs to v0.
        const Vec2 p{(1 - fs - fr) * v0.x + fs * v1.x + fr * v2.x, (1 - fs - fr) * v0.y + fs * v1.y + fr * v2.y};
        m.vertex(t, p, sample_gradient(stops, param(p)), z);
      }
    }
    auto v = [&](int s, int r) { return base + row_start[static_cast<std::size_t>(s)] + static_cast<std::uint32_t>(r); };
    // The small triangles inherit the orientation of v0, v1, v2. Swapping two corners when the
    // cross product is negative gives the whole grid one winding before the transform.
    const bool flip = (v1.x - v0.x) * (v2.y - v0.y) - (v1.y - v0.y) * (v2.x - v0.x) < 0;
    auto tri = [&](std::uint32_t a, std::uint32_t b, std::uint32_t c) {
      if (flip) {
        m.triangle(a, c, b);
      } else {
        m.triangle(a, b, c);
      }
    };
    for (int s = 0; s < n; ++s) {
      for (int r = 0; r < n - s; ++r) {
        tri(v(s, r), v(s + 1, r), v(s, r + 1));
        // Fills the gap between two neighbouring triangles of the row; the last place in a row has
        // no such gap.
        if (r < n - 1 - s) tri(v(s + 1, r), v(s + 1, r + 1), v(s, r + 1));
      }
    }
  }
  list.end_shape();
}

float conic_param(Vec2 p, Vec2 center, float start_angle) {
  // With y pointing down, this angle is 0 straight up and grows clockwise.
  const float angle = std::atan2(p.x - center.x, -(p.y - center.y));
  // The inner fmod can leave a negative angle; adding a turn and folding again brings it into one
  // turn. A quarter turn before the start, -0.25, becomes 0.75.
  return std::fmod(std::fmod(angle - start_angle, kTwoPi) + kTwoPi, kTwoPi) / kTwoPi;
}

// Blends linearly, as the GPU does across a triangle, so a point cut out of a fan triangle keeps
// that triangle's colour. The weights are expected to add up to 1.
PaintColor mix(const PaintColor& a, const PaintColor& b, const PaintColor& c, float wa, float wb, float wc) {
  return {a.r * wa + b.r * wb + c.r * wc, a.g * wa + b.g * wb + c.g * wc, a.b * wa + b.b * wb + c.b * wc,
          a.a * wa + b.a * wb + c.a * wc};
}

}  // namespace

float srgb_encode(float x) {
  x = std::clamp(x, 0.0f, 1.0f);
  return x <= 0.0031308f ? 12.92f * x : 1.055f * std::pow(x, 1.0f / 2.4f) - 0.055f;
}

float srgb_decode(float x) {
  x = std::clamp(x, 0.0f, 1.0f);
  return x <= 0.04045f ? x / 12.92f : std::pow((x + 0.055f) / 1.055f, 2.4f);
}

std::vector<BrushStop> prepare_stops(std::vector<BrushStop> stops) {
  // Sorting comes first because padding reads the two end entries. Clamping comes last: a first
  // stop at -0.5 needs no padding and then moves to 0.
  sort_stable(stops);
  pad_ends(stops);
  for (BrushStop& s : stops) s.offset = std::clamp(s.offset, 0.0f, 1.0f);
  return stops;
}

PaintColor interpolate_stop_color(const PaintColor& a, const PaintColor& b, float u) {
  auto channel = [u](float x, float y) {
    const float ex = srgb_encode(x), ey = srgb_encode(y);
    return srgb_decode(ex + (ey - ex) * u);
  };
  return {channel(a.r, b.r), channel(a.g, b.g), channel(a.b, b.b), a.a + (b.a - a.a) * u};
}

// Expects ascending offsets. Parameters outside the stops take the nearest end colour, which is
// how radial parameters above 1 are handled.
PaintColor sample_gradient(const std::vector<BrushStop>& stops, float t) {
  if (stops.empty()) return {};
  t = std::clamp(t, 0.0f, 1.0f);
  if (t <= stops.front().offset) return stops.front().color;
  if (t >= stops.back().offset) return stops.back().color;
  for (std::size_t i = 0; i + 1 < stops.size(); ++i) {
    const float o0 = stops[i].offset, o1 = stops[i + 1].offset;
    // The first matching pair wins, so a t exactly on an offset shared by two inner stops takes
    // the earlier stop's colour.
    if (o0 <= t && t <= o1) {
      // For stops at 0.2 and 0.6, t = 0.3 gives u = 0.25. The lower limit on the divisor prevents
      // division by zero for coincident stops.
      const float u = std::clamp((t - o0) / std::max(o1 - o0, 1e-6f), 0.0f, 1.0f);
      return interpolate_stop_color(stops[i].color, stops[i + 1].color, u);
    }
  }
  return stops.back().color;
}

void linear_gradient_polygon(GeometryList& list, const std::vector<Vec2>& polygon, Vec2 start, Vec2 end,
                             const std::vector<BrushStop>& stops, float z, const Transform2D& t) {
  // The stops are used as given, without prepare_stops, so the caller has to pass them in
  // ascending order. The offsets may lie outside 0..1, since the bands simply follow them.
  if (stops.size() < 2) return;
  const Vec2 axis{end.x - start.x, end.y - start.y};
  const float len2 = dot(axis, axis);
  // A start and end that nearly coincide give no direction, and dividing by len2 would blow up.
  if (len2 <= 1.1920929e-7f) return;
  // Projects p onto the axis, 0 at start and 1 at end. For an axis from (0, 0) to (10, 0), the
  // point (2.5, 7) gives 25 / 100 = 0.25.
  auto param = [&](Vec2 p) { return dot({p.x - start.x, p.y - start.y}, axis) / len2; };

  std::vector<Band> bands;
  // Everything before the first stop is a solid band open towards minus infinity; a matching one
  // after the loop covers what follows the last stop.
  bands.push_back({-kInf, stops.front().offset, stops.front().offset, stops.front().color, stops.front().offset,
                   stops.front().color});
  std::vector<float> splits;
  for (std::size_t i = 0; i + 1 < stops.size(); ++i) {
    const BrushStop& s0 = stops[i];
    const BrushStop& s1 = stops[i + 1];
    // Stops at the same offset add no band. The bands on either side then meet with different
    // colours, which makes the hard edge.
    if (!(s0.offset < s1.offset)) continue;
    // Starts from 0, lets subdivide add the inner values and ends with 1. Splits 0, 0.5 and 1
    // between stops at 0.2 and 0.6 give bands 0.2 to 0.4 and 0.4 to 0.6.
    splits.assign(1, 0.0f);
    subdivide(s0.color, s1.color, 0, 1, splits);
    splits.push_back(1);
    const float span = s1.offset - s0.offset;
    for (std::size_t j = 1; j < splits.size(); ++j) {
      bands.push_back({s0.offset + span * splits[j - 1], s0.offset + span * splits[j], s0.offset, s0.color,
                       s1.offset, s1.color});
    }
  }
  bands.push_back({stops.back().offset, kInf, stops.back().offset, stops.back().color, stops.back().offset,
                   stops.back().color});

  Mesh& m = list.begin_shape();
  for (const Band& band : bands) {
    if (!(band.lo < band.hi)) continue;
    std::vector<Vec2> piece = polygon;
    if (std::isfinite(band.lo)) piece = cut(piece, [&](Vec2 p) { return param(p) - band.lo; });
    if (std::isfinite(band.hi)) piece = cut(piece, [&](Vec2 p) { return band.hi - param(p); });
    if (piece.size() < 3) continue;
    // Each band adds its own vertices, even along a shared cut, so two bands can hold different
    // colours at the same place.
    const std::uint32_t b = m.size();
    for (const Vec2 p : piece) {
      const PaintColor c =
          band.ref_lo < band.ref_hi
              ? interpolate_stop_color(band.color_lo, band.color_hi,
                                       std::clamp((param(p) - band.ref_lo) / (band.ref_hi - band.ref_lo), 0.0f, 1.0f))
              : band.color_lo;
      m.vertex(t, p, c, z);
    }
    // A fan from the first corner covers the piece only if it is convex, so the polygon passed in
    // has to be convex.
    for (std::uint32_t j = 1; j + 1 < piece.size(); ++j) m.triangle(b, b + j, b + j + 1);
  }
  list.end_shape();
}

void radial_gradient_grid(GeometryList& list, const RoundedRect& rrect, Vec2 center, float radius,
                          const std::vector<BrushStop>& stops, float z, const Transform2D& t) {
  // The sign of the radius is ignored, and the lower limit keeps the division finite: with radius
  // 0 practically everything beyond the centre takes the last colour.
  const float r = std::fabs(radius) > 1e-6f ? std::fabs(radius) : 1e-6f;
  gradient_grid(list, rrect, stops, z, t,
                [&](Vec2 p) { return std::hypot(p.x - center.x, p.y - center.y) / r; });
}

void conic_gradient_grid(GeometryList& list, const RoundedRect& rrect, Vec2 center, float start_angle,
                         const std::vector<BrushStop>& stops, float z, const Transform2D& t) {
  gradient_grid(list, rrect, stops, z, t, [&](Vec2 p) { return conic_param(p, center, start_angle); });
}

void conic_gradient_fan(GeometryList& list, const PaintRect& rect, Vec2 center, float start_angle,
                        const std::vector<BrushStop>& given, float z, const Transform2D& t) {
  const auto stops = prepare_stops(given);
  if (stops.size() < 2) return;
  float farthest = 0;
  for (const Vec2 c : {Vec2{rect.x, rect.y}, Vec2{rect.x + rect.width, rect.y},
                       Vec2{rect.x + rect.width, rect.y + rect.height}, Vec2{rect.x, rect.y + rect.height}}) {
    farthest = std::max(farthest, std::hypot(c.x - center.x, c.y - center.y));
  }
  // The rim is a 128-sided polygon whose edges run slightly inside the circle. The factor 1.5
  // keeps even those edges beyond the farthest corner, so the fan covers the whole rectangle.
  const float rho = 1.5f * farthest;
  std::array<Vec2, 129> rim;
  std::array<PaintColor, 129> rim_color;
  // Entries 0 and 128 share a position but sample the gradient at 0 and at 1, which keeps the seam
  // at the start angle sharp.
  for (int k = 0; k <= 128; ++k) {
    const float v = static_cast<float>(k) / 128;
    const float angle = v * kTwoPi + start_angle;
    rim[static_cast<std::size_t>(k)] = {center.x + std::sin(angle) * rho, center.y - std::cos(angle) * rho};
    rim_color[static_cast<std::size_t>(k)] = sample_gradient(stops, v);
  }
  // Each fan triangle is cut to the rectangle; the cut points take the colour the uncut triangle has there, so the
  // picture inside the rectangle is unchanged and nothing is drawn outside it. A conic gradient's colour depends on
  // the angle alone, so each triangle's centre corner takes the colour of its own middle angle: one centre colour
  // for every triangle would blend the first stop into the whole picture.
  Mesh& m = list.begin_shape();
  for (std::size_t k = 0; k < 128; ++k) {
    const PaintColor c0 = sample_gradient(stops, (static_cast<float>(k) + 0.5f) / 128);
    const Vec2 a = center, b = rim[k], c = rim[k + 1];
    const auto poly = clip_triangle_to_rect({a, b, c}, rect);
    if (poly.size() < 3) continue;
    // Twice the signed area of the fan triangle. It divides the weights below, so a triangle
    // without area, as for an empty rectangle at the centre, is skipped.
    const float det = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
    if (std::fabs(det) < 1e-12f) continue;
    const std::uint32_t base = m.size();
    for (const Vec2 p : poly) {
      // The weights are area ratios: at b, wb is 1 and wc is 0; at the centre both are 0 and c0
      // gets the full weight.
      const float wb = ((p.x - a.x) * (c.y - a.y) - (p.y - a.y) * (c.x - a.x)) / det;
      const float wc = ((b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x)) / det;
      m.vertex(t, p, mix(c0, rim_color[k], rim_color[k + 1], 1 - wb - wc, wb, wc), z);
    }
    for (std::uint32_t j = 1; j + 1 < poly.size(); ++j) m.triangle(base, base + j, base + j + 1);
  }
  list.end_shape();
}

void radial_ellipse_rings(GeometryList& list, Vec2 center, Vec2 radii, const std::vector<BrushStop>& given, float z,
                          const Transform2D& t, float feather) {
  // The negated comparisons also reject NaN radii.
  if (given.empty() || !(radii.x > 0) || !(radii.y > 0)) return;
  std::vector<BrushStop> stops = given;
  // Padding before the sort takes the end colours from the list as given, unlike prepare_stops.
  // Offsets 0.8 and 0.2 get the 0.8 colour at 0 and the 0.2 colour at 1.
  pad_ends(stops);
  sort_stable(stops);
  pad_ends(stops);
  const float f = std::max(feather, 0.0f);
  // The coloured body ends one feather inside the true edge and the fringe one feather outside it,
  // so the fade is halfway at the edge. Radius 10 with feather 1 fades from 9 to 11.
  const float a = std::max(radii.x - f, 0.0f), b = std::max(radii.y - f, 0.0f);
  Mesh& m = list.begin_shape();
  const std::uint32_t centre = m.vertex(t, center, stops.front().color, z);
  auto ring = [&](float rx, float ry, const PaintColor& color) {
    const std::uint32_t base = m.size();
    for (int i = 0; i < 64; ++i) {
      const float theta = kTwoPi * static_cast<float>(i) / 64;
      m.vertex(t, {center.x + std::cos(theta) * rx, center.y + std::sin(theta) * ry}, color, z);
    }
    return base;
  };
  // Links two rings of 64 points with two triangles per step; the modulo closes the last step onto
  // the first point.
  auto join = [&](std::uint32_t prev, std::uint32_t cur) {
    for (std::uint32_t i = 0; i < 64; ++i) {
      const std::uint32_t j = (i + 1) % 64;
      m.triangle(prev + i, cur + i, cur + j);
      m.triangle(prev + i, cur + j, prev + j);
    }
  };
  std::uint32_t previous = 0;
  for (std::size_t s = 0; s < stops.size(); ++s) {
    // Clamped because these stops have not been through prepare_stops; an offset above 1 would put
    // a ring outside the body.
    const float o = std::clamp(stops[s].offset, 0.0f, 1.0f);
    const std::uint32_t current = ring(a * o, b * o, stops[s].color);
    if (s == 0) {
      for (std::uint32_t i = 0; i < 64; ++i) m.triangle(centre, current + i, current + (i + 1) % 64);
    } else {
      join(previous, current);
    }
    previous = current;
  }
  // The fade runs from the last stop's ring to a ring of the default colour; with no feather it
  // has zero width.
  join(previous, ring(radii.x + f, radii.y + f, PaintColor{}));
  list.end_shape();
}

}  // namespace zog::draw
