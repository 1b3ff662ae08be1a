#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "zog-draw/canvas2d/geometry.h"
#include "zog-draw/canvas2d/raster/coverage.h"
#include "zog-draw/canvas2d/raster/stroker.h"

namespace zog::draw::canvas2d {
namespace {

constexpr double kPi = std::numbers::pi;

// The ink of a stroke of the built commands (in device space, as a draw holds them), as coverage over a 100 × 100
// mask.
struct Ink {
  explicit Ink(const PathCommands& commands, StrokeStyle style, Matrix transform = kIdentity) : mask(100, 100) {
    const std::optional<Path> path = build_canvas_path(commands);
    EXPECT_TRUE(path);
    if (!path) return;
    const std::optional<PreparedStroke> stroke = stroke_canvas_path(*path, style, transform);
    EXPECT_TRUE(stroke);
    if (stroke) mask.fill_stroke(*stroke, {0, 0, 100, 100});
  }
  [[nodiscard]] double area() const {
    double sum = 0;
    for (std::uint32_t y = 0; y < mask.height(); ++y) {
      for (std::uint32_t x = 0; x < mask.width(); ++x) sum += mask.at(x, y);
    }
    return sum / 255;
  }
  CoverageMask mask;
};

StrokeStyle pen(double width, std::string cap, std::string join, double miter = 10) {
  return StrokeStyle{width, std::move(cap), std::move(join), miter, {}, 0};
}

PathCommands rectangle(double x, double y, double w, double h) {
  return {{0, x, y}, {1, x + w, y}, {1, x + w, y + h}, {1, x, y + h}, {4}};
}

// A circle of radius r about (cx, cy) as eight quadratics, their controls where the tangents at their ends meet,
// anticlockwise on the page or (`back`) clockwise, closed.
PathCommands quadratic_ring(double cx, double cy, double r, bool back) {
  PathCommands ring = {{0, cx + r, cy}};
  const double reach = r / std::cos(kPi / 8), sign = back ? -1 : 1;
  for (int i = 0; i < 8; ++i) {
    const double mid = sign * kPi * (2 * i + 1) / 8, end = sign * kPi * (i + 1) / 4;
    ring.push_back({2, cx + reach * std::cos(mid), cy + reach * std::sin(mid), cx + r * std::cos(end),
                    cy + r * std::sin(end)});
  }
  ring.push_back({4});
  return ring;
}

// The length of a path of quadratics, summed over fine chords.
double quadratic_length(const PathCommands& path) {
  double length = 0, x = 0, y = 0;
  for (const PathCommand& c : path) {
    if (c[0] == 2) {
      constexpr int kChords = 4096;
      double px = x, py = y;
      for (int i = 1; i <= kChords; ++i) {
        const double t = static_cast<double>(i) / kChords, u = 1 - t;
        const double qx = u * u * x + 2 * u * t * c[1] + t * t * c[3], qy = u * u * y + 2 * u * t * c[2] + t * t * c[4];
        length += std::hypot(qx - px, qy - py);
        px = qx;
        py = qy;
      }
    }
    if (c.size() >= 3) {
      x = c[c.size() - 2];
      y = c[c.size() - 1];
    }
  }
  return length;
}

// Each stroke's coverage adds up to the exact area of its ink: the caps and joins have their shapes, pieces that
// overlap (a subpath over another run the other way, a path crossing itself, a pen wider than a circle) are
// counted once and never cancel. Round caps and joins are cut as a filled arc is, into quadratics that stray up to
// a quarter pixel and lines within a fifth of those, so their area is looser: within about a pixel each.
TEST(CanvasStroker, InkCoversItsExactArea) {
  const PathCommands line = {{0, 10, 20}, {1, 50, 20}};
  const PathCommands corner = {{0, 10, 40}, {1, 40, 40}, {1, 40, 10}};
  const double square_ring = 46.0 * 36 - 34.0 * 24;  // a 40 × 30 rectangle stroked 6 wide, outer less inner
  struct Case {
    const char* name;
    PathCommands path;
    StrokeStyle style;
    double area;
    double tolerance;
  };
  const std::vector<Case> cases = {
      {"butt caps", line, pen(6, "butt", "miter"), 40.0 * 6, 0.2},
      {"square caps", line, pen(6, "square", "miter"), 46.0 * 6, 0.2},
      {"round caps", line, pen(6, "round", "miter"), 40.0 * 6 + kPi * 9, 1.2},
      {"miter corner", corner, pen(6, "butt", "miter"), 360, 0.2},
      {"bevel corner", corner, pen(6, "butt", "bevel"), 360 - 4.5, 0.2},
      {"round corner", corner, pen(6, "butt", "round"), 351 + kPi * 9 / 4, 0.3},
      {"miter past its limit bevels", corner, pen(6, "butt", "miter", 1.4), 360 - 4.5, 0.2},
      {"miter rectangle", rectangle(20, 20, 40, 30), pen(6, "butt", "miter"), square_ring, 0.2},
      {"bevel rectangle", rectangle(20, 20, 40, 30), pen(6, "butt", "bevel"), square_ring - 4 * 4.5, 0.2},
      {"round rectangle", rectangle(20, 20, 40, 30), pen(6, "butt", "round"), square_ring - 4 * (9 - kPi * 9 / 4),
       1.2},
      // The first runs down and right, the second down and left: 4 wide, they overlap in a 4 × 4 square.
      {"crossing subpaths", {{0, 10, 10}, {1, 50, 50}, {0, 50, 10}, {1, 10, 50}}, pen(4, "butt", "miter"),
       2 * 4 * std::sqrt(3200.0) - 16, 0.3},
      // Right, down, left and up across its first line: the lines' area less the 4 × 4 square where they cross.
      {"a path crossing itself", {{0, 10, 30}, {1, 60, 30}, {1, 60, 50}, {1, 40, 50}, {1, 40, 10}},
       pen(4, "butt", "miter"), 130.0 * 4 - 16, 0.3},
      // A circle of radius 3 stroked 20 wide: a disc of radius 13, with no hole.
      {"a pen wider than the circle",
       {{0, 33, 30},
        {3, 33, 31.66, 31.66, 33, 30, 33},
        {3, 28.34, 33, 27, 31.66, 27, 30},
        {3, 27, 28.34, 28.34, 27, 30, 27},
        {3, 31.66, 27, 33, 28.34, 33, 30},
        {4}},
       pen(20, "butt", "round"), kPi * 13 * 13, 3},
      {"a turn straight back", {{0, 20, 20}, {1, 60, 20}, {1, 30, 20}}, pen(6, "butt", "round"), 40.0 * 6 + kPi * 9 / 2,
       0.7},
      // Quadratics whose sides are offset as curves: a closed ring of eight (its last piece ends at its start), run
      // either way round, whose ink is its length times the width, and an open one. The sides' quadratics are filled
      // as chords up to a fifth of a pixel inside them, more of them on the outer side, so the ink falls short by
      // up to a percent.
      {"a ring of quadratics", quadratic_ring(50, 50, 30, false), pen(6, "butt", "miter"),
       6 * quadratic_length(quadratic_ring(50, 50, 30, false)), 7},
      {"a ring of quadratics run back", quadratic_ring(50, 50, 30, true), pen(6, "butt", "miter"),
       6 * quadratic_length(quadratic_ring(50, 50, 30, true)), 7},
      {"an open quadratic", {{0, 10, 80}, {2, 50, 0, 90, 80}}, pen(8, "butt", "miter"),
       8 * quadratic_length({{0, 10, 80}, {2, 50, 0, 90, 80}}), 10},
  };
  for (const Case& c : cases) {
    const Ink ink(c.path, c.style);
    EXPECT_NEAR(ink.area(), c.area, c.tolerance) << c.name;
  }
}

// A stroke's edges are anti-aliased as a fill's are: its coverage is that of the rectangle it sweeps, byte for
// byte, along an axis and on a diagonal, and under a transform whose pen is stretched.
TEST(CanvasStroker, EdgesMatchTheFillOfTheSameShape) {
  struct Case {
    const char* name;
    PathCommands line;
    double width;
    Matrix transform;
    std::vector<Point> corners;
  };
  const double r = std::sqrt(2.0);
  const std::vector<Case> cases = {
      {"horizontal", {{0, 10.3, 20.6}, {1, 60.7, 20.6}}, 3.2, kIdentity,
       {{10.3f, 19.0f}, {60.7f, 19.0f}, {60.7f, 22.2f}, {10.3f, 22.2f}}},
      {"diagonal", {{0, 10, 10}, {1, 30, 30}}, 2 * r, kIdentity, {{11, 9}, {31, 29}, {29, 31}, {9, 11}}},
      {"stretched pen", {{0, 10.25, 30.5}, {1, 60.25, 30.5}}, 2, {2, 0, 0, 3, 0.25, 0.5},
       {{10.25f, 27.5f}, {60.25f, 27.5f}, {60.25f, 33.5f}, {10.25f, 33.5f}}},
  };
  for (const Case& c : cases) {
    const Ink ink(c.line, pen(c.width, "butt", "miter"), c.transform);
    Path rect;
    rect.segments.push_back({PathOp::Move, {c.corners[0]}});
    for (std::size_t i = 1; i < c.corners.size(); ++i) rect.segments.push_back({PathOp::Line, {c.corners[i]}});
    rect.segments.push_back({PathOp::Close, {}});
    CoverageMask fill(100, 100);
    fill.fill_path(rect, FillRule::NonZero, {0, 0, 100, 100});
    int differing = 0;
    for (std::uint32_t y = 0; y < 100; ++y) {
      for (std::uint32_t x = 0; x < 100; ++x) differing += ink.mask.at(x, y) != fill.at(x, y);
    }
    EXPECT_EQ(differing, 0) << c.name;
    EXPECT_GT(ink.area(), 40) << c.name;
  }
}

// A quadratic's sides are quadratics too, each lying half the width from the centre curve along its whole length
// (within a tenth of a pixel here), one to a side for each piece that turns at most a quarter turn: this one turns
// 127° and is halved once, each half's side one quadratic.
TEST(CanvasStroker, QuadraticsAreStrokedWithOffsetQuadratics) {
  const auto centre_at = [](double t) {
    const double u = 1 - t;
    return Point{static_cast<float>(u * u * 10 + 2 * u * t * 50 + t * t * 90),
                 static_cast<float>(u * u * 80 + t * t * 80)};
  };
  const auto distance_to_centre = [&](double x, double y) {
    double best = 1e9;
    for (int i = 0; i <= 20000; ++i) {
      const Point p = centre_at(i / 20000.0);
      best = std::min(best, std::hypot(x - p.x, y - p.y));
    }
    return best;
  };
  for (const double width : {1.5, 4.0, 10.0}) {
    PreparedStroke stroke;
    stroke.centre.segments = {{PathOp::Move, {Point{10, 80}}}, {PathOp::Quad, {Point{50, 0}, Point{90, 80}}}};
    stroke.width = width;
    const Path outline = stroke_outline(stroke);
    int quads = 0;
    Point from;
    for (const Segment& s : outline.segments) {
      if (s.op == PathOp::Quad) {
        ++quads;
        for (const double t : {0.25, 0.5, 0.75}) {
          const double u = 1 - t;
          const double x = u * u * from.x + 2 * u * t * s.p[0].x + t * t * s.p[1].x;
          const double y = u * u * from.y + 2 * u * t * s.p[0].y + t * t * s.p[1].y;
          EXPECT_NEAR(distance_to_centre(x, y), width / 2, 0.1) << width << " at " << x << ", " << y;
        }
      }
      if (s.op != PathOp::Close) from = s.op == PathOp::Quad ? s.p[1] : s.p[0];
    }
    EXPECT_EQ(quads, 4) << width;
  }
}

// An arc whose radius is no more than the pen's half width: its sides are offset from the arc's own ends and
// tangents, so a pen as wide as the arc's diameter meets its centre exactly and leaves the quadrant the arc does
// not reach clear; a wider pen folds the inner side past the centre into the opposite quadrant, and a whole circle
// stroked wider than it keeps a hole there, as the browser strokes them.
TEST(CanvasStroker, ArcsTighterThanThePenFoldTheirInnerSide) {
  // A move to the arc's start, then the arc about (50, 50) of radius r from `start` through `sweep`.
  const auto arc = [](double r, double start, double sweep) {
    return PathCommands{{0, 50 + r * std::cos(start), 50 + r * std::sin(start)},
                        {5, 50, 50, r, r, 0, start, sweep, 1, 0, 0, 1, 0, 0}};
  };
  struct Case {
    const char* name;
    PathCommands path;
    double width;
    std::vector<std::array<int, 2>> ink, clear;  // pixels fully covered, and not covered at all
  };
  const std::vector<Case> cases = {
      {"three quarters, the pen reaching the centre", arc(20, 0, 3 * kPi / 2), 40,
       {{48, 51}, {51, 51}, {48, 48}, {30, 30}}, {{50, 48}, {51, 49}, {52, 47}, {50, 40}, {60, 49}}},
      {"a quarter, the pen past the centre", arc(10, 0, -kPi / 2), 60, {{55, 45}, {44, 55}, {36, 52}},
       {{55, 55}, {45, 45}, {52, 70}, {70, 52}}},
      {"a closed circle", [&] {
         PathCommands c = arc(3, 0, 2 * kPi);
         c.push_back({4});
         return c;
       }(),
       20, {{50, 41}, {58, 50}, {44, 55}}, {{49, 49}, {50, 50}, {47, 50}}},
  };
  for (const Case& c : cases) {
    const std::optional<Path> path = build_canvas_path(c.path, kStrokeArcCuts);
    ASSERT_TRUE(path) << c.name;
    const std::optional<PreparedStroke> stroke = stroke_canvas_path(*path, pen(c.width, "butt", "miter"), kIdentity);
    ASSERT_TRUE(stroke) << c.name;
    CoverageMask mask(100, 100);
    mask.fill_stroke(*stroke, {0, 0, 100, 100});
    for (const auto& [x, y] : c.ink) EXPECT_EQ(mask.at(x, y), 255) << c.name << " at " << x << ", " << y;
    for (const auto& [x, y] : c.clear) EXPECT_EQ(mask.at(x, y), 0) << c.name << " at " << x << ", " << y;
  }
}

// A wide round pen over a path of many sharp corners is cut into no more lines than the flattening budget allows
// (at the tolerance alone these 2,000 near-reversals would make over six million).
TEST(CanvasStroker, ManyWideRoundJoinsStayWithinTheBudget) {
  Path zigzag;
  zigzag.segments.push_back({PathOp::Move, {Point{0, 0}}});
  for (int i = 1; i <= 2000; ++i) zigzag.segments.push_back({PathOp::Line, {Point{i * 0.5f, i % 2 == 1 ? 10.0f : 0}}});
  PreparedStroke stroke;
  stroke.centre = zigzag;
  stroke.width = 4e5;
  stroke.join = LineJoin::Round;
  stroke.cap = LineCap::Round;
  const Path outline = stroke_outline(stroke);
  EXPECT_LE(outline.segments.size(), kFlattenBudget + 10 * 2000);
  EXPECT_GT(outline.segments.size(), 4 * 2000);
}

// A round cap is cut as the browser cuts it, as a filled half circle would be: a 16 px pen's cap is two quarter
// turns, each two quadratics (a single one strays 0.48 px), each cut into two lines. So it has 7 points between its
// sides, where the tolerance alone would take 22, and the quadratics' middles lie outside the circle.
TEST(CanvasStroker, RoundCapsAreCutAsAFilledArc) {
  PreparedStroke stroke;
  stroke.centre.segments = {{PathOp::Move, {Point{0, 0}}}, {PathOp::Line, {Point{100, 0}}}};
  stroke.width = 16;
  stroke.cap = LineCap::Round;
  const Path outline = stroke_outline(stroke);
  std::vector<double> cap;  // the distances from the end of the points beyond it
  for (const Segment& s : outline.segments) {
    if (s.op != PathOp::Close && s.p[0].x > 100.01f) cap.push_back(std::hypot(s.p[0].x - 100.0, s.p[0].y));
  }
  ASSERT_EQ(cap.size(), 7u);
  for (const double r : cap) EXPECT_GE(r, 8 - 1e-4);
  EXPECT_NEAR(*std::max_element(cap.begin(), cap.end()), 8 * (std::cos(kPi / 8) + 1 / std::cos(kPi / 8)) / 2, 1e-3);
}

// The hit test asks the same outline: the miter's tip is ink within the limit, and past it only the bevel is.
TEST(CanvasStroker, HitTestFollowsTheJoin) {
  const std::optional<Path> path = build_canvas_path({{0, 10, 40}, {1, 40, 40}, {1, 40, 10}});
  ASSERT_TRUE(path);
  const auto within = stroke_canvas_path(*path, pen(6, "butt", "miter"), kIdentity);
  const auto past = stroke_canvas_path(*path, pen(6, "butt", "miter", 1.4), kIdentity);
  ASSERT_TRUE(within && past);
  EXPECT_TRUE(stroke_contains(*within, 42.5, 42.5));
  EXPECT_FALSE(stroke_contains(*past, 42.5, 42.5));
  EXPECT_TRUE(stroke_contains(*past, 41, 41));
  EXPECT_FALSE(stroke_contains(*within, 30, 30));  // inside the corner, clear of both lines
}

}  // namespace
}  // namespace zog::draw::canvas2d
