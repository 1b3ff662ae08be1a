// Borders, outlines and box shadows, checked on the painter's recorded commands.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <variant>
#include <vector>

#include "morva-scene/paint/border_geometry.h"
#include "morva-scene/paint/box_paint.h"
#include "morva-scene/paint/painter_helpers.h"

namespace morva::scene {
namespace {

using css::BorderStyle;
using zog::draw::DrawCmd;
using zog::draw::PaintColor;
using zog::draw::PaintRect;
using zog::draw::Painter;
using zog::draw::Vec2;

// Components run from 0 to 1 with alpha last. Distinct colours let a test tell which side or
// shadow a command came from.
constexpr PaintColor kRed{1, 0, 0, 1};
constexpr PaintColor kGreen{0, 1, 0, 1};
constexpr PaintColor kBlue{0, 0, 1, 1};
constexpr PaintColor kWhite{1, 1, 1, 1};

// Picks the commands of one type, in the order they were recorded. Their position relative to
// other types is lost, so checks on clips compare counts or contents, not nesting.
template <class T>
std::vector<T> commands_of(const Painter& painter) {
  std::vector<T> out;
  for (const DrawCmd& cmd : painter.commands) {
    if (const auto* c = std::get_if<T>(&cmd)) out.push_back(*c);
  }
  return out;
}

// Gives the four sides the same width, style and colour; a test that needs an odd side changes it
// afterwards.
PaintedBorder uniform(float width, BorderStyle style, PaintColor color = kRed) {
  return PaintedBorder::all(PaintedBorderSide{width, style, color});
}

Radii all_radii(float r) { return {r, r, r, r}; }

// Collects the end points of straight path commands in drawing order. Other verbs are skipped, so
// the result outlines a path made of lines, and a curve would leave a hole in it.
std::vector<Vec2> path_points(const zog::draw::PaintPath& path) {
  std::vector<Vec2> points;
  for (const auto& cmd : path.commands) {
    if (cmd.verb == zog::draw::PathVerb::MoveTo || cmd.verb == zog::draw::PathVerb::LineTo) {
      points.push_back(cmd.points[0]);
    }
  }
  return points;
}

TEST(BorderGeometry, GapFitsWholeDashesAndPrefersTheCloserCandidate) {
  // Around a closed line of 20, four periods leave a gap of 20/4 - 3 = 2 and three leave 20/3 - 3
  // = 11/3. The wanted gap is 3; 11/3 is off by 2/3 and 2 is off by 1, so the wider gap wins.
  EXPECT_NEAR(fit_pattern_gap(20, 3, 3), 11.0f / 3.0f, 1e-5);  // k = 3: g1 = 2, g2 = 11/3
  EXPECT_NEAR(fit_pattern_gap(24, 3, 3), 3.0f, 1e-5);          // k = 4: g1 = 1.8, g2 = 3
  // No whole period of 6 fits into 4, so a division by the number of periods would be a division
  // by zero. The result must still be a finite number.
  EXPECT_TRUE(std::isfinite(fit_pattern_gap(4, 3, 3)));        // shorter than one period
}

TEST(BorderGeometry, PointsArcsAndMitres) {
  std::vector<Vec2> line;
  push_point_unless_repeated(line, {1, 1});
  // Lies 0.00005 from the point before it and counts as a repeat, so two of the three points
  // remain.
  push_point_unless_repeated(line, {1.00005f, 1});
  push_point_unless_repeated(line, {2, 1});
  EXPECT_EQ(line.size(), 2u);

  // Radii 5 and 2 around (10, 10), a quarter turn in 4 steps. Both ends are included, which makes
  // 5 points, from (15, 10) to (10, 12).
  const auto arc = arc_points({10, 10}, 5, 2, 0, std::numbers::pi_v<float> / 2, 4);
  ASSERT_EQ(arc.size(), 5u);
  EXPECT_NEAR(arc.front().x, 15, 1e-5);
  EXPECT_NEAR(arc.back().y, 12, 1e-5);  // y points down

  // A right-angle corner of a clockwise path: the mitre reaches sqrt(2) half-widths along the bisector.
  const std::vector<Vec2> corner{{0, 0}, {10, 0}, {10, 10}};
  // At (10, 0) the path turns from right to down. The offsets of the two segments, (0, 1) and (-1,
  // 0), meet at (-1, 1), towards the inside of the turn.
  const Vec2 m = miter_offset(corner, 1, 1);
  EXPECT_NEAR(m.x, -1, 1e-5);
  EXPECT_NEAR(m.y, 1, 1e-5);
  // The first point has one neighbouring segment, so there is no mitre: the offset is that
  // segment's normal, 2 long.
  const Vec2 first = miter_offset(corner, 0, 2);
  EXPECT_NEAR(first.x, 0, 1e-5);
  EXPECT_NEAR(first.y, 2, 1e-5);
}

TEST(BorderGeometry, RingWiderThanTheBoxDrawsNothing) {
  Painter painter(1, 200, 200);
  // Moving the path in by half of 12 on each side would leave 10 - 12 = -2, a negative size. The
  // zero width in the next call has nothing to stroke either.
  stroke_rounded_ring(painter, {0, 0, 10, 10}, 12, kRed, all_radii(2), 0);
  stroke_rounded_ring(painter, {0, 0, 10, 10}, 0, kRed, all_radii(2), 0);
  EXPECT_TRUE(painter.commands.empty());
  stroke_rounded_ring(painter, {0, 0, 10, 10}, 2, kRed, all_radii(3), 0);
  const auto strokes = commands_of<zog::draw::StrokeRoundedRect>(painter);
  ASSERT_EQ(strokes.size(), 1u);
  // The stroke is centred on its path, so the path sits half the width inside the box: inset 1,
  // size 10 - 2 = 8, and radii 3 - 1 = 2. The ink then covers the outer 2 px of the box.
  EXPECT_EQ(strokes[0].rrect.rect, (PaintRect{1, 1, 8, 8}));
  EXPECT_EQ(strokes[0].rrect.radii, all_radii(2));
}

TEST(BorderGeometry, SquarePatternSpacing) {
  struct Case {
    bool dotted;
    float width;
    float segment;
    float period;
  };
  // Both patterns leave a gap of 3 here: 5 - 2 for the dots and 7 - 4 for the dashes.
  for (const Case c : {Case{true, 2, 2, 5}, Case{false, 1, 4, 7}}) {
    Painter painter(1, 200, 200);
    paint_square_pattern_border(painter, {0, 0, 30, 30}, c.width, kRed, 0, c.dotted);
    // The top and bottom edges come first, one band each per period.
    const auto bands = commands_of<zog::draw::FillRect>(painter);
    // A last, partial period still gets its band, hence the rounding up: 30/5 gives 6 and 30/7
    // gives 5.
    const auto per_edge = static_cast<std::size_t>(std::ceil(30 / c.period));
    ASSERT_GE(bands.size(), 2 * per_edge);
    for (std::size_t i = 0; i < per_edge; ++i) {
      // Top and bottom bands alternate in the list, the even entries being the top ones.
      const PaintRect& top = bands[2 * i].rect;
      EXPECT_NEAR(top.x, static_cast<float>(i) * c.period, 1e-4);
      EXPECT_EQ(top.y, 0);
      EXPECT_EQ(top.height, c.width);
      // A band stops at the edge's end. With a period of 7 the fifth dash starts at 28 and is cut
      // from 4 to 2.
      EXPECT_EQ(top.width, std::min(c.segment, 30 - top.x));
      EXPECT_EQ(bands[2 * i + 1].rect.y, 30 - c.width);
    }
  }
}

TEST(Border, TwoPixelDottedRoundedDrawsTwoPixelDashesAndGaps) {
  Painter painter(1, 200, 200);
  paint_border_resolved(painter, uniform(2, BorderStyle::Dotted), all_radii(10), {0, 0, 100, 50}, 7);
  const auto dashes = commands_of<zog::draw::FillPath>(painter);
  // The centre line (1, 1, 98, 48) with radius 9 is about 276.5 long: 70 periods of 4.
  ASSERT_GE(dashes.size(), 69u);
  // 276.5 / 4 is a little over 69: 69 whole periods and the beginning of one more. Either count is
  // accepted, depending on what becomes of the remainder.
  ASSERT_LE(dashes.size(), 70u);
  std::vector<float> top_starts;
  for (const auto& dash : dashes) {
    // The border is drawn one above the order value 7 it was given.
    EXPECT_EQ(dash.z, 8);
    const auto points = path_points(dash.path);
    // Keeps the dashes that lie wholly on the straight part of the top edge, between the 10 px
    // corners. Dashes on a corner are bent or tilted, so their bounds would not show length and
    // width.
    const bool on_top_edge =
        std::ranges::all_of(points, [](Vec2 p) { return p.y > -1e-3f && p.y < 2.001f && p.x > 10 && p.x < 90; });
    if (!on_top_edge) continue;
    float lo = 1e9f, hi = -1e9f, ylo = 1e9f, yhi = -1e9f;
    for (const Vec2 p : points) {
      lo = std::min(lo, p.x), hi = std::max(hi, p.x), ylo = std::min(ylo, p.y), yhi = std::max(yhi, p.y);
    }
    EXPECT_NEAR(hi - lo, 2, 1e-3);   // dash length
    EXPECT_NEAR(yhi - ylo, 2, 1e-3);  // the border's width
    top_starts.push_back(lo);
  }
  // The straight part is 80 px long and has room for about 20 dashes; fewer than 10 would leave
  // the spacing check below with little to compare.
  ASSERT_GE(top_starts.size(), 10u);
  std::ranges::sort(top_starts);
  // The period is 2 + 2 as it stands; it is not stretched so that a whole number fits the outline.
  for (std::size_t i = 1; i < top_starts.size(); ++i) EXPECT_NEAR(top_starts[i] - top_starts[i - 1], 4, 1e-3);
}

TEST(Border, FourPixelDottedRoundedDrawsEvenlySpacedDots) {
  Painter painter(1, 200, 200);
  // At width 4 the dots are real circles, ellipses of radius 2, where width 2 gives short dashes
  // drawn as paths.
  paint_border_resolved(painter, uniform(4, BorderStyle::Dotted), all_radii(8), {0, 0, 100, 50}, 0);
  const auto dots = commands_of<zog::draw::FillEllipse>(painter);
  ASSERT_GE(dots.size(), 20u);
  EXPECT_TRUE(commands_of<zog::draw::FillPath>(painter).empty());
  for (const auto& dot : dots) {
    EXPECT_EQ(dot.radii, (Vec2{2, 2}));
    EXPECT_EQ(dot.z, 1);
  }
  // Dots along the straight top edge sit on the centre line, one spacing apart.
  std::vector<float> xs;
  for (const auto& dot : dots) {
    // The centre line runs at y = 2, half the width in, and the 8 px corners are left out at both
    // ends. Dots there are spaced along the curve, so their x distances would differ.
    if (std::fabs(dot.center.y - 2) < 1e-3f && dot.center.x > 8 && dot.center.x < 92) xs.push_back(dot.center.x);
  }
  ASSERT_GE(xs.size(), 5u);
  std::ranges::sort(xs);
  const float spacing = xs[1] - xs[0];
  // Dots are 4 across, so a spacing of at least 4 means that neighbours do not overlap.
  EXPECT_GE(spacing, 4.0f);
  for (std::size_t i = 1; i < xs.size(); ++i) EXPECT_NEAR(xs[i] - xs[i - 1], spacing, 1e-3);

  // With square corners the same border is square dots along the edges.
  Painter square(1, 200, 200);
  // The corner radii decide the shape: the same width and style without rounding gives filled
  // rectangles.
  paint_border_resolved(square, uniform(4, BorderStyle::Dotted), all_radii(0), {0, 0, 100, 50}, 0);
  EXPECT_TRUE(commands_of<zog::draw::FillEllipse>(square).empty());
  EXPECT_FALSE(commands_of<zog::draw::FillRect>(square).empty());
}

TEST(Border, DoubleDrawsTwoRingsOneThirdWideWithTheirWidthBetween) {
  // The field inner_inset is how far the second ring starts from the box edge, one ring plus an
  // equally wide gap: 2 + 2 = 4 for width 6.
  struct Case {
    float width;
    float ring;
    float inner_inset;
  };
  // Width 1 is not cut into thirds: its rings stay 1 wide and the second starts at 2, so the pair
  // reaches 3 px into the box.
  for (const Case c : {Case{6, 2, 4}, Case{1, 1, 2}}) {
    SCOPED_TRACE(c.width);
    Painter rounded(1, 200, 200);
    paint_border_resolved(rounded, uniform(c.width, BorderStyle::Double), all_radii(10), {10, 10, 100, 50}, 0);
    const auto rings = commands_of<zog::draw::StrokeRoundedRect>(rounded);
    ASSERT_EQ(rings.size(), 2u);
    const float h = c.ring / 2;
    EXPECT_EQ(rings[0].width, c.ring);
    EXPECT_EQ(rings[1].width, c.ring);
    EXPECT_EQ(rings[0].rrect.rect, (PaintRect{10 + h, 10 + h, 100 - c.ring, 50 - c.ring}));
    const float i = c.inner_inset;
    // For width 6, i = 4 and h = 1: the path is (15, 15, 90, 40), and its radius has shrunk from
    // 10 to 5.
    EXPECT_EQ(rings[1].rrect.rect, (PaintRect{10 + i + h, 10 + i + h, 100 - 2 * i - c.ring, 50 - 2 * i - c.ring}));
    EXPECT_EQ(rings[1].rrect.radii, all_radii(10 - i - h));

    Painter square(1, 200, 200);
    paint_border_resolved(square, uniform(c.width, BorderStyle::Double), all_radii(0), {10, 10, 100, 50}, 0);
    const auto bands = commands_of<zog::draw::FillRect>(square);
    // Four strips per ring, the outer ring first, so entries 0 and 4 are the two top strips.
    ASSERT_EQ(bands.size(), 8u);
    EXPECT_EQ(bands[0].rect, (PaintRect{10, 10, 100, c.ring}));
    EXPECT_EQ(bands[4].rect, (PaintRect{10 + i, 10 + i, 100 - 2 * i, c.ring}));
  }
}

TEST(Border, DashedShorterThanTwoDashesIsASolidRing) {
  Painter painter(1, 200, 200);
  // Width 4: dash 8; the centre line (2, 2, 6, 2), its radii 2 − 2 = 0, is 16 long: not more than two dashes.
  paint_border_resolved(painter, uniform(4, BorderStyle::Dashed), all_radii(2), {0, 0, 10, 6}, 0);
  EXPECT_EQ(commands_of<zog::draw::StrokeRoundedRect>(painter).size(), 1u);
  EXPECT_TRUE(commands_of<zog::draw::FillPath>(painter).empty());
}

TEST(Border, FourColoursOnACircleDrawFourWedges) {
  // The sides are given as top, right, bottom, left; the outer midpoints listed below follow the
  // same order.
  PaintedBorder sides{{4, BorderStyle::Solid, kRed},
                      {4, BorderStyle::Solid, kGreen},
                      {4, BorderStyle::Solid, kBlue},
                      {4, BorderStyle::Solid, kWhite}};
  Painter painter(1, 200, 200);
  // A radius of 50 on a 100 px square makes the border a full circle, which is what selects the
  // wedges.
  paint_border_resolved(painter, sides, all_radii(50), {0, 0, 100, 100}, 0);
  const auto wedges = commands_of<zog::draw::FillPath>(painter);
  ASSERT_EQ(wedges.size(), 4u);
  const std::array<PaintColor, 4> colours{kRed, kGreen, kBlue, kWhite};
  const std::array<Vec2, 4> outer_mid{Vec2{50, 0}, Vec2{100, 50}, Vec2{50, 100}, Vec2{0, 50}};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(wedges[i].color, colours[i]);
    const auto points = path_points(wedges[i].path);
    ASSERT_EQ(points.size(), 26u);  // 13 outer and 13 inner points
    // Point 6 is the middle of the 13 outer ones and lies at the middle of the side, so a wedge
    // reaches equally far to both sides of it. Point 19 = 13 + 6 is its counterpart on the inner
    // arc.
    EXPECT_NEAR(points[6].x, outer_mid[i].x, 1e-3);
    EXPECT_NEAR(points[6].y, outer_mid[i].y, 1e-3);
    EXPECT_NEAR(std::hypot(points[19].x - 50, points[19].y - 50), 46, 1e-3);  // inner radius 50 − 4
  }

  // On a rounded rectangle the colours come from quadrant clips around one ring each.
  Painter quadrants(1, 200, 200);
  paint_border_resolved(quadrants, sides, all_radii(10), {0, 0, 100, 50}, 0);
  EXPECT_EQ(commands_of<zog::draw::StrokeRoundedRect>(quadrants).size(), 4u);
  EXPECT_EQ(commands_of<zog::draw::PushClip>(quadrants).size(), 4u);
  EXPECT_EQ(commands_of<zog::draw::PopClip>(quadrants).size(), 4u);
  // The first clip starts 6 px outside the box and ends at its centre: -6 + 56 = 50 and -6 + 31 =
  // 25.
  EXPECT_EQ(commands_of<zog::draw::PushClip>(quadrants)[0].rect, (PaintRect{-6, -6, 56, 31}));
}

TEST(Border, UnequalWidthsDrawFourSideRectanglesEvenWhenRounded) {
  // Because the widths differ, neither the corner radii nor the dashed style of the bottom side
  // has an effect: each visible side is one plain rectangle.
  PaintedBorder sides{{1, BorderStyle::Solid, kRed},
                      {2, BorderStyle::Solid, kRed},
                      {3, BorderStyle::Dashed, kRed},
                      {4, BorderStyle::None, kRed}};
  Painter painter(1, 200, 200);
  paint_border_resolved(painter, sides, all_radii(10), {0, 0, 100, 50}, 0);
  const auto fills = commands_of<zog::draw::FillRect>(painter);
  ASSERT_EQ(fills.size(), 3u);  // the left side's style is none
  EXPECT_EQ(fills[0].rect, (PaintRect{0, 0, 100, 1}));
  // The right side starts at 100 - 2 = 98 and runs the full height, so it shares its corners with
  // the top and bottom strips.
  EXPECT_EQ(fills[1].rect, (PaintRect{98, 0, 2, 50}));
  EXPECT_EQ(fills[2].rect, (PaintRect{0, 47, 100, 3}));
}

TEST(Border, HiddenSidesDrawNothing) {
  Painter all_hidden(1, 200, 200);
  paint_border_resolved(all_hidden, uniform(5, BorderStyle::Hidden), all_radii(10), {0, 0, 100, 50}, 0);
  EXPECT_TRUE(all_hidden.commands.empty());

  // A hidden side is dropped by itself, even though its width is still 5, while the other three
  // are drawn as usual.
  PaintedBorder sides = uniform(5, BorderStyle::Solid);
  sides.left.style = BorderStyle::Hidden;
  Painter one_hidden(1, 200, 200);
  paint_border_resolved(one_hidden, sides, all_radii(0), {0, 0, 100, 50}, 0);
  const auto fills = commands_of<zog::draw::FillRect>(one_hidden);
  ASSERT_EQ(fills.size(), 3u);
  for (const auto& fill : fills) EXPECT_NE(fill.rect, (PaintRect{0, 0, 5, 50}));
}

TEST(Border, OrderValueSaturatesAtTheTop) {
  Painter painter(1, 200, 200);
  // The border is drawn one above the given value, and adding 1 to the largest 32-bit number would
  // overflow. The value stays at the maximum instead.
  paint_border_resolved(painter, uniform(2, BorderStyle::Solid), all_radii(0), {0, 0, 10, 10},
                        std::numeric_limits<std::int32_t>::max());
  for (const auto& fill : commands_of<zog::draw::FillRect>(painter)) {
    EXPECT_EQ(fill.z, std::numeric_limits<std::int32_t>::max());
  }
  // The lower end holds in the same way: one below the minimum stays the minimum.
  EXPECT_EQ(saturating_z(std::numeric_limits<std::int32_t>::min(), -1), std::numeric_limits<std::int32_t>::min());
}

TEST(Outline, SolidStripsAndPatternedThroughTheBorder) {
  Painter solid(1, 200, 200);
  paint_outline_resolved(solid, 2, BorderStyle::Solid, kRed, 1, all_radii(0), all_radii(0), {10, 10, 20, 20}, 5);
  const auto strips = commands_of<zog::draw::FillRect>(solid);
  ASSERT_EQ(strips.size(), 4u);
  // 1 px away from the box and 2 px wide: its outer edge is (7, 7, 26, 26), its inner one (9, 9, 22, 22).
  EXPECT_EQ(strips[0].rect, (PaintRect{7, 7, 26, 2}));
  // The right strip starts at 10 + 20 + 1 = 31 and spans the inner height, from 9 to 31. The
  // corners belong to the top and bottom strips, so no spot is painted twice.
  EXPECT_EQ(strips[3].rect, (PaintRect{31, 9, 2, 22}));
  EXPECT_EQ(strips[0].z, 6);

  Painter rounded(1, 200, 200);
  paint_outline_resolved(rounded, 2, BorderStyle::Solid, kRed, 1, all_radii(4), all_radii(4), {10, 10, 20, 20}, 5);
  const auto ring = commands_of<zog::draw::StrokeRoundedRect>(rounded);
  ASSERT_EQ(ring.size(), 1u);
  // The radius grows by the distance from the box to the centre line, 1 px of offset plus half the
  // width: 4 + 2 = 6.
  EXPECT_EQ(ring[0].rrect.radii, all_radii(6));
  // The stroke runs along the outline's centre line, 2 px out.
  EXPECT_EQ(ring[0].rrect.rect, (PaintRect{8, 8, 24, 24}));

  Painter dashed(1, 200, 200);
  paint_outline_resolved(dashed, 2, BorderStyle::Dashed, kRed, 0, all_radii(0), all_radii(0), {10, 10, 40, 40}, 5);
  const auto dashes = commands_of<zog::draw::FillRect>(dashed);
  ASSERT_FALSE(dashes.empty());
  // Two above the given 5, where a solid outline is one above: the outline raises the value once
  // and the border painter it goes through raises it again.
  EXPECT_EQ(dashes[0].z, 7);
  // With no offset the 2 px lie directly outside the box, from 8 to 10.
  EXPECT_EQ(dashes[0].rect.x, 8);

  Painter none(1, 200, 200);
  // A width of 0 and a style of none are each enough to draw nothing.
  paint_outline_resolved(none, 0, BorderStyle::Solid, kRed, 0, all_radii(0), all_radii(0), {0, 0, 10, 10}, 0);
  paint_outline_resolved(none, 3, BorderStyle::None, kRed, 0, all_radii(0), all_radii(0), {0, 0, 10, 10}, 0);
  EXPECT_TRUE(none.commands.empty());
}

TEST(BoxShadow, HiddenOuterShadowDrawsNothing) {
  Painter painter(1, 200, 200);
  // The fields are x and y offset, blur, spread, colour and inset. Shrunk by 5 and moved by 3, the
  // shadow spans 18 to 58 and disappears behind the box, which spans 10 to 60.
  const PaintedBoxShadow shadow{3, 3, 0, -5, kRed, false};
  paint_box_shadows_resolved(painter, std::span(&shadow, 1), all_radii(0), {10, 10, 50, 50}, 0);
  EXPECT_TRUE(painter.commands.empty());
}

TEST(BoxShadow, SpreadWithoutOffsetIsARing) {
  Painter painter(1, 200, 200);
  const PaintedBoxShadow shadow{0, 0, 0, 2, kRed, false};
  paint_box_shadows_resolved(painter, std::span(&shadow, 1), all_radii(3), {10, 10, 50, 50}, 4);
  const auto ring = commands_of<zog::draw::StrokeRoundedRect>(painter);
  ASSERT_EQ(ring.size(), 1u);
  // A stroke is centred on its path: width 2 around (9, 9, 52, 52) covers exactly the 2 px outside the box.
  EXPECT_EQ(ring[0].width, 2);
  EXPECT_EQ(ring[0].rrect.rect, (PaintRect{9, 9, 52, 52}));
  // The path lies 1 px outside the box, so the radius is 3 + 1 = 4.
  EXPECT_EQ(ring[0].rrect.radii, all_radii(4));
  // An outer shadow goes one below the box's order value of 4.
  EXPECT_EQ(ring[0].z, 3);
}

TEST(BoxShadow, BlurredOuterShadowIsOneShadowCommandBelowTheBox) {
  Painter painter(1, 200, 200);
  // This clip is in force when the shadow is recorded, and the command must carry it.
  painter.push_clip_rect({0, 0, 100, 100});
  const PaintedBoxShadow shadow{2, 3, 8, 1, kBlue, false};
  paint_box_shadows_resolved(painter, std::span(&shadow, 1), all_radii(4), {10, 10, 50, 50}, 4);
  const auto shadows = commands_of<zog::draw::ShadowRect>(painter);
  ASSERT_EQ(shadows.size(), 1u);
  // The box is passed on unchanged; offset, blur and spread travel beside it and are not worked
  // into the rectangle.
  EXPECT_EQ(shadows[0].box, (zog::draw::RoundedRect{{10, 10, 50, 50}, all_radii(4)}));
  EXPECT_EQ(shadows[0].offset, (Vec2{2, 3}));
  EXPECT_EQ(shadows[0].blur, 8);
  EXPECT_EQ(shadows[0].spread, 1);
  EXPECT_EQ(shadows[0].z, 3);
  ASSERT_TRUE(shadows[0].rclip.has_value());
  EXPECT_EQ(shadows[0].rclip->rect, (PaintRect{0, 0, 100, 100}));
}

TEST(BoxShadow, InsetBlurStopsWithinFifteenRingsAndBalancesItsClip) {
  Painter painter(1, 200, 200);
  const PaintedBoxShadow shadow{0, 0, 10, 0, PaintColor{0, 0, 0, 0.5f}, true};
  paint_box_shadows_resolved(painter, std::span(&shadow, 1), all_radii(0), {0, 0, 100, 100}, 0);
  const auto fills = commands_of<zog::draw::FillRect>(painter);
  // No band is visible without offset or spread; every fill is one of a ring's four strips.
  ASSERT_EQ(fills.size() % 4, 0u);
  // Four strips per ring, so fill 4 * i is the first strip of ring i.
  const std::size_t rings = fills.size() / 4;
  EXPECT_GE(rings, 1u);
  EXPECT_LE(rings, 15u);
  // Weights fall ring by ring and all sit inside the box at z + 1.
  auto alpha = [&](std::size_t i) { return std::get<zog::draw::SolidBrush>(fills[i].brush).color.a; };
  for (std::size_t i = 1; i < rings; ++i) EXPECT_LT(alpha(4 * i), alpha(4 * (i - 1)));
  EXPECT_EQ(fills[0].z, 1);
  // The blur of 10 is divided into 15 steps, so a ring is 10/15 px thick. The first one lies
  // against the box edge and the next ones follow inwards.
  EXPECT_EQ(fills[0].rect, (PaintRect{0, 0, 100, 10.0f / 15.0f}));
  // A clip left open would also cut whatever is painted after the shadow.
  EXPECT_EQ(commands_of<zog::draw::PushClip>(painter).size(), commands_of<zog::draw::PopClip>(painter).size());

  // A faint shadow stops earlier than an opaque one.
  Painter faint(1, 200, 200);
  const PaintedBoxShadow light{0, 0, 10, 0, PaintColor{0, 0, 0, 0.01f}, true};
  paint_box_shadows_resolved(faint, std::span(&light, 1), all_radii(0), {0, 0, 100, 100}, 0);
  EXPECT_LT(commands_of<zog::draw::FillRect>(faint).size(), fills.size());
}

// Inset shadows lie inside the padding edge: a box's border covers none of them. Its corners are the border
// box's less the border.
TEST(BoxShadow, InsetShadowsLieInsideThePaddingBox) {
  Painter painter(1, 200, 200);
  const css::BoxShadow band{0, 0, 0, 6, css::Color::rgba(255, 0, 0), true};
  // The padding box is the border box less 4 px on each side, so the corner radius inside it is 10
  // - 4 = 6.
  paint_box_shadows(painter, std::span(&band, 1), CornerLengths::all(css::LengthPercentage::px(10.0f)),
                    {0, 0, 60, 40}, 0, PaintRect{4, 4, 52, 32});
  const auto rounded = commands_of<zog::draw::PushRoundedClip>(painter);
  ASSERT_EQ(rounded.size(), 1u);
  EXPECT_EQ(rounded[0].radii, all_radii(6));
  EXPECT_EQ(commands_of<zog::draw::PushClip>(painter).at(0).rect, (PaintRect{4, 4, 52, 32}));
  std::vector<PaintRect> drawn;
  for (const auto& fill : commands_of<zog::draw::FillPath>(painter)) drawn.push_back(*zog::draw::path_bounds(fill.path));
  ASSERT_FALSE(drawn.empty());
  EXPECT_EQ(drawn[0], (PaintRect{4, 4, 52, 6}));  // the top band, from the padding edge in

  // Without a padding box the border box holds them, as for a box without borders.
  Painter bare(1, 200, 200);
  // The last argument is left out here, and the clip falls back to the whole border box.
  paint_box_shadows(bare, std::span(&band, 1), CornerLengths{}, {0, 0, 60, 40}, 0);
  EXPECT_EQ(commands_of<zog::draw::PushClip>(bare).at(0).rect, (PaintRect{0, 0, 60, 40}));
}

// A page's boxes are painted inside scroll layers, where a rounded clip does not cut plain fills: the strips of an
// inset shadow carry the box's corners themselves.
TEST(BoxShadow, InsetShadowsKeepToRoundedCornersInsideScrollLayers) {
  Painter painter(1, 200, 200);
  painter.begin_keyed_scroll_layer("page", {0, 0});
  // Offset, blur and spread are all set, so the strips come from the solid bands as well as from
  // the blur rings.
  const PaintedBoxShadow shadow{0, 3, 4, 6, kRed, true};
  paint_box_shadows_resolved(painter, std::span(&shadow, 1), all_radii(10), {0, 0, 60, 40}, 0);
  painter.end_scroll_layer();
  EXPECT_TRUE(commands_of<zog::draw::FillRect>(painter).empty());
  const auto strips = commands_of<zog::draw::FillPath>(painter);
  ASSERT_FALSE(strips.empty());
  // The strips carry the rounded box as a clip of their own, which holds even where the painter's
  // rounded clip does not reach.
  for (const auto& strip : strips) EXPECT_EQ(strip.rclip, (zog::draw::RoundedRect{{0, 0, 60, 40}, all_radii(10)}));
}

// The first shadow of the list is on top: it is drawn last.
TEST(BoxShadow, TheFirstShadowOfTheListIsDrawnLast) {
  Painter painter(1, 200, 200);
  // Both shadows have a blur, so each becomes one shadow command and the order can be read from
  // the colours.
  const PaintedBoxShadow shadows[] = {{2, 2, 8, 0, kRed, false}, {4, 4, 8, 0, kBlue, false}};
  paint_box_shadows_resolved(painter, shadows, all_radii(0), {10, 10, 50, 50}, 4);
  const auto drawn = commands_of<zog::draw::ShadowRect>(painter);
  ASSERT_EQ(drawn.size(), 2u);
  EXPECT_EQ(drawn[0].color, kBlue);
  EXPECT_EQ(drawn[1].color, kRed);
}

TEST(BoxShadow, SharpInsetFillsTheFourBandsAroundTheHole) {
  Painter painter(1, 200, 200);
  // The spread shrinks the hole by 2 on each side to 36 px, and the offset moves it 5 to the
  // right, from 2 to 7. Its right edge at 43 lies beyond the box's 40, so nothing is left to fill
  // there.
  const PaintedBoxShadow shadow{5, 0, 0, 2, kRed, true};
  paint_box_shadows_resolved(painter, std::span(&shadow, 1), all_radii(6), {0, 0, 40, 40}, 0);
  EXPECT_EQ(commands_of<zog::draw::PushRoundedClip>(painter).size(), 1u);
  // The hole is (7, 2, 36, 36): the top band is 2 tall, the left band 7 wide, the right band empty.
  std::vector<PaintRect> drawn;
  for (const auto& fill : commands_of<zog::draw::FillPath>(painter)) {
    const auto bounds = zog::draw::path_bounds(fill.path);
    ASSERT_TRUE(bounds.has_value());
    drawn.push_back(*bounds);
  }
  ASSERT_EQ(drawn.size(), 3u);
  EXPECT_EQ(drawn[0], (PaintRect{0, 0, 40, 2}));
  // The bottom band starts where the hole ends, at 2 + 36 = 38.
  EXPECT_EQ(drawn[1], (PaintRect{0, 38, 40, 2}));
  // The left band fills just the height of the hole, so it does not overlap the top and bottom
  // bands.
  EXPECT_EQ(drawn[2], (PaintRect{0, 2, 7, 36}));
}

}  // namespace
}  // namespace morva::scene
