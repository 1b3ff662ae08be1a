/*
 * Turns paths into triangles and appends them to a GeometryList. Curves are first flattened into
 * polylines; fills pass those to the GLU tessellator as contours, while strokes pass a quad per
 * segment and a disc per point and let the non-zero rule merge them. The resulting triangles are
 * optionally clipped one by one in the path's own space, and the transform is applied as vertices
 * enter the scratch mesh. A GLU failure travels up as nullopt and leaves the list unchanged,
 * whereas an empty tessellation is a success with nothing to draw.
 */
#include "zog-draw/geometry/path_tessellation.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>

#include "morva-base/env.h"

// GLU's polygon tessellator (libGLU), declared here for the few calls made: it is a CPU library, and its own header
// would bring the OpenGL API into a folder that has no business with a GPU.
extern "C" {
// These declarations have to match the library's C interface exactly, since no header checks them:
// unsigned stands for GLenum and double for GLdouble.
struct GLUtesselator;
using GluCallback = void (*)();
GLUtesselator* gluNewTess();
void gluDeleteTess(GLUtesselator* tess);
void gluTessBeginPolygon(GLUtesselator* tess, void* data);
void gluTessBeginContour(GLUtesselator* tess);
void gluTessVertex(GLUtesselator* tess, double* location, void* data);
void gluTessEndContour(GLUtesselator* tess);
void gluTessEndPolygon(GLUtesselator* tess);
void gluTessCallback(GLUtesselator* tess, unsigned which, GluCallback callback);
void gluTessProperty(GLUtesselator* tess, unsigned which, double value);
void gluTessNormal(GLUtesselator* tess, double x, double y, double z);
}

namespace zog::draw {
namespace {

// The GLU constants used (glu.h).
constexpr unsigned kTessBeginData = 100106;
// The data forms of the callbacks also receive the pointer given to gluTessBeginPolygon, which is
// how they reach the TessState without globals.
constexpr unsigned kTessVertexData = 100107;
constexpr unsigned kTessErrorData = 100109;
constexpr unsigned kTessEdgeFlagData = 100110;
constexpr unsigned kTessCombineData = 100111;
constexpr unsigned kTessWindingRule = 100140;
constexpr unsigned kTessWindingOdd = 100130;
constexpr unsigned kTessWindingNonzero = 100131;

// Shared by the callbacks of one tessellation. It lives on the stack of tessellate_contours, and
// the GLU object is deleted before that function returns.
struct TessState {
  std::vector<std::array<double, 3>> inputs;  // stable: reserved before the first vertex is given
  Tessellation out;
  bool failed = false;
};

// The primitive type can be ignored, because the edge-flag callback leaves separate triangles as
// the one kind emitted.
void on_begin(unsigned, void*) {}
// Setting an edge-flag callback makes GLU emit separate triangles only (no fans or strips).
void on_edge_flag(unsigned char, void*) {}
void on_vertex(void* vertex, void* data) {
  // The vertex pointer is an index into out.positions in disguise and must not be dereferenced;
  // index 0 arrives as a null pointer.
  static_cast<TessState*>(data)->out.indices.push_back(static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(vertex)));
}
// GLU calls this where edges cross or points merge and a new vertex is needed. The neighbouring
// vertices and their weights are ignored, because a vertex here carries nothing but its position.
// The new position goes to the end of the array and its index is returned as the handle.
void on_combine(double coords[3], void*[4], float[4], void** out_vertex, void* data) {
  auto* state = static_cast<TessState*>(data);
  state->out.positions.push_back({static_cast<float>(coords[0]), static_cast<float>(coords[1])});
  *out_vertex = reinterpret_cast<void*>(static_cast<std::uintptr_t>(state->out.positions.size() - 1));
}
// GLU can't return an error from the calls below, so a flag records it and the whole result is
// dropped after the polygon ends.
void on_error(unsigned, void* data) { static_cast<TessState*>(data)->failed = true; }

// Erases the signature for gluTessCallback. GLU calls the function with the arguments that belong
// to the chosen constant, so the two must agree; the compiler can't check it.
template <typename F>
GluCallback as_callback(F* f) {
  return reinterpret_cast<GluCallback>(reinterpret_cast<void (*)()>(f));
}

// Tessellates closed contours under a fill rule.
std::optional<Tessellation> tessellate_contours(const std::vector<std::vector<Vec2>>& contours, bool even_odd) {
  TessState state;
  std::size_t total = 0;
  for (const auto& c : contours) total += c.size();
  // Nothing to tessellate is a success, unlike the nullopt for a GLU failure.
  if (total == 0) return Tessellation{};
  state.inputs.reserve(total);
  state.out.positions.reserve(total);

  GLUtesselator* tess = gluNewTess();
  if (tess == nullptr) return std::nullopt;
  gluTessCallback(tess, kTessBeginData, as_callback(&on_begin));
  gluTessCallback(tess, kTessEdgeFlagData, as_callback(&on_edge_flag));
  gluTessCallback(tess, kTessVertexData, as_callback(&on_vertex));
  gluTessCallback(tess, kTessCombineData, as_callback(&on_combine));
  gluTessCallback(tess, kTessErrorData, as_callback(&on_error));
  gluTessProperty(tess, kTessWindingRule, even_odd ? kTessWindingOdd : kTessWindingNonzero);
  // The points all lie in the plane z = 0. Giving the normal spares GLU from estimating it and
  // fixes the orientation of the triangles.
  gluTessNormal(tess, 0, 0, 1);
  gluTessBeginPolygon(tess, &state);
  for (const auto& contour : contours) {
    // A lone point encloses no area.
    if (contour.size() < 2) continue;
    gluTessBeginContour(tess);
    for (const Vec2 p : contour) {
      state.inputs.push_back({p.x, p.y, 0});
      state.out.positions.push_back(p);
      // The handle is the position's index in the array that the output indices refer to.
      // Coordinates and handle are separate arguments, because GLU works on the doubles while the
      // callbacks use the index.
      gluTessVertex(tess, state.inputs.back().data(),
                    reinterpret_cast<void*>(static_cast<std::uintptr_t>(state.out.positions.size() - 1)));
    }
    gluTessEndContour(tess);
  }
  gluTessEndPolygon(tess);
  gluDeleteTess(tess);
  if (state.failed) return std::nullopt;
  // Drops an incomplete last triangle: 7 indices become 6.
  state.out.indices.resize(state.out.indices.size() / 3 * 3);
  // The explicit move is needed because a member of a local variable would otherwise be copied.
  return std::move(state.out);
}

Vec2 lerp(Vec2 a, Vec2 b, float t) { return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}; }

int wang_segments(float m, float factor, float tolerance) {
  const float n = std::ceil(std::sqrt(factor * m / tolerance));
  // Covers a straight, evenly spaced curve with m = 0 and also NaN, which fails the comparison.
  // The upper limit of 24 bounds the point count, even if the tolerance is then not met.
  if (!(n >= 1)) return 1;
  return static_cast<int>(std::min(n, 24.0f));
}

float length(Vec2 v) { return std::hypot(v.x, v.y); }

// Shoelace sum, with the sign giving the winding direction. It adds in double because products of
// large coordinates nearly cancel.
float signed_area(const std::vector<Vec2>& pts) {
  double sum = 0;
  for (std::size_t i = 0; i < pts.size(); ++i) {
    const Vec2 a = pts[i];
    const Vec2 b = pts[(i + 1) % pts.size()];
    sum += static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
  }
  return static_cast<float>(sum / 2);
}

std::vector<Vec2> disc(Vec2 c, float r, float tolerance) {
  const float ratio = std::clamp(1 - tolerance / r, -1.0f, 1.0f);
  // Half the angle of a chord whose middle lies one tolerance inside the circle. For r = 5 and
  // tolerance 0.1 this is acos(0.98), about 0.2, which gives 16 sides. The clamp keeps acos
  // defined when the radius is below half the tolerance.
  const float step = std::acos(ratio);
  int n = step > 0 ? static_cast<int>(std::ceil(std::numbers::pi_v<float> / step)) : 8;
  n = std::clamp(n, 8, 64);
  std::vector<Vec2> pts;
  pts.reserve(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    const float a = 2 * std::numbers::pi_v<float> * static_cast<float>(i) / static_cast<float>(n);
    pts.push_back({c.x + r * std::cos(a), c.y + r * std::sin(a)});
  }
  return pts;
}

}  // namespace

float tessellation_tolerance() {
  // Read again on each call, so a changed variable applies to the next path.
  const auto text = morva::base::env_trimmed(kTessellationToleranceVariable);
  if (!text) return 0.1f;
  float value = 0;
  const auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), value);
  // Zero, negative or non-finite tolerances would flatten without end or not at all: keep the default.
  if (ec != std::errc() || end != text->data() + text->size() || !std::isfinite(value) || value <= 0) return 0.1f;
  return value;
}

// Appends the points after p0, which the caller is expected to have in out already. The last point
// is p3 itself rather than a computed one, so consecutive curves join exactly.
void flatten_cubic(Vec2 p0, Vec2 p1, Vec2 p2, Vec2 p3, float tolerance, std::vector<Vec2>& out) {
  const float m = std::max(length({p0.x - 2 * p1.x + p2.x, p0.y - 2 * p1.y + p2.y}),
                           length({p1.x - 2 * p2.x + p3.x, p1.y - 2 * p2.y + p3.y}));
  const int n = wang_segments(m, 0.75f, tolerance);
  for (int k = 1; k < n; ++k) {
    const float t = static_cast<float>(k) / static_cast<float>(n);
    // De Casteljau's construction: repeated interpolation between the control points down to the
    // point at t.
    const Vec2 a = lerp(p0, p1, t), b = lerp(p1, p2, t), c = lerp(p2, p3, t);
    const Vec2 d = lerp(a, b, t), e = lerp(b, c, t);
    out.push_back(lerp(d, e, t));
  }
  out.push_back(p3);
}

// Each polyline begins with a point, so none is empty and the stroker can use n - 1 without
// underflow. A closed line carries a flag and does not repeat its first point.
std::vector<Polyline> flatten_path(const PaintPath& path, float tolerance) {
  std::vector<Polyline> lines;
  bool open = false;
  auto current = [&]() -> Polyline& { return lines.back(); };
  auto begin_at = [&](Vec2 p) {
    // A MoveTo while a line is open leaves that line unclosed and starts another; several in a row
    // leave single-point lines.
    lines.push_back(Polyline{{p}, false});
    open = true;
  };
  for (const PathCmd& cmd : path.commands) {
    switch (cmd.verb) {
      case PathVerb::MoveTo:
        begin_at(cmd.points[0]);
        break;
      case PathVerb::LineTo:
        // A line with no sub-path open starts one there.
        if (!open) {
          begin_at(cmd.points[0]);
        } else {
          current().points.push_back(cmd.points[0]);
        }
        break;
      case PathVerb::QuadTo: {
        // A curve with no sub-path open starts from its control point.
        if (!open) begin_at(cmd.points[0]);
        // Copied, because the pushes below can reallocate the points.
        const Vec2 p0 = current().points.back();
        const Vec2 c = cmd.points[0], p = cmd.points[1];
        const float m = length({p0.x - 2 * c.x + p.x, p0.y - 2 * c.y + p.y});
        const int n = wang_segments(m, 0.25f, tolerance);
        for (int k = 1; k < n; ++k) {
          const float t = static_cast<float>(k) / static_cast<float>(n);
          current().points.push_back(lerp(lerp(p0, c, t), lerp(c, p, t), t));
        }
        current().points.push_back(p);
        break;
      }
      case PathVerb::CubicTo:
        if (!open) begin_at(cmd.points[0]);
        // The start point is passed by value, so it stays valid while flatten_cubic appends to the
        // same vector it came from.
        flatten_cubic(current().points.back(), cmd.points[0], cmd.points[1], cmd.points[2], tolerance,
                      current().points);
        break;
      case PathVerb::Close:
        if (open) current().closed = true;
        // A LineTo directly after a Close therefore starts a new sub-path at its own point, not at
        // the start of the closed one.
        open = false;
        break;
    }
  }
  return lines;
}

std::optional<Tessellation> tessellate_fill_path(const PaintPath& path) {
  std::vector<std::vector<Vec2>> contours;
  // The closed flag is not needed here: GLU joins each contour's last point to its first, so open
  // lines are filled as if closed.
  for (auto& line : flatten_path(path, tessellation_tolerance())) contours.push_back(std::move(line.points));
  return tessellate_contours(contours, path.even_odd);
}

std::optional<Tessellation> tessellate_stroke_path(const PaintPath& path, float width) {
  const float w = width > 0 ? width : 0;
  // Zero, negative, NaN and infinite widths all give an empty result rather than a failure.
  if (!(w > 0) || !std::isfinite(w)) return Tessellation{};
  const float h = w / 2;
  const float tolerance = tessellation_tolerance();
  std::vector<std::vector<Vec2>> contours;
  // Every contour wound the same way, so the non-zero rule gives their union.
  auto add = [&](std::vector<Vec2> c) {
    // Overlapping pieces wound in opposite directions would add up to winding 0 and leave a hole
    // in the stroke.
    if (signed_area(c) < 0) std::ranges::reverse(c);
    contours.push_back(std::move(c));
  };
  for (const Polyline& line : flatten_path(path, tolerance)) {
    const auto& pts = line.points;
    const std::size_t n = pts.size();
    // A closed line has one more segment, from the last point back to the first.
    const std::size_t segments = line.closed ? n : n - 1;
    for (std::size_t i = 0; i < segments; ++i) {
      const Vec2 a = pts[i];
      const Vec2 b = pts[(i + 1) % n];
      const float len = length({b.x - a.x, b.y - a.y});
      // Repeated points have no direction and would divide by zero; the disc at the point still
      // covers the spot.
      if (!(len > 0)) continue;
      // Perpendicular to the segment and half the width long. From (0, 0) to (10, 0) with width 4
      // it is (0, 2), and the quad spans y from -2 to 2.
      const Vec2 normal{-(b.y - a.y) / len * h, (b.x - a.x) / len * h};
      add({{a.x + normal.x, a.y + normal.y},
           {b.x + normal.x, b.y + normal.y},
           {b.x - normal.x, b.y - normal.y},
           {a.x - normal.x, a.y - normal.y}});
    }
    // Round joins at every point, round caps at the ends of open lines (a lone point strokes a dot).
    for (const Vec2 p : pts) add(disc(p, h, tolerance));
  }
  return tessellate_contours(contours, false);
}

// Cuts the triangle by the four sides in turn, each pass working on the polygon the previous one
// left. Points on a side count as inside. The result is convex, has at most seven corners and may
// be empty or have no area.
std::vector<Vec2> clip_triangle_to_rect(const std::array<Vec2, 3>& triangle, const PaintRect& rect) {
  std::vector<Vec2> poly(triangle.begin(), triangle.end());
  struct Bound {
    bool x_axis;
    float value;
    bool keep_greater;
  };
  const std::array<Bound, 4> bounds{{{true, rect.x, true},
                                     {true, rect.x + rect.width, false},
                                     {false, rect.y, true},
                                     {false, rect.y + rect.height, false}}};
  for (const Bound& bound : bounds) {
    if (poly.empty()) break;
    auto coord = [&](Vec2 p) { return bound.x_axis ? p.x : p.y; };
    auto inside = [&](Vec2 p) { return bound.keep_greater ? coord(p) >= bound.value : coord(p) <= bound.value; };
    auto crossing = [&](Vec2 p, Vec2 c) {
      const float span = coord(c) - coord(p);
      // Guards the division when both ends have nearly the same coordinate.
      const float t = std::fabs(span) < 1e-6f ? 0 : (bound.value - coord(p)) / span;
      // Interpolation can round to either side of the bound, so the clipped coordinate is
      // afterwards set to the bound itself.
      Vec2 out = lerp(p, c, t);
      (bound.x_axis ? out.x : out.y) = bound.value;
      return out;
    };
    std::vector<Vec2> next;
    for (std::size_t i = 0; i < poly.size(); ++i) {
      const Vec2 c = poly[i];
      const Vec2 p = poly[(i + poly.size() - 1) % poly.size()];
      if (inside(c)) {
        if (!inside(p)) next.push_back(crossing(p, c));
        next.push_back(c);
      } else if (inside(p)) {
        next.push_back(crossing(p, c));
      }
    }
    poly = std::move(next);
  }
  return poly;
}

// Clips to the plain rectangle first and then replaces each rounded corner's arc by eight chords,
// cutting the polygon along each chord's line. The rounded outline is convex, so keeping the
// centre's side of each line does not cut into the rest of the shape.
std::vector<Vec2> clip_triangle_to_rounded_rect(const std::array<Vec2, 3>& triangle, const RoundedRect& rrect) {
  std::vector<Vec2> poly = clip_triangle_to_rect(triangle, rrect.rect);
  if (poly.size() <= 2) return poly;
  const PaintRect& r = rrect.rect;
  // Bounding box of what the rectangle left, used to skip corners the polygon does not reach.
  // Later cuts only shrink the polygon, so the box stays valid without an update.
  float bx0 = poly[0].x, by0 = poly[0].y, bx1 = bx0, by1 = by0;
  for (const Vec2 p : poly) {
    bx0 = std::min(bx0, p.x);
    by0 = std::min(by0, p.y);
    bx1 = std::max(bx1, p.x);
    by1 = std::max(by1, p.y);
  }
  // Radii are limited to half the shorter side: a 100 by 20 rectangle turns a radius of 30 into
  // 10.
  const float u = std::max(std::min(r.width, r.height) / 2, 0.0f);
  const Vec2 center{r.x + r.width / 2, r.y + r.height / 2};
  constexpr float kPi = std::numbers::pi_v<float>;
  struct Corner {
    Vec2 point;
    float sx, sy;  // direction towards the centre
    float theta0, theta1;
  };
  // The order has to match rrect.radii: top left, top right, bottom right, bottom left. With y
  // pointing down, angles from pi to 1.5 pi run from the left side to the top.
  const std::array<Corner, 4> corners{{{{r.x, r.y}, 1, 1, kPi, 1.5f * kPi},
                                       {{r.x + r.width, r.y}, -1, 1, 1.5f * kPi, 2 * kPi},
                                       {{r.x + r.width, r.y + r.height}, -1, -1, 0, 0.5f * kPi},
                                       {{r.x, r.y + r.height}, 1, -1, 0.5f * kPi, kPi}}};
  for (int k = 0; k < 4; ++k) {
    const float radius = std::min(rrect.radii[k], u);
    if (!(radius > 0)) continue;
    const Corner& c = corners[k];
    const Vec2 arc{c.point.x + c.sx * radius, c.point.y + c.sy * radius};
    const float qx0 = std::min(c.point.x, arc.x), qx1 = std::max(c.point.x, arc.x);
    const float qy0 = std::min(c.point.y, arc.y), qy1 = std::max(c.point.y, arc.y);
    if (!(qx0 < bx1 && bx0 < qx1 && qy0 < by1 && by0 < qy1)) continue;
    for (int s = 0; s < 8; ++s) {
      const float a0 = c.theta0 + static_cast<float>(s) / 8 * (c.theta1 - c.theta0);
      const float a1 = c.theta0 + static_cast<float>(s + 1) / 8 * (c.theta1 - c.theta0);
      const Vec2 p0{arc.x + radius * std::cos(a0), arc.y + radius * std::sin(a0)};
      const Vec2 p1{arc.x + radius * std::cos(a1), arc.y + radius * std::sin(a1)};
      auto side = [&](Vec2 p) { return (p1.x - p0.x) * (p.y - p0.y) - (p1.y - p0.y) * (p.x - p0.x); };
      // The sign of the centre's side says which half to keep, so the test does not depend on the
      // direction of the chord. A centre practically on the line gives no usable sign, and that
      // chord is skipped.
      const float centre_side = side(center);
      if (std::fabs(centre_side) < 1e-9f) continue;
      auto keep = [&](float d) { return d == 0 || (d > 0) == (centre_side > 0); };
      std::vector<Vec2> next;
      for (std::size_t i = 0; i < poly.size(); ++i) {
        const Vec2 cur = poly[i];
        const Vec2 prev = poly[(i + poly.size() - 1) % poly.size()];
        const float dc = side(cur), dp = side(prev);
        auto cross = [&] {
          const float diff = dp - dc;
          // Signed distances give the crossing: dp = -1 and dc = 3 give t = 0.25 on the way from
          // prev to cur.
          const float t = std::fabs(diff) < 1e-9f ? 0 : dp / diff;
          return lerp(prev, cur, t);
        };
        if (keep(dc)) {
          if (!keep(dp)) next.push_back(cross());
          next.push_back(cur);
        } else if (keep(dp)) {
          next.push_back(cross());
        }
      }
      poly = std::move(next);
      // Nothing with an area is left, so further chords can't matter; append_tessellation skips
      // results this small.
      if (poly.size() <= 2) return poly;
    }
  }
  return poly;
}

void append_tessellation(GeometryList& list, const Tessellation& tess, const PaintColor& color, float z,
                         const Transform2D& t, const std::optional<RoundedRect>& clip) {
  Mesh& m = list.begin_shape();
  if (!clip) {
    m.vertices.reserve(tess.positions.size());
    for (const Vec2 p : tess.positions) m.vertex(t, p, color, z);
    // The mesh was just emptied and the vertices went in by position, so the tessellation's
    // indices are valid as they are.
    m.indices = tess.indices;
    list.end_shape();
    return;
  }
  const bool rounded = std::ranges::any_of(clip->radii, [](float r) { return r > 0; });
  for (std::size_t i = 0; i + 2 < tess.indices.size(); i += 3) {
    const std::array<Vec2, 3> tri{tess.positions[tess.indices[i]], tess.positions[tess.indices[i + 1]],
                                  tess.positions[tess.indices[i + 2]]};
    // Clipping happens before t is applied, so the clip moves and turns together with the path.
    const auto poly = rounded ? clip_triangle_to_rounded_rect(tri, *clip) : clip_triangle_to_rect(tri, clip->rect);
    if (poly.size() < 3) continue;
    const std::uint32_t base = m.size();
    for (const Vec2 p : poly) m.vertex(t, p, color, z);
    // The clipped polygon is convex, so a fan from its first corner covers it: five corners give
    // three triangles.
    for (std::uint32_t k = 1; k + 1 < poly.size(); ++k) m.triangle(base, base + k, base + k + 1);
  }
  list.end_shape();
}

void append_fill_path(GeometryList& list, const PaintPath& path, const PaintColor& color, float z,
                      const Transform2D& t, const std::optional<RoundedRect>& clip) {
  // When tessellation fails, the path is left out and no shape is begun.
  if (const auto tess = tessellate_fill_path(path)) append_tessellation(list, *tess, color, z, t, clip);
}

void append_stroke_path(GeometryList& list, const PaintPath& path, float width, const PaintColor& color, float z,
                        const Transform2D& t, const std::optional<RoundedRect>& clip) {
  if (const auto tess = tessellate_stroke_path(path, width)) append_tessellation(list, *tess, color, z, t, clip);
}

}  // namespace zog::draw
