#include "morva-base/svg_path.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace morva::base {
namespace {

using Kind = PathSegment::Kind;

PathSegment move(double x, double y) { return {Kind::MoveTo, {PathPoint{x, y}}}; }
PathSegment line(double x, double y) { return {Kind::LineTo, {PathPoint{x, y}}}; }
PathSegment quad(PathPoint c, PathPoint e) { return {Kind::QuadTo, {c, e}}; }
PathSegment cubic(PathPoint a, PathPoint b, PathPoint e) { return {Kind::CubicTo, {a, b, e}}; }
PathSegment close() { return {Kind::Close, {}}; }

TEST(SvgPathTest, SimplifiesToAbsoluteSegmentsAndStopsAtTheFirstError) {
  const struct {
    std::string data;
    std::vector<PathSegment> expected;
  } cases[] = {
      {"M0 0 L10 0 X 5 5", {move(0, 0), line(10, 0)}},
      {"M0 0 H10 V10 Z", {move(0, 0), line(10, 0), line(10, 10), close()}},
      {"", {}},
      {"L10 10", {}},  // a path must start with a move-to
      {"m1 2 3 4", {move(1, 2), line(4, 6)}},  // further pairs after a relative move are relative lines
      {"M1 1 h2 v3 l-1-1z m1 1", {move(1, 1), line(3, 1), line(3, 4), line(2, 3), close(), move(2, 2)}},
      {"M0-1.5.5 2e1", {move(0, -1.5), line(0.5, 20)}},
      {"M0 0 L 10", {move(0, 0)}},  // a segment missing a number is dropped
      {"M0 0 Z 5 5", {move(0, 0), close()}},
      {"M0,0 C1 2 3 4 5 6 S 9 10 11 12",
       {move(0, 0), cubic({1, 2}, {3, 4}, {5, 6}), cubic({7, 8}, {9, 10}, {11, 12})}},
      {"M0 0 S 9 10 11 12", {move(0, 0), cubic({0, 0}, {9, 10}, {11, 12})}},  // no cubic before: no reflection
      {"M0 0 Q 5 10 10 0 T 20 0", {move(0, 0), quad({5, 10}, {10, 0}), quad({15, -10}, {20, 0})}},
      {"M0 0 q5 10 10 0 t10 0", {move(0, 0), quad({5, 10}, {10, 0}), quad({15, -10}, {20, 0})}},
      {"M0 0 A0 5 0 0 1 10 10 A5 5 0 0 1 10 10", {move(0, 0), line(10, 10)}},  // zero radius; same end point
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parse_svg_path(c.data), c.expected) << c.data;
  }
}

// Every point of the cubics an arc becomes lies on the circle, and the arc bends the way its flags say.
TEST(SvgPathTest, ArcsBecomeQuarterTurnCubicsOnTheEllipse) {
  const struct {
    std::string data;
    std::size_t cubics;
    PathPoint middle;  // where the arc crosses x = 10
  } cases[] = {
      {"M0 0 A10 10 0 0 1 20 0", 2, {10, -10}},
      {"M0 0a10 10 0 0020 0", 2, {10, 10}},  // flags need no separators
      {"M0 0 A1 1 0 0 1 20 0", 2, {10, -10}},  // radii too small grow to reach the end
      {"M0 0 A10 10 0 1 1 20 0", 2, {10, -10}},
  };
  for (const auto& c : cases) {
    const std::vector<PathSegment> segments = parse_svg_path(c.data);
    ASSERT_EQ(segments.size(), c.cubics + 1) << c.data;
    PathPoint from = segments[0].end();
    for (std::size_t i = 1; i < segments.size(); ++i) {
      const PathSegment& s = segments[i];
      ASSERT_EQ(s.kind, Kind::CubicTo);
      for (double t = 0.0; t <= 1.0; t += 0.125) {
        const double u = 1.0 - t;
        const double x = u * u * u * from.x + 3 * u * u * t * s.points[0].x + 3 * u * t * t * s.points[1].x +
                         t * t * t * s.points[2].x;
        const double y = u * u * u * from.y + 3 * u * u * t * s.points[0].y + 3 * u * t * t * s.points[1].y +
                         t * t * t * s.points[2].y;
        EXPECT_NEAR(std::hypot(x - 10, y), 10.0, 0.01) << c.data;
      }
      from = s.end();
    }
    EXPECT_NEAR(segments[1].end().x, c.middle.x, 1e-9) << c.data;
    EXPECT_NEAR(segments[1].end().y, c.middle.y, 1e-9) << c.data;
    EXPECT_EQ(segments.back().end(), (PathPoint{20, 0})) << c.data;
  }

  // The large arc of a rotated ellipse turns more than half way: three cubics or more, ending exactly at its end.
  const std::vector<PathSegment> large = parse_svg_path("M0 0 A20 10 30 1 0 10 10");
  ASSERT_GE(large.size(), 4u);
  EXPECT_EQ(large.back().end(), (PathPoint{10, 10}));
}

}  // namespace
}  // namespace morva::base
