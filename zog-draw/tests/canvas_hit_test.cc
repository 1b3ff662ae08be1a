// The fill hit test of isPointInPath: edges count as inside, the two fill rules, curves, and the caps that keep a
// huge curve from stalling the test.
#include <gtest/gtest.h>

#include <optional>

#include "zog-draw/canvas2d/geometry.h"

namespace zog::draw::canvas2d {
namespace {

Path built(const PathCommands& commands) {
  const std::optional<Path> path = build_canvas_path(commands);
  EXPECT_TRUE(path.has_value());
  return path.value_or(Path{});
}

TEST(CanvasHitTest, SquareEdgesRulesAndOpenSubpaths) {
  // Open on purpose: the test closes each subpath back to its start.
  const Path square = built({{0, 0, 0}, {1, 10, 0}, {1, 10, 10}, {1, 0, 10}});
  // Drawn clockwise and then anticlockwise: winding 0, crossing count 2.
  const Path twice = built({{0, 0, 0}, {1, 10, 0}, {1, 10, 10}, {1, 0, 10}, {4},
                            {0, 0, 0}, {1, 0, 10}, {1, 10, 10}, {1, 10, 0}, {4}});
  struct Case {
    const Path* path;
    FillRule rule;
    double x, y;
    bool inside;
  };
  const Case cases[] = {
      {&square, FillRule::NonZero, 5, 5, true},     {&square, FillRule::NonZero, 10, 5, true},  // right edge
      {&square, FillRule::NonZero, 5, 0, true},     {&square, FillRule::NonZero, 0, 10, true},  // corner
      {&square, FillRule::NonZero, 10.01, 5, false}, {&square, FillRule::EvenOdd, -1, 5, false},
      {&twice, FillRule::NonZero, 5, 5, false},     {&twice, FillRule::EvenOdd, 5, 5, false},
      {&twice, FillRule::EvenOdd, 0, 5, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(path_contains(*c.path, c.rule, c.x, c.y), c.inside) << c.x << "," << c.y;
  }
}

TEST(CanvasHitTest, CurvesAreFollowedClosely) {
  // A quarter-circle-like cubic from (100, 0) to (0, 100) around (0, 0), closed through the origin.
  const double k = 55.228474983;
  const Path wedge = built({{0, 0, 0}, {1, 100, 0}, {3, 100, k, k, 100, 0, 100}, {4}});
  EXPECT_TRUE(path_contains(wedge, FillRule::NonZero, 70, 70));   // radius 98.99: inside the arc
  EXPECT_FALSE(path_contains(wedge, FillRule::NonZero, 72, 72));  // radius 101.8: outside it, inside its hull
  const Path bow = built({{0, 0, 0}, {2, 50, 100, 100, 0}, {4}});
  EXPECT_TRUE(path_contains(bow, FillRule::NonZero, 50, 49));
  EXPECT_FALSE(path_contains(bow, FillRule::NonZero, 50, 51));
}

TEST(CanvasHitTest, HugeCurvesAreCappedAndTooManyPiecesAnswerFalse) {
  // A square around the test point, then a subpath of curves far below it, each of which would be cut into
  // about 10^6 pieces uncapped; capped, 1,024.
  const auto curls = [](int count) {
    PathCommands commands{{0, 0, 0}, {1, 10, 0}, {1, 10, 10}, {1, 0, 10}, {4}, {0, 1e6, 1000}};
    for (int i = 0; i < count; ++i) {
      const double from = i % 2 == 0 ? 1000 : 2000;
      const double to = 3000 - from;
      commands.push_back({3, 1e7, from, 1e7, to, 1e6, to});
    }
    return built(commands);
  };
  EXPECT_TRUE(path_contains(curls(1), FillRule::NonZero, 5, 5));
  // 4,096 curves and the closing lines pass 4,194,304 segments.
  EXPECT_FALSE(path_contains(curls(4096), FillRule::NonZero, 5, 5));
  EXPECT_TRUE(path_contains(curls(4000), FillRule::NonZero, 5, 5));
}

}  // namespace
}  // namespace zog::draw::canvas2d
