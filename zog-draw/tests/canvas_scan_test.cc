#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <numbers>
#include <optional>
#include <vector>

#include "zog-draw/canvas2d/geometry.h"
#include "zog-draw/canvas2d/records.h"
#include "zog-draw/canvas2d/raster/coverage.h"
#include "zog-draw/canvas2d/raster/pixels.h"
#include "zog-draw/canvas2d/raster/scan.h"

namespace zog::draw::canvas2d {
namespace {

using Polygon = std::vector<Point>;

Path polygon_path(const std::vector<Polygon>& polygons) {
  Path path;
  for (const Polygon& polygon : polygons) {
    path.segments.push_back({PathOp::Move, {polygon[0]}});
    for (std::size_t i = 1; i < polygon.size(); ++i) path.segments.push_back({PathOp::Line, {polygon[i]}});
    path.segments.push_back({PathOp::Close, {}});
  }
  return path;
}

// The polygon cut to the half-plane where `inside` holds (Sutherland–Hodgman), `cut` giving the crossing point.
template <class Inside, class Cut>
std::vector<std::array<double, 2>> clip_half(const std::vector<std::array<double, 2>>& in, Inside inside, Cut cut) {
  std::vector<std::array<double, 2>> out;
  for (std::size_t i = 0; i < in.size(); ++i) {
    const auto& a = in[i];
    const auto& b = in[(i + 1) % in.size()];
    if (inside(a)) out.push_back(a);
    if (inside(a) != inside(b)) out.push_back(cut(a, b));
  }
  return out;
}

// The signed area of a simple polygon within pixel (x, y), by clipping it to the pixel's square.
double area_in_pixel(const Polygon& polygon, int x, int y) {
  std::vector<std::array<double, 2>> p;
  for (const Point& q : polygon) p.push_back({q.x, q.y});
  for (int axis = 0; axis < 2; ++axis) {
    const double lo = axis == 0 ? x : y, hi = lo + 1;
    auto at = [axis](const std::array<double, 2>& a, const std::array<double, 2>& b, double v) {
      const double t = (v - a[axis]) / (b[axis] - a[axis]);
      return std::array<double, 2>{a[0] + t * (b[0] - a[0]), a[1] + t * (b[1] - a[1])};
    };
    p = clip_half(p, [&](const auto& a) { return a[axis] >= lo; }, [&](const auto& a, const auto& b) { return at(a, b, lo); });
    p = clip_half(p, [&](const auto& a) { return a[axis] <= hi; }, [&](const auto& a, const auto& b) { return at(a, b, hi); });
  }
  double twice = 0;
  for (std::size_t i = 0; i < p.size(); ++i) {
    const auto& a = p[i];
    const auto& b = p[(i + 1) % p.size()];
    twice += a[0] * b[1] - b[0] * a[1];
  }
  return std::abs(twice) / 2;
}

TEST(CanvasScan, SimplePolygonsCoverTheirExactArea) {
  // Corners on the 1/256 grid, so only the rounding of where edges cross pixel sides (half a 256th of a pixel)
  // stands between the bytes and the exact areas: a level at most.
  struct Case {
    const char* name;
    Polygon polygon;
  };
  const Case cases[] = {
      {"triangle", {{1.25f, 0.5f}, {14.75f, 3.125f}, {6.5f, 13.875f}}},
      {"sliver", {{0.5f, 7.25f}, {15.5f, 7.75f}, {15.5f, 8.0f}}},
      {"concave arrow", {{2, 2}, {14, 8}, {2, 14}, {6.5f, 8}}},
      {"past the top left", {{-9.5f, -3.25f}, {12.25f, 1.5f}, {4.75f, 15.5f}}},
      {"steep", {{7.125f, 0.25f}, {7.875f, 15.75f}, {6.5f, 15.75f}}},
  };
  for (const Case& c : cases) {
    CoverageMask mask(16, 16);
    mask.fill_path(polygon_path({c.polygon}), FillRule::NonZero, {0, 0, 16, 16});
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 16; ++x) {
        const double exact = area_in_pixel(c.polygon, x, y) * 255;
        ASSERT_LE(std::abs(mask.at(x, y) - exact), 1.0) << c.name << " at " << x << "," << y;
      }
    }
  }
}

TEST(CanvasScan, FillRulesFoldTheWinding) {
  // Two squares wound the same way overlap in [4, 8) × [4, 8); a third, wound backwards, cancels one of them in
  // its own part. Pixels by rule: the overlap is full under non-zero and empty under even-odd.
  const Polygon a{{0, 0}, {8, 0}, {8, 8}, {0, 8}};
  const Polygon b{{4, 4}, {12, 4}, {12, 12}, {4, 12}};
  const Polygon back{{10, 10}, {10, 12}, {12, 12}, {12, 10}};
  struct Case {
    FillRule rule;
    int x, y;
    int expected;
  };
  const Case cases[] = {
      {FillRule::NonZero, 1, 1, 255}, {FillRule::NonZero, 5, 5, 255}, {FillRule::NonZero, 11, 11, 0},
      {FillRule::EvenOdd, 1, 1, 255}, {FillRule::EvenOdd, 5, 5, 0},   {FillRule::EvenOdd, 11, 11, 0},
      {FillRule::EvenOdd, 9, 9, 255}, {FillRule::NonZero, 13, 13, 0},
  };
  for (const Case& c : cases) {
    CoverageMask mask(14, 14);
    mask.fill_path(polygon_path({a, b, back}), c.rule, {0, 0, 14, 14});
    EXPECT_EQ(mask.at(c.x, c.y), c.expected) << static_cast<int>(c.rule) << " at " << c.x << "," << c.y;
  }
  // A rectangle drawn twice over a pixel and a half: the whole pixel's winding area of 2 is full under non-zero
  // and folds to empty under even-odd; the half pixel's area of 2 × 0.5 counts as one whole under both.
  const Polygon half{{0.5f, 0}, {2, 0}, {2, 1}, {0.5f, 1}};
  CoverageMask nonzero(2, 1), evenodd(2, 1);
  nonzero.fill_path(polygon_path({half, half}), FillRule::NonZero, {0, 0, 2, 1});
  evenodd.fill_path(polygon_path({half, half}), FillRule::EvenOdd, {0, 0, 2, 1});
  EXPECT_EQ(nonzero.at(0, 0), 255);
  EXPECT_EQ(evenodd.at(0, 0), 255);
  EXPECT_EQ(evenodd.at(1, 0), 0);
}

Path curved_path() {
  // A circle of radius 9 in cubics of π/8, and a quadratic lobe reaching far past the left side.
  Path path;
  const double cx = 20.3, cy = 15.6, r = 9, k = 4.0 / 3.0 * std::tan(std::numbers::pi / 32);
  auto pt = [](double x, double y) { return Point{static_cast<float>(x), static_cast<float>(y)}; };
  path.segments.push_back({PathOp::Move, {pt(cx + r, cy)}});
  for (int i = 0; i < 16; ++i) {
    const double a0 = i * std::numbers::pi / 8, a1 = (i + 1) * std::numbers::pi / 8;
    path.segments.push_back({PathOp::Cubic,
                             {pt(cx + r * (std::cos(a0) - k * std::sin(a0)), cy + r * (std::sin(a0) + k * std::cos(a0))),
                              pt(cx + r * (std::cos(a1) + k * std::sin(a1)), cy + r * (std::sin(a1) - k * std::cos(a1))),
                              pt(cx + r * std::cos(a1), cy + r * std::sin(a1))}});
  }
  path.segments.push_back({PathOp::Move, {pt(6.4, 2.2)}});
  path.segments.push_back({PathOp::Quad, {pt(-400.5, 14.1), pt(8.7, 29.3)}});
  return path;
}

TEST(CanvasScan, CurvesCoverTheirArea) {
  // Chords take at most the flattening tolerance from the area along each unit of curve.
  struct Case {
    const char* name;
    Path path;
    double area;
    double curve_length;
  };
  auto pt = [](double x, double y) { return Point{static_cast<float>(x), static_cast<float>(y)}; };
  Path circle = curved_path();
  circle.segments.resize(17);
  Path lobe;  // a parabolic segment: two thirds of its base times its height
  lobe.segments = {{PathOp::Move, {pt(2, 20)}}, {PathOp::Quad, {pt(12, 0), pt(22, 20)}}};
  const Case cases[] = {{"circle", circle, std::numbers::pi * 81, 2 * std::numbers::pi * 9},
                        {"quadratic", lobe, 2.0 / 3.0 * 20 * 10, 29.6}};
  for (const Case& c : cases) {
    CoverageMask mask(40, 32);
    mask.fill_path(c.path, FillRule::NonZero, {0, 0, 40, 32});
    double area = 0;
    for (std::uint32_t y = 0; y < 32; ++y) {
      for (std::uint32_t x = 0; x < 40; ++x) area += mask.at(x, y) / 255.0;
    }
    EXPECT_LT(area, c.area + 0.1) << c.name;
    EXPECT_GT(area, c.area - c.curve_length * kFillTolerance - 0.1) << c.name;
  }
}

TEST(CanvasScan, CirclesTakeTheBrowsersChords) {
  // Each curve is cut into a power of two of lines within the tolerance: a circle of sixteen arcs (π/8 each) fills
  // the regular polygon through the ends of its chords, 4, 8 and 16 of them a quarter turn at radius 10, 20 and 100
  // as the browser's filled circles measure (curves cut finer would leave a fraction of the polygon's shortfall).
  struct Case {
    double radius;
    int chords;  // around the whole circle
  };
  for (const Case& c : {Case{10, 16}, Case{20, 32}, Case{50, 64}, Case{100, 64}}) {
    const double k = 4.0 / 3.0 * std::tan(std::numbers::pi / 32), cx = 120.3, cy = 110.6, r = c.radius;
    auto pt = [](double x, double y) { return Point{static_cast<float>(x), static_cast<float>(y)}; };
    Path circle;
    circle.segments.push_back({PathOp::Move, {pt(cx + r, cy)}});
    for (int i = 0; i < 16; ++i) {
      const double a0 = i * std::numbers::pi / 8, a1 = (i + 1) * std::numbers::pi / 8;
      circle.segments.push_back(
          {PathOp::Cubic,
           {pt(cx + r * (std::cos(a0) - k * std::sin(a0)), cy + r * (std::sin(a0) + k * std::cos(a0))),
            pt(cx + r * (std::cos(a1) + k * std::sin(a1)), cy + r * (std::sin(a1) - k * std::cos(a1))),
            pt(cx + r * std::cos(a1), cy + r * std::sin(a1))}});
    }
    circle.segments.push_back({PathOp::Close, {}});
    CoverageMask mask(240, 220);
    mask.fill_path(circle, FillRule::NonZero, {0, 0, 240, 220});
    double area = 0;
    for (std::uint32_t y = 0; y < 220; ++y) {
      for (std::uint32_t x = 0; x < 240; ++x) area += mask.at(x, y) / 255.0;
    }
    const double polygon = c.chords / 2.0 * r * r * std::sin(2 * std::numbers::pi / c.chords);
    // Each pixel's coverage byte is rounded: half a level per edge pixel at most.
    EXPECT_NEAR(area, polygon, 2 * std::numbers::pi * r * 1.5 / 510) << r;
  }
}

// On quarter rows a line's ends move to the nearest quarter of a pixel down the page (halves further down, as the
// browser's do: a bottom edge at 0.375 covers half the row), so a bottom edge at 0.3 covers a quarter of the row;
// exact rows keep 0.3. A corner a hair from halfway goes the way it lies, not the way its rounding to a subunit
// would send it. Canvas fills take quarter rows, except a rectangle, which covers its exact area.
TEST(CanvasScan, QuarterRowsMoveLineEnds) {
  struct Case {
    float bottom;
    RowGrid grid;
    int coverage;
  };
  const Case cases[] = {
      {0.3f, RowGrid::Exact, 77},      {0.3f, RowGrid::Quarters, 64},  {0.375f, RowGrid::Quarters, 128},
      {0.3749f, RowGrid::Quarters, 64}, {0.125f, RowGrid::Quarters, 64},
      {0.4f, RowGrid::Quarters, 128},  {0.9f, RowGrid::Quarters, 255}, {0.1f, RowGrid::Quarters, 0},
  };
  for (const Case& c : cases) {
    // A slanted top (from y -1 to -2) keeps it from being a rectangle; only row 0 is looked at.
    const Polygon quad = {{0, -1}, {16, -2}, {16, c.bottom}, {0, c.bottom}};
    CoverageMask mask(16, 1);
    mask.fill_path(polygon_path({quad}), FillRule::NonZero, {0, 0, 16, 1}, 0, 0, c.grid);
    EXPECT_EQ(mask.at(8, 0), c.coverage) << c.bottom << " grid " << static_cast<int>(c.grid);
  }

  const auto draw_alpha = [](PathCommands path) {
    CanvasBitmap b = *CanvasBitmap::create(16, 4, true);
    Draw d;
    d.path = std::move(path);
    d.rule = "nonzero";
    d.paint.color = {0, 0, 0, 1};
    raster_canvas_draw(b, d, {});
    return b.pixels[(1 * 16 + 8) * 4 + 3];
  };
  EXPECT_EQ(draw_alpha({{0, 0, 0}, {1, 16, 0.5}, {1, 16, 1.3}, {1, 0, 1.3}, {4}}), 64);
  EXPECT_EQ(draw_alpha({{0, 0, 0}, {1, 16, 0}, {1, 16, 1.375}, {1, 0, 1.375}, {4}}), 96);
}

// A convex outline crosses each row boundary, and has its corners, on the nearest sixteenth of a pixel across, as
// the browser's fills of convex shapes do; any other path keeps its exact crossings. The left edge runs from
// (10, 0) to (10.5, 100): at rows 28 and 29 it is 10.14 and 10.145 across, a sixteenth off 10.125.
TEST(CanvasScan, ConvexOutlinesCrossRowsOnSixteenths) {
  const auto coverage = [](const Path& path, int x, int y) {
    CoverageMask mask(40, 110);
    mask.fill_path(path, FillRule::NonZero, {0, 0, 40, 110}, 0, 0, RowGrid::Quarters);
    return static_cast<int>(mask.at(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)));
  };
  const Polygon convex = {{10, 0}, {30, 0}, {30, 100}, {10.5f, 100}};
  const Polygon concave = {{10, 0}, {30, 0}, {20, 50}, {30, 100}, {10.5f, 100}};
  const Polygon apart = {{35, 0}, {38, 0}, {38, 3}};
  Path curved;  // the convex outline with its left edge drawn as a (straight) quadratic
  curved.segments = {{PathOp::Move, {Point{10.5f, 100}}},
                     {PathOp::Quad, {Point{10.25f, 50}, Point{10, 0}}},
                     {PathOp::Line, {Point{30, 0}}},
                     {PathOp::Line, {Point{30, 100}}},
                     {PathOp::Close, {}}};
  struct Case {
    const char* name;
    Path path;
    int at_row_28;
  };
  const Case cases[] = {
      {"convex", polygon_path({convex}), 224},
      {"convex with a curve", curved, 224},
      {"concave", polygon_path({concave}), 219},
      {"two subpaths", polygon_path({convex, apart}), 219},
  };
  for (const Case& c : cases) EXPECT_EQ(coverage(c.path, 10, 28), c.at_row_28) << c.name;

  // A corner's x goes to a sixteenth too: an upright edge at 10.03 covers 15/16 of its column, not 0.97; the same
  // edge of a concave path lies at the subunit at or left of 10.03, 7/256 into the column (the browser's bytes).
  const Polygon upright = {{10.03f, 0}, {30, 0}, {30, 100}, {10.03f, 100}};
  const Polygon upright_concave = {{10.03f, 0}, {30, 0}, {20, 50}, {30, 100}, {10.03f, 100}};
  EXPECT_EQ(coverage(polygon_path({upright}), 10, 50), 240);
  EXPECT_EQ(coverage(polygon_path({upright_concave}), 10, 50), 249);
}

// Straight strokes 1.5 wide at 45 and 66 degrees, black on a clear canvas, against the browser's alpha bytes: each
// side runs from its top end at its run (cut down to a 64th of a pixel) over its rise, crosses whole rows on
// sixteenths, and the corners it cuts off pixels are the browser's triangles, from the side's own rows per pixel
// across. Its exact slope and areas miss each of these by 4 to 20 levels.
TEST(CanvasScan, StraightStrokesTakeTheBrowsersSlopesAndTriangles) {
  CoverageMask mask(100, 80);
  for (const double degrees : {45.0, 66.0}) {
    const double x = degrees == 45 ? 10.3 : 50.3, y = 10.2, a = degrees * std::numbers::pi / 180;
    const std::optional<Path> line = build_canvas_path({{0, x, y}, {1, x + 40 * std::cos(a), y + 40 * std::sin(a)}});
    ASSERT_TRUE(line);
    const std::optional<PreparedStroke> stroke =
        stroke_canvas_path(*line, StrokeStyle{1.5, "butt", "miter", 10, {}, 0}, kIdentity);
    ASSERT_TRUE(stroke);
    CoverageMask one(100, 80);
    one.fill_stroke(*stroke, {0, 0, 100, 80}, 0, 0, RowGrid::Quarters);
    for (std::uint32_t row = 0; row < 80; ++row) {
      for (std::uint32_t col = 0; col < 100; ++col) mask.row(row)[col] |= one.at(col, row);
    }
  }
  struct Pixel {
    std::uint32_t x, y;
    int browser;
  };
  for (const Pixel& p : {Pixel{20, 21, 124}, Pixel{21, 22, 108}, Pixel{24, 25, 108}, Pixel{37, 38, 108},
                         Pixel{49, 11, 9}, Pixel{53, 15, 112}, Pixel{53, 18, 216}, Pixel{56, 22, 136},
                         Pixel{60, 31, 144}}) {
    EXPECT_NEAR(mask.at(p.x, p.y), p.browser, 1) << p.x << ", " << p.y;
  }
}

// A path that is not one convex outline has its points at the subunit at or left of them and its edges' crossings of
// the rows kept exactly from those, and a pixel's coverage is its whole 256ths: the browser's bytes for upright edges
// at six places across (the shape to their right) and for an edge leaning half a pixel over 128 rows, the shape on
// either side of it. Points at their nearest subunit and rounded 256ths miss 3 of these 10.
TEST(CanvasScan, ConcavePathsTakeTheSubunitLeftOfTheirPoints) {
  struct Case {
    std::vector<Point> shape;
    std::uint32_t x, y;
    int browser;
  };
  const auto upright = [](float x, float top) {
    return std::vector<Point>{{x, top}, {x + 20, top}, {x + 12, top + 30}, {x + 20, top + 60}, {x, top + 60}};
  };
  const std::vector<Point> leaning_right = {{82.04166666666667f, 8}, {102.04166666666667f, 8}, {94.04166666666667f, 68},
                                            {102.04166666666667f, 136}, {82.54166666666667f, 136}};
  const std::vector<Point> leaning_left = {{62.54166666666667f, 148}, {82.54166666666667f, 148},
                                           {83.04166666666667f, 276}, {62.54166666666667f, 276},
                                           {70.54166666666667f, 208}};
  const Case cases[] = {
      {upright(13.463006973266602f, 8), 13, 28, 138},   {upright(513.0408935546875f, 8), 513, 28, 246},
      {upright(263.5904235839844f, 78), 263, 98, 105},  {upright(13.266733169555664f, 148), 13, 168, 188},
      {upright(513.0234985351562f, 148), 513, 168, 250}, {upright(263.08349609375f, 218), 263, 238, 235},
      {leaning_right, 82, 38, 215},                     {leaning_right, 82, 85, 168},
      {leaning_left, 82, 178, 168},                     {leaning_left, 82, 225, 215},
  };
  for (const Case& c : cases) {
    CoverageMask mask(540, 290);
    mask.fill_path(polygon_path({c.shape}), FillRule::NonZero, {0, 0, 540, 290}, 0, 0, RowGrid::Quarters);
    EXPECT_EQ(mask.at(c.x, c.y), c.browser) << c.shape[0].x << " at " << c.x << ", " << c.y;
  }
}

// A path's quadratics are cut where they turn in y, each piece into lines by the browser's count and points (forward
// differences in fixed point, the points on quarter rows, those a long step down on whole rows along their line).
// Bytes read from the browser's canvas, filling each shape alone: one whose top lies inside its quadratic (a flat
// chord), one whose bottom does, and an upright one whose long steps take whole rows. Cut within the tolerance at
// even steps, each of these pixels was 12 to 63 levels off.
//
// Two pixels of the closed curve with its bottom inside, where the curve runs nearly flat across many columns of a
// row, are allowed 3 levels: there the browser's shares of the columns are not the triangles and areas modelled here.
TEST(CanvasScan, QuadraticsAreCutAsTheBrowsersAre) {
  auto pt = [](float x, float y) { return Point{x, y}; };
  struct Pixel {
    int x, y, browser;
    int allowed = 1;
  };
  struct Case {
    const char* name;
    Path path;
    std::vector<Pixel> pixels;
  };
  std::vector<Case> cases(3);
  cases[0] = {"top inside", {}, {{24, 22, 41}, {38, 22, 60}, {23, 23, 184}, {20, 24, 63}, {37, 22, 137}}};
  cases[0].path.segments = {{PathOp::Move, {pt(5.3f, 40.2f)}}, {PathOp::Quad, {pt(30.1f, 2.7f), pt(60.6f, 40.2f)}},
                            {PathOp::Close, {}}};
  cases[1] = {"bottom inside", {}, {{94, 35, 161, 3}, {91, 34, 183}, {112, 35, 17}, {127, 27, 43}, {120, 31, 172, 3}}};
  cases[1].path.segments = {{PathOp::Move, {pt(70.2f, 20.4f)}},
                            {PathOp::Quad, {pt(100.7f, 50.3f), pt(130.4f, 25.1f)}},
                            {PathOp::Line, {pt(130.4f, 5)}},
                            {PathOp::Close, {}}};
  cases[2] = {"upright", {}, {{146, 8, 155}, {170, 34, 96}, {169, 27, 64}, {153, 12, 194}, {145, 7, 28}}};
  cases[2].path.segments = {{PathOp::Move, {pt(140.5f, 5.5f)}},
                            {PathOp::Quad, {pt(195.2f, 30.3f), pt(150.1f, 55.7f)}},
                            {PathOp::Close, {}}};
  for (const Case& c : cases) {
    CoverageMask mask(200, 60);
    mask.fill_path(c.path, FillRule::NonZero, {0, 0, 200, 60}, 0, 0, RowGrid::Quarters);
    for (const Pixel& p : c.pixels) {
      EXPECT_NEAR(mask.at(static_cast<std::uint32_t>(p.x), static_cast<std::uint32_t>(p.y)), p.browser, p.allowed)
          << c.name << " at " << p.x << "," << p.y;
    }
  }
}

// A quadratic that crosses an edge of the surface is cut where it crosses, each cut point on the edge, and the
// pieces run along the same curve; one within the surface, and any other segment, is left as it is.
TEST(CanvasScan, QuadraticsAreCutAtTheSurfaceEdges) {
  const auto on_curve = [](Point a, Point b, Point c, double t) {
    const double u = 1 - t;
    return Point{static_cast<float>(u * u * a.x + 2 * u * t * b.x + t * t * c.x),
                 static_cast<float>(u * u * a.y + 2 * u * t * b.y + t * t * c.y)};
  };
  // The distance from `p` to the quadratic a, b, c, over fine steps.
  const auto off = [&](Point p, Point a, Point b, Point c) {
    double best = 1e9;
    for (int i = 0; i <= 4000; ++i) {
      const Point q = on_curve(a, b, c, i / 4000.0);
      best = std::min(best, std::hypot(static_cast<double>(p.x - q.x), static_cast<double>(p.y - q.y)));
    }
    return best;
  };
  struct Case {
    const char* name;
    Point a, b, c;
    std::size_t pieces;
  };
  const std::vector<Case> cases = {
      {"over the top and in at the left", {-12.2f, 1.7f}, {-3.1f, -6}, {30.5f, 6.9f}, 4},
      {"across the left", {-8, 20}, {4, 10}, {20, 30}, 2},
      {"twice over the bottom, once out at the left", {30, 40}, {-20, 70}, {-10, 20}, 4},
      {"within", {10, 10}, {50, 0}, {90, 45}, 1},
  };
  for (const Case& c : cases) {
    Path path;
    path.segments = {{PathOp::Move, {c.a}}, {PathOp::Quad, {c.b, c.c}}, {PathOp::Line, {Point{5, 45}}},
                     {PathOp::Close, {}}};
    const Path cut = cut_quads_at_surface_edges(path, 100, 50);
    ASSERT_EQ(cut.segments.size(), path.segments.size() - 1 + c.pieces) << c.name;
    EXPECT_EQ(cut.segments[cut.segments.size() - 2].op, PathOp::Line) << c.name;
    Point from = c.a;
    for (std::size_t i = 1; i <= c.pieces; ++i) {
      const Segment& s = cut.segments[i];
      ASSERT_EQ(s.op, PathOp::Quad) << c.name;
      const Point to = s.p[1];
      if (i < c.pieces) {
        EXPECT_TRUE(to.x == 0 || to.x == 100 || to.y == 0 || to.y == 50) << c.name << " cut at " << to.x << ", " << to.y;
      }
      for (const double t : {0.0, 0.3, 0.7, 1.0}) EXPECT_LT(off(on_curve(from, s.p[0], to, t), c.a, c.b, c.c), 0.01) << c.name;
      from = to;
    }
    EXPECT_EQ(from.x, c.c.x) << c.name;
    EXPECT_EQ(from.y, c.c.y) << c.name;
  }
}

// A filled ellipse whose edge runs just outside the surface's corner, over its top and out at its side, covers the
// corner pixel wholly, as the browser's does: its quadratics are walked from where they enter the surface (walked
// from their ends off it, the quarter rows' rounding there left the pixel at 234).
TEST(CanvasScan, CurvesAreWalkedFromWhereTheyEnterTheSurface) {
  struct Case {
    const char* name;
    double cy;
    std::uint32_t height, x, y;
  };
  const std::vector<Case> cases = {{"over the top", 25, 50, 0, 0}, {"over the top, right", 25, 50, 99, 0},
                                   {"out at the side", 30, 60, 0, 5}, {"out at the side, right", 30, 60, 99, 5}};
  for (const Case& c : cases) {
    CanvasBitmap b = *CanvasBitmap::create(100, c.height, true);
    Draw d;
    d.path = {{0, 162, c.cy}, {5, 50, c.cy, 112, 28, 0, 0, 2 * std::numbers::pi, 1, 0, 0, 1, 0, 0}};
    d.rule = "nonzero";
    d.paint.color = {0, 0, 0, 1};
    raster_canvas_draw(b, d, {});
    EXPECT_EQ(b.pixels[(std::size_t{c.y} * 100 + c.x) * 4 + 3], 255) << c.name;
  }
}

// Bytes read from the browser's canvas, each polygon filled alone. Where its left side turns a quarter into row 7
// onto a line a little steeper, the browser runs the line above on through the row (pixel 11 gets 25, not 0); a
// sharp turn, a turn of more than a pixel per row, and one that grows flatter on a side leaning right down the page
// are covered as they lie; one that grows flatter on a side leaning left is run on too (pixel 26 of row 12 gets 252,
// not 247), whichever way round the outline goes. Where the turn that grows flatter leaning right is covered as it
// lies, the line above it, at the browser's slope, leaves pixel 132 of row 12 up to 8 levels darker than the browser's.
TEST(CanvasScan, ConvexOutlinesRunGentleTurnsOnThroughTheirRow) {
  struct Pixel {
    std::uint32_t x, y;
    int browser;
    int allowed = 2;
  };
  struct Case {
    const char* name;
    std::vector<Point> points;
    std::vector<Pixel> pixels;
  };
  const std::vector<Case> cases = {
      {"gentle",
       {{16.3438f, 5.5f}, {12.8828f, 7.25f}, {9.8555f, 9.75f}, {9.8555f, 14}, {30, 14}, {30, 5.5f}},
       {{11, 7, 25}, {12, 7, 142}, {13, 7, 246}, {10, 8, 6}}},
      {"sharp",
       {{56.3438f, 5.5f}, {52.8828f, 7.25f}, {52.8828f, 14}, {65, 14}, {65, 5.5f}},
       {{51, 7, 0}, {52, 7, 24}, {53, 7, 246}}},
      {"more than a pixel",
       {{96.3438f, 5.5f}, {92.8828f, 7.25f}, {91.3828f, 9.75f}, {91.3828f, 14}, {105, 14}, {105, 5.5f}},
       {{91, 7, 0}, {92, 7, 66}}},
      {"flatter",
       {{136.3438f, 14.5f}, {132.8828f, 12.75f}, {129.8555f, 10.25f}, {129.8555f, 6}, {145, 6}, {145, 14.5f}},
       {{132, 12, 110, 8}, {133, 13, 25}}},
      {"flatter, leaning left",
       {{23.6562f, 14.5f}, {27.1172f, 12.75f}, {30.1445f, 10.25f}, {30.1445f, 6}, {15, 6}, {15, 14.5f}},
       {{26, 12, 252}, {29, 12, 0}, {26, 13, 25}}},
      {"flatter, leaning left, the other way round",
       {{15, 14.5f}, {15, 6}, {30.1445f, 6}, {30.1445f, 10.25f}, {27.1172f, 12.75f}, {23.6562f, 14.5f}},
       {{26, 12, 252}, {29, 12, 0}, {26, 13, 25}}},
  };
  for (const Case& c : cases) {
    Path path;
    path.segments.push_back({PathOp::Move, {c.points[0]}});
    for (std::size_t i = 1; i < c.points.size(); ++i) path.segments.push_back({PathOp::Line, {c.points[i]}});
    path.segments.push_back({PathOp::Close, {}});
    CoverageMask mask(160, 22);
    mask.fill_path(path, FillRule::NonZero, {0, 0, 160, 22}, 0, 0, RowGrid::Quarters);
    for (const Pixel& p : c.pixels) {
      EXPECT_NEAR(mask.at(p.x, p.y), p.browser, p.allowed) << c.name << " at " << p.x << "," << p.y;
    }
  }
}

// A line that follows a cut quadratic begins on the quarter row the quadratic's last line ends on, also where the
// end lies a hair below halfway between two quarters (its nearest subunit is the halfway point, which goes down the
// page, while the subunit at or above it goes up): a row open between them would cover the box to its right side.
TEST(CanvasScan, ALineAfterACutQuadraticLeavesNoRowOpen) {
  auto pt = [](float x, float y) { return Point{x, y}; };
  for (const float end_y : {10.124f, 10.126f, 10.374f, 10.5f, 10.0f}) {
    Path path;
    path.segments = {{PathOp::Move, {pt(2.5f, 2.2f)}},
                     {PathOp::Quad, {pt(9.3f, 3.1f), pt(12.2f, end_y)}},
                     {PathOp::Line, {pt(3.1f, 14.6f)}},
                     {PathOp::Close, {}}};
    CoverageMask mask(40, 20);
    mask.fill_path(path, FillRule::NonZero, {0, 0, 40, 20}, 0, 0, RowGrid::Quarters);
    int inked = 0;
    for (std::uint32_t y = 0; y < 20; ++y) {
      for (std::uint32_t x = 0; x < 40; ++x) {
        if (x >= 14) {
          EXPECT_EQ(mask.at(x, y), 0) << "end " << end_y << " at " << x << "," << y;
        }
        inked += mask.at(x, y) == 255;
      }
    }
    EXPECT_GT(inked, 40) << end_y;
  }
}

// A path's coverage is its area in 256ths, held to 255; exact rows keep 255ths.
TEST(CanvasScan, PathCoverageCountsInTwoHundredFiftySixths) {
  struct Case {
    float edge;
    RowGrid grid;
    int coverage;
  };
  const Case cases[] = {
      {10.25f, RowGrid::Quarters, 192},      {10.25f, RowGrid::Exact, 191},
      {10.0625f, RowGrid::Quarters, 240},
      {10.5f, RowGrid::Quarters, 128},       {10.0f, RowGrid::Quarters, 255},
  };
  for (const Case& c : cases) {
    const Polygon quad = {{c.edge, 0}, {20, 0}, {20, 4}, {c.edge, 4}};
    CoverageMask mask(20, 4);
    mask.fill_path(polygon_path({quad}), FillRule::NonZero, {0, 0, 20, 4}, 0, 0, c.grid);
    EXPECT_EQ(mask.at(10, 2), c.coverage) << c.edge << " grid " << static_cast<int>(c.grid);
    EXPECT_EQ(mask.at(15, 2), 255);
  }
}

// A path too large for the browser's small mask (more than 32 pixels across, or more than 1024 bytes of rows at a
// width taken up to a multiple of 4) has its faint and nearly full pixels snapped in rows where one of its lines
// ends. The bytes are the browser's: a shallow edge from a quarter row leaves a pixel 4/256 covered, beside a
// notched square whose right side sets the path's width or whose top sets its height.
TEST(CanvasScan, LargePathsSnapFaintPixelsInRowsWhereLinesEnd) {
  struct Case {
    float right, top;
    int coverage;
  };
  const Case cases[] = {
      {44, 130, 4}, {45, 130, 0},  // 32 and 33 pixels across
      {20, 12, 4},  {20, 11, 0},   // 8 across, 128 and 129 down (1024 and 1032 bytes)
      {24, 55, 4},  {24, 54, 0},   // 12 across, 85 and 86 down (1020 and 1032 bytes)
      {36, 110, 4},                // 24 across and 30 down
  };
  for (const Case& c : cases) {
    const Polygon shelf = {{12.9375f, 136}, {18, 136}, {18, 139.5f}, {14.6375f, 139.5f}, {12.9375f, 139.25f}};
    const float r = c.right, t = c.top;
    const Polygon notch = {{r - 5, t}, {r, t}, {r - 3, t + 2}, {r, t + 4}, {r - 5, t + 4}};
    CoverageMask mask(64, 144);
    mask.fill_path(polygon_path({shelf, notch}), FillRule::NonZero, {0, 0, 64, 144}, 0, 0, RowGrid::Quarters);
    EXPECT_EQ(mask.at(12, 139), c.coverage) << c.right << ", " << c.top;
  }
  // In a wide path, a faint column stays in rows that no line ends inside, and snaps in the row where the notch turns.
  const Polygon post = {{12.9765625f, 36}, {18, 36}, {18, 40}, {12.9765625f, 40}};
  const Polygon notch = {{55, 30}, {60, 30}, {57, 38.5f}, {60, 39}, {55, 39}};
  CoverageMask mask(64, 48);
  mask.fill_path(polygon_path({post, notch}), FillRule::NonZero, {0, 0, 64, 48}, 0, 0, RowGrid::Quarters);
  EXPECT_EQ(mask.at(12, 37), 6);
  EXPECT_EQ(mask.at(12, 38), 0);
  EXPECT_EQ(mask.at(12, 39), 6);
}

TEST(CanvasScan, BytesDoNotDependOnTheBoxOrOrigin) {
  // The same path into the whole mask and into parts of it, some cutting through the curves, some with the mask
  // moved: every byte of a part equals the whole one's, and bytes outside the part are left alone, on exact rows and
  // on a path's quarter rows (whose quadratics are cut another way).
  const Path path = curved_path();
  struct Case {
    PixelBox box;
    std::uint32_t origin_x, origin_y;  // the whole mask's pixel at the part mask's (0, 0)
  };
  const Case cases[] = {
      {{0, 0, 40, 32}, 0, 0},   {{13, 9, 27, 22}, 0, 0}, {{0, 10, 7, 30}, 0, 0},
      {{21, 0, 40, 15}, 0, 0},  {{2, 3, 20, 18}, 11, 6}, {{0, 0, 16, 16}, 17, 12},
  };
  for (const RowGrid grid : {RowGrid::Exact, RowGrid::Quarters}) {
    CoverageMask whole(40, 32);
    whole.fill_path(path, FillRule::NonZero, {0, 0, 40, 32}, 0, 0, grid);
    for (const Case& c : cases) {
      CoverageMask part(40, 32);
      part.fill(77);
      part.fill_path(path, FillRule::NonZero, c.box, c.origin_x, c.origin_y, grid);
      for (std::uint32_t y = 0; y < 32; ++y) {
        for (std::uint32_t x = 0; x < 40; ++x) {
          const bool in = x >= c.box.left && x < c.box.right && y >= c.box.top && y < c.box.bottom;
          const std::uint32_t wx = x + c.origin_x, wy = y + c.origin_y;
          const int expected = !in ? 77 : (wx < 40 && wy < 32 ? whole.at(wx, wy) : -1);
          if (expected < 0) continue;  // past the whole mask
          ASSERT_EQ(part.at(x, y), expected) << "grid " << static_cast<int>(grid) << ", " << c.box.left << ","
                                             << c.box.top << " + " << c.origin_x << " at " << x << "," << y;
        }
      }
    }
  }
}

// A small fill met again in another place writes the bytes it wrote before; one that differs from a fill before it
// in anything but its place (its rule, its grid, whether it is one convex outline, its box, its lines by a 256th of a
// pixel) gets its own. Each fill goes into a small box, in order, and must equal the same fill into a box too large
// to be kept.
TEST(CanvasScan, FillsMetAgainWriteTheirOwnBytes) {
  const auto moved = [](const Path& path, float dx, float dy) {
    Path out = path;
    for (Segment& s : out.segments) {
      for (Point& p : s.p) p = {p.x + dx, p.y + dy};
    }
    return out;
  };
  // A five-pointed star, whose middle is wound twice, and a triangle with its corners on sixteenths whose edges
  // cross rows between them; the triangle again with a second subpath of a lone move, which adds no line but leaves
  // it no longer one convex outline.
  Polygon star;
  for (int i = 0; i < 5; ++i) {
    const double a = i * 4 * std::numbers::pi / 5;
    star.push_back({static_cast<float>(12 + 10 * std::sin(a)), static_cast<float>(12 - 10 * std::cos(a))});
  }
  const Path triangle = polygon_path({{{3.0625f, 2.5f}, {21.5f, 6.25f}, {7.75f, 19.125f}}});
  // A hexagon on 64ths of a pixel, which whole-pixel moves keep exactly.
  const Polygon hexagon = {{4.25f, 11.015625f}, {9.5f, 2.75f}, {17.984375f, 3.5f}, {21.5f, 12.25f},
                           {15.75f, 20.5f}, {6.125f, 19.875f}};
  Path split = triangle;
  split.segments.push_back({PathOp::Move, {Point{30, 30}}});
  struct Case {
    const char* name;
    Path path;
    FillRule rule;
    RowGrid grid;
    PixelBox box;
    std::uint32_t origin_x, origin_y;  // the large mask's pixel at the small mask's (0, 0)
  };
  const PixelBox box{0, 0, 24, 24};
  const Case cases[] = {
      {"star", polygon_path({star}), FillRule::NonZero, RowGrid::Quarters, box, 0, 0},
      {"even-odd star", polygon_path({star}), FillRule::EvenOdd, RowGrid::Quarters, box, 0, 0},
      {"star moved", moved(polygon_path({star}), 30, 17), FillRule::NonZero, RowGrid::Quarters, box, 30, 17},
      {"star a 256th on", moved(polygon_path({star}), 30 + 1.0f / 256, 17), FillRule::NonZero, RowGrid::Quarters, box,
       30, 17},
      {"star elsewhere in its mask", moved(polygon_path({star}), 23, 9), FillRule::NonZero, RowGrid::Quarters,
       {5, 7, 29, 31}, 18, 2},
      {"taller box", polygon_path({star}), FillRule::NonZero, RowGrid::Quarters, {0, 0, 24, 25}, 0, 0},
      {"wider box", polygon_path({star}), FillRule::NonZero, RowGrid::Quarters, {0, 0, 25, 24}, 0, 0},
      {"star a pixel on in its box", polygon_path({star}), FillRule::NonZero, RowGrid::Quarters, {1, 1, 25, 25}, 0, 0},
      {"hexagon", polygon_path({hexagon}), FillRule::NonZero, RowGrid::Quarters, box, 0, 0},
      {"hexagon moved", moved(polygon_path({hexagon}), 37, 45), FillRule::NonZero, RowGrid::Quarters, box, 37, 45},
      {"hexagon moved in its mask", moved(polygon_path({hexagon}), 3, 2), FillRule::NonZero, RowGrid::Quarters,
       {3, 2, 27, 26}, 0, 0},
      {"triangle", triangle, FillRule::NonZero, RowGrid::Quarters, box, 0, 0},
      {"triangle and a move", split, FillRule::NonZero, RowGrid::Quarters, box, 0, 0},
      {"triangle on exact rows", triangle, FillRule::NonZero, RowGrid::Exact, box, 0, 0},
      {"triangle moved", moved(triangle, 41, 50), FillRule::NonZero, RowGrid::Quarters, box, 41, 50},
  };
  for (const Case& c : cases) {
    CoverageMask large(80, 80);
    large.fill_path(c.path, c.rule, {0, 0, 80, 80}, 0, 0, c.grid);
    CoverageMask small(32, 32);
    small.fill(77);
    small.fill_path(c.path, c.rule, c.box, c.origin_x, c.origin_y, c.grid);
    for (std::uint32_t y = 0; y < 32; ++y) {
      for (std::uint32_t x = 0; x < 32; ++x) {
        const bool in = x >= c.box.left && x < c.box.right && y >= c.box.top && y < c.box.bottom;
        ASSERT_EQ(small.at(x, y), in ? large.at(x + c.origin_x, y + c.origin_y) : 77)
            << c.name << " at " << x << "," << y;
      }
    }
  }
}

TEST(CanvasScan, RectangleCommandsReadAsTheBuiltPathDoes) {
  // Recognising a rectangle straight from the commands must agree with building the path and looking at it.
  const std::vector<PathCommands> cases = {
      {{0, 1, 2}, {1, 9, 2}, {1, 9, 7}, {1, 1, 7}, {4}},
      {{0, 1, 2}, {1, 1, 7}, {1, 9, 7}, {1, 9, 2}},
      {{0, 1, 2}, {1, 9, 2}, {1, 9, 7}, {1, 1, 7}, {1, 1, 2}, {4}},
      {{0, 1, 2}, {1, 9, 2}, {1, 9, 7}, {1, 1, 7}, {1, 1, 3}},
      {{0.9, 1, 2}, {1.7, 9, 2}, {1, 9, 7}, {1, 1, 7}},
      {{-3, 1, 2}, {1, 9, 2}, {1, 9, 7}, {1, 1, 7}},
      {{0, 1, 2}, {1, 9, 2}, {1, 9, 7}, {1, 2, 7}},
      {{0, 1, 2}, {1, 9, 2}, {1, 9, INFINITY}, {1, 1, 7}},
      {{0, 1, 2}, {1, 9, 2}, {1, 9, 7}, {1, 1, 7}, {4, 0}},
      {{0, 1, 2}, {1, 9, 2}, {1, 9, 7}, {1, 1, 7, 0}},
      {{0, 1e39, 2}, {1, 9, 2}, {1, 9, 7}, {1, 1e39, 7}},
      {{0, 1.00000001, 2}, {1, 9, 2}, {1, 9, 7}, {1, 1, 7}},
      {{0, 1, 2}, {2, 5, 0, 9, 2}, {1, 9, 7}, {1, 1, 7}},
      {{0, 1, 2}, {1, 9, 2}, {1, 9, 7}},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const std::optional<Path> built = build_canvas_path(cases[i]);
    const std::optional<Bounds> expected = built ? axis_aligned_rect(*built) : std::nullopt;
    const std::optional<Bounds> direct = rect_of_commands(cases[i]);
    ASSERT_EQ(direct.has_value(), expected.has_value()) << i;
    if (!direct) continue;
    EXPECT_EQ(direct->left, expected->left) << i;
    EXPECT_EQ(direct->top, expected->top) << i;
    EXPECT_EQ(direct->right, expected->right) << i;
    EXPECT_EQ(direct->bottom, expected->bottom) << i;
  }
}

// An arc command is cut into conics of a quarter turn from its start (the rest last), each halved into quadratics
// until each strays at most kArcTolerance from it, through the arc's transform: every quadratic's ends lie on the
// ellipse, the last at the sweep's end, and its middle just outside it, by no more than the tolerance. Commands
// that are not arcs the builder can make are no path.
TEST(CanvasArcCommands, ArcsAreCutIntoQuadraticsOnTheEllipse) {
  struct Case {
    double rotation, start, sweep;
    std::size_t pieces;
  };
  // An ellipse of radii 10 and 5 about (20, 30), drawn under a scale by 2 across and a move of (1, 2): a quarter
  // of it strays 0.88 px from its quadratic, a quarter of that once halved.
  const Case cases[] = {
      {0, 0, 2 * std::numbers::pi, 8},
      {0, 1, 2 * std::numbers::pi, 12},  // the same sweep from another start: quarters across the widest parts
      {0.3, 1, -std::numbers::pi / 2, 4},
      {0, 0, 3 * std::numbers::pi / 4 + 0.2, 3},  // a quarter in two, the rest in one
      {0, 2, std::numbers::pi / 8, 1},
      {0, 2, 0.01, 1},
  };
  for (const Case& c : cases) {
    const std::optional<Path> path = build_canvas_path(
        {{0, 0, 0}, {kArcOpcode, 20, 30, 10, 5, c.rotation, c.start, c.sweep, 2, 0, 0, 1, 1, 2}});
    ASSERT_TRUE(path) << c.sweep;
    ASSERT_EQ(path->segments.size(), c.pieces + 1) << c.sweep;
    // Back into the ellipse's own frame (unscaled, about its centre, unrotated): how far out of the unit ellipse.
    const auto radius = [&](double x, double y) {
      const double ux = (x - 1) / 2 - 20, uy = y - 2 - 30;
      const double ex = ux * std::cos(c.rotation) + uy * std::sin(c.rotation);
      const double ey = -ux * std::sin(c.rotation) + uy * std::cos(c.rotation);
      return std::hypot(ex / 10, ey / 5);
    };
    // The builder adds no line to the arc's start: the script sends one before it.
    const auto on_ellipse = [&](double angle) {
      const double ex = 10 * std::cos(angle), ey = 5 * std::sin(angle);
      return Point{static_cast<float>(2 * (20 + ex * std::cos(c.rotation) - ey * std::sin(c.rotation)) + 1),
                   static_cast<float>(30 + ex * std::sin(c.rotation) + ey * std::cos(c.rotation) + 2)};
    };
    Point from = on_ellipse(c.start);
    for (std::size_t i = 1; i < path->segments.size(); ++i) {
      const Segment& s = path->segments[i];
      ASSERT_EQ(s.op, PathOp::Quad);
      EXPECT_NEAR(radius(s.p[1].x, s.p[1].y), 1, 1e-5) << c.sweep << " piece " << i;
      const double mx = (from.x + 2.0 * s.p[0].x + s.p[1].x) / 4, my = (from.y + 2.0 * s.p[0].y + s.p[1].y) / 4;
      // Out of the ellipse, and by at most the tolerance where it is widest on the device (20 px).
      EXPECT_GE(radius(mx, my), 1 - 1e-6) << c.sweep << " piece " << i;
      EXPECT_LE((radius(mx, my) - 1) * 20, kArcTolerance) << c.sweep << " piece " << i;
      from = s.p[1];
    }
    const Point end = on_ellipse(c.start + c.sweep);
    EXPECT_NEAR(from.x, end.x, 1e-4) << c.sweep;
    EXPECT_NEAR(from.y, end.y, 1e-4) << c.sweep;
  }
  const PathCommands refused[] = {
      {{kArcOpcode, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1, 0}},                 // a number short
      {{kArcOpcode, 0, 0, 1, 1, 0, 0, 7, 1, 0, 0, 1, 0, 0}},              // more than a turn
      {{kArcOpcode, 0, 0, 1e38, 1, 0, 0, 1, 10, 0, 0, 1, 0, 0}},          // points past the float range
      {{kArcOpcode, 0, 0, 1, 1, 0, 0, INFINITY, 1, 0, 0, 1, 0, 0}},
  };
  for (const PathCommands& commands : refused) EXPECT_FALSE(build_canvas_path(commands)) << commands[0].size();
  // No sweep: the arc adds nothing, so a path of it alone draws nothing.
  EXPECT_FALSE(build_canvas_path({{kArcOpcode, 0, 0, 1, 1, 0, 0, 0, 1, 0, 0, 1, 0, 0}}));
}

TEST(CanvasArcCommands, StrokedArcsAreCutAsTheBrowsersStrokes) {
  // A stroke's arc: every conic in two at least, then halved only past a stray of 1.1 px. The browser strokes a
  // circle of radius 5 to 72 along eight quadratics, a quarter turn and a radian along two each; a fill's
  // arc keeps its own cuts (a circle of radius 50 in sixteen).
  struct Case {
    double radius, sweep;
    std::size_t stroked, filled;
  };
  const Case cases[] = {
      {5, 2 * std::numbers::pi, 8, 8},   {50, 2 * std::numbers::pi, 8, 16}, {72, 2 * std::numbers::pi, 8, 32},
      {100, 2 * std::numbers::pi, 16, 32}, {40, -std::numbers::pi / 2, 2, 4},  {50, 1, 2, 2},
  };
  for (const Case& c : cases) {
    const PathCommands commands{{0, 0, 0}, {kArcOpcode, 0, 0, c.radius, c.radius, 0, 0, c.sweep, 1, 0, 0, 1, 0, 0}};
    const std::optional<Path> stroked = build_canvas_path(commands, kStrokeArcCuts);
    const std::optional<Path> filled = build_canvas_path(commands);
    ASSERT_TRUE(stroked && filled) << c.radius;
    EXPECT_EQ(stroked->segments.size(), c.stroked + 1) << c.radius << " / " << c.sweep;
    EXPECT_EQ(filled->segments.size(), c.filled + 1) << c.radius << " / " << c.sweep;
  }
}

// An edge that crosses columns within a row of a path that is not one convex outline (a glyph's, say): the browser
// covers the pixel its foot lies in, and on a crossing of two columns the pixel its top end lies in, with triangles
// whose leg across and rows per pixel across are cut down to 32nds; the pixels between keep their exact area. The
// browser's bytes for these edges are 58, 234 and 27, 243 (their exact areas 63, 231 and 27, 240), and 22, 124, 228
// for one crossing two boundaries. Where another edge of the outline ends within the row (a step in its right side
// at 10.5), the row is taken in two strips and each half of the edge has its own triangles: the browser's 63, 235.
TEST(CanvasScan, EdgesCrossingColumnsTakeTheBrowsersTriangles) {
  struct Case {
    float top_x, bottom_x;  // the edge from (top_x, 10) to (bottom_x, 11), the shape to its right
    bool step;
    int first_column;
    std::vector<int> browser;
    bool apart = false;  // the step's line is a subpath of its own
  };
  const Case cases[] = {
      {20.484375f, 19.203125f, false, 19, {58, 234}},
      {20.625f, 21.265625f, false, 20, {27, 243}},
      {20.34375f, 22.71875f, false, 20, {22, 124, 228}},
      {20.484375f, 19.203125f, true, 19, {63, 235}},
      // A line of another subpath ending inside the row cuts it as well.
      {20.484375f, 19.203125f, true, 19, {63, 235}, true},
  };
  for (const Case& c : cases) {
    std::vector<Polygon> shapes = {{{c.top_x, 5}, {60, 5}, {60, 20}, {c.bottom_x, 20}, {c.bottom_x, 11}, {c.top_x, 10}}};
    if (c.step) shapes = {{{c.top_x, 5}, {50, 5}, {50, 10.5f}, {60, 10.5f}, {60, 20}, {c.bottom_x, 20}, {c.bottom_x, 11}, {c.top_x, 10}}};
    if (c.apart) {
      shapes = {{{c.top_x, 5}, {45, 5}, {45, 20}, {c.bottom_x, 20}, {c.bottom_x, 11}, {c.top_x, 10}},
                {{50, 10.5f}, {60, 10.5f}, {60, 20}, {50, 20}}};
    }
    CoverageMask fill(64, 21);
    fill.fill_path(polygon_path(shapes), FillRule::NonZero, {0, 0, 64, 21}, 0, 0, RowGrid::Quarters);
    for (std::size_t i = 0; i < c.browser.size(); ++i) {
      const auto x = static_cast<std::uint32_t>(c.first_column + static_cast<int>(i));
      EXPECT_NEAR(fill.at(x, 10), c.browser[i], 1) << c.top_x << (c.step ? " with the step" : "") << " column " << x;
    }
  }
}

}  // namespace
}  // namespace zog::draw::canvas2d
