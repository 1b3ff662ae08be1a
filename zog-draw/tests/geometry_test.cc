/*
 * Checks how display lists turn into triangles: effect grouping, shape outlines, path filling and
 * stroking, gradients, and the final split into opaque segments, translucent draws and shadows.
 * Most cases append to a GeometryList, which stores vertices and 16-bit indices in batches, and
 * then look at vertex counts, colours or total triangle area. Since the area helper adds triangles
 * regardless of winding or overlap, a matching sum shows that a shape is covered without gaps or
 * double coverage, provided its triangles stay inside it. The tests on large inputs make sure that
 * geometry moves into a further batch when the index range runs out.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "morva-base/env.h"
#include "zog-draw/geometry/compositor_plan.h"
#include "zog-draw/geometry/gradients.h"
#include "zog-draw/geometry/path_tessellation.h"
#include "zog-draw/geometry/shapes.h"
#include "zog-draw/geometry/unified_geometry.h"

namespace zog::draw {
namespace {

// The same opaque red in two forms: display commands take a brush, the geometry functions a plain
// colour.
const Brush kRed = SolidBrush{{1, 0, 0, 1}};
const PaintColor kOpaque{1, 0, 0, 1};

// Every batch stays within the 16-bit range and its indices address its own vertices.
void expect_batches_sound(const GeometryList& list) {
  for (const GeometryBatch& batch : list.batches()) {
    EXPECT_LE(batch.vertices.size(), 65535u);
    // A failed ASSERT returns from this helper only; the calling test carries on.
    for (const std::uint16_t i : batch.indices) ASSERT_LT(i, batch.vertices.size());
  }
}

// The summed area of every triangle of the list.
double triangle_area(const GeometryList& list) {
  double area = 0;
  for (const GeometryBatch& b : list.batches()) {
    // The bound i + 2 leaves out an incomplete triple at the end, so the reads stay within the
    // indices.
    for (std::size_t i = 0; i + 2 < b.indices.size(); i += 3) {
      const auto& p = b.vertices[b.indices[i]].position;
      const auto& q = b.vertices[b.indices[i + 1]].position;
      const auto& r = b.vertices[b.indices[i + 2]].position;
      // Half the length of the cross product. The absolute value keeps triangles of opposite
      // winding from cancelling, so overlaps add to the sum.
      area += std::fabs((q[0] - p[0]) * (r[1] - p[1]) - (q[1] - p[1]) * (r[0] - p[0])) / 2.0;
    }
  }
  return area;
}

TEST(CompositorPlan, ScopeFaultsGiveTheirMessages) {
  struct Case {
    DrawList list;
    std::string message;
  };
  // Clips and transforms are matched by kind, while opacity and filter pushes share one nesting
  // order, so a pop of the wrong effect is an error of its own. An unclosed effect is reported by
  // the index after its push: the push at 3 reads as "before command 4".
  const std::vector<Case> cases{
      {{PopClip{}}, "PopClip at command 0 has no matching PushClip"},
      {{FillRect{}, PopTransform{}}, "PopTransform at command 1 has no matching PushTransform"},
      {{PopOpacity{}}, "effect pop at command 0 has no matching push"},
      {{PushFilter{BlurFilter{1}}, FillRect{}, PopOpacity{}}, "mismatched effect pop at command 2"},
      {{PushOpacity{0.5f}, PopFilter{}}, "mismatched effect pop at command 1"},
      {{PushClip{}}, "display list has 1 unclosed clip scope(s)"},
      {{PushTransform{}, PushTransform{}}, "display list has 2 unclosed transform scope(s)"},
      {{FillRect{}, FillRect{}, FillRect{}, PushOpacity{1}}, "effect push before command 4 has no matching pop"},
  };
  for (const Case& c : cases) {
    const auto plan = build_compositor_plan(c.list);
    ASSERT_FALSE(plan) << c.message;
    EXPECT_EQ(plan.error().message(), c.message);
  }
  EXPECT_TRUE(build_compositor_plan({})->empty());
}

TEST(CompositorPlan, GroupsRecordNestingAndBounds) {
  const FillRect rect{0, {10, 10, 20, 20}};
  auto plan = build_compositor_plan({PushOpacity{1.7f}, PushOpacity{0.5f}, rect, PopOpacity{}, PopOpacity{}});
  ASSERT_TRUE(plan);
  ASSERT_EQ(plan->size(), 2u);
  // Opacity is clamped to 1 on entry to the plan.
  EXPECT_EQ(std::get<OpacityEffect>((*plan)[0].effect).opacity, 1.0f);
  EXPECT_EQ((*plan)[1].parent, 0u);
  // Groups are listed in push order and cover a half-open range without their push and pop. The
  // inner push is command 1 and its pop command 3, so the range 2 to 3 holds just the rectangle.
  EXPECT_EQ((*plan)[1].start, 2u);
  EXPECT_EQ((*plan)[1].end, 3u);
  EXPECT_EQ((*plan)[1].bounds, (PaintRect{10, 10, 20, 20}));
  EXPECT_EQ((*plan)[0].bounds, (PaintRect{10, 10, 20, 20}));

  plan = build_compositor_plan({PushFilter{BlurFilter{2}}, rect, PopFilter{}});
  // The blur of 2 adds 12 on each side: 10 - 12 = -2 and 20 + 24 = 44.
  EXPECT_EQ((*plan)[0].bounds, (PaintRect{-2, -2, 44, 44}));
  plan = build_compositor_plan({PushFilter{DropShadowFilter{{5, 5}, 0, 0}}, rect, PopFilter{}});
  // The union of the content, 10 to 30, and its shadow moved by 5, 15 to 35: from 10 with size 25.
  EXPECT_EQ((*plan)[0].bounds, (PaintRect{10, 10, 25, 25}));
  // Content inside a clip it lies wholly outside adds nothing.
  plan = build_compositor_plan({PushClip{{100, 100, 5, 5}}, PushOpacity{0.5f}, rect, PopOpacity{}, PopClip{}});
  // Empty bounds mean there is nothing to draw, while the clip is still recorded.
  EXPECT_FALSE((*plan)[0].bounds);
  EXPECT_EQ((*plan)[0].clip, (PaintRect{100, 100, 5, 5}));
  // Bounds follow the command's own transform.
  EXPECT_EQ(device_bounds(FillRect{0, {1, 1, 2, 2}, {2, 0, 0, 2, 10, 0}}), (PaintRect{12, 2, 4, 4}));
}

TEST(Shapes, RoundedRectsNormaliseGrowAndShrink) {
  // Two radii of 5 do not fit in a height of 4, so they come down to 2, half the height.
  EXPECT_EQ(normalize_rounded_rect({{0, 0, 10, 4}, {5, 5, 5, 5}}).radii, (std::array<float, 4>{2, 2, 2, 2}));
  const RoundedRect odd{{0, 0, -4, 3}, {1, 1, 1, 1}};
  // A negative amount returns the input untouched, without even normalising the negative width.
  EXPECT_EQ(shrink_rounded_rect(odd, -1), odd);
  // The point count is fixed: a square corner still gets its share of points, all in one place.
  EXPECT_EQ(rounded_rect_outline({{0, 0, 10, 10}, {}}).size(), kOutlinePoints);
  const auto outline = rounded_rect_outline({{0, 0, 10, 10}, {2, 0, 0, 0}});
  EXPECT_NEAR(outline[0].x, 2, 1e-5);  // starts on the top edge next to the top-left corner
  // Each corner takes 17 points. Points 0 to 16 turn from the top edge to the left one, and point
  // 17 is already at the bottom-left corner, so the outline runs down the left side first.
  EXPECT_NEAR(outline[16].y, 2, 1e-5);
  EXPECT_EQ(outline[17], (Vec2{0, 10}));
}

TEST(Shapes, FeatheredShapesHaveTheirFixedVertexCounts) {
  GeometryList fill;
  fill_rounded_rect_feathered(fill, {{0, 0, 40, 30}, {4, 4, 4, 4}}, kOpaque, 1, {}, 0.5f);
  // 205 is 1 + 3 * 68: a centre and three rings of outline points. The indices are 68 triangles
  // for the inside and two per outline step, 136, for the fringe.
  EXPECT_EQ(fill.vertex_count(), 205u);
  EXPECT_EQ(fill.index_count(), (68u + 136u) * 3);
  // The fringe's outer ring is transparent.
  EXPECT_EQ(fill.batches()[0].vertices.back().color[3], 0.0f);

  GeometryList ellipse;
  fill_ellipse_feathered(ellipse, {50, 50}, {20, 10}, kOpaque, 1, {}, 0.5f);
  // One centre and two rings of 64; 64 triangles fill the inside and 128 the fringe.
  EXPECT_EQ(ellipse.vertex_count(), 129u);
  EXPECT_EQ(ellipse.index_count(), 192u * 3);

  // A stroke wider than the shape falls back to the fill of the grown shape.
  GeometryList stroke;
  stroke_rounded_rect_feathered(stroke, {{0, 0, 20, 20}, {4, 4, 4, 4}}, 30, kOpaque, 1, {}, 0.5f);
  EXPECT_EQ(stroke.vertex_count(), 205u);
  GeometryList ring;
  stroke_rounded_rect_feathered(ring, {{0, 0, 100, 100}, {4, 4, 4, 4}}, 4, kOpaque, 1, {}, 0.5f);
  // Six rings of 68 points, with no centre, since the middle stays open.
  EXPECT_EQ(ring.vertex_count(), 6u * 68u);
}

TEST(Shapes, RectFramesFadeWhenThinAndNeverInvert) {
  GeometryList thin, wide, fat;
  rect_frame(thin, {0, 0, 10, 10}, 1, kOpaque, 1, {});
  rect_frame(wide, {0, 0, 10, 10}, 2, kOpaque, 1, {});
  rect_frame(fat, {0, 0, 10, 10}, 7, kOpaque, 1, {});
  // Vertex 0 lies on the outer edge. At width 1 the frame fades out there; at width 2 it is solid
  // up to the edge.
  EXPECT_EQ(thin.batches()[0].vertices[0].color[3], 0.0f);
  EXPECT_EQ(wide.batches()[0].vertices[0].color[3], 1.0f);
  const auto& inner = fat.batches()[0].vertices;
  // Seven units from either side of a 10-wide box would put the inner right edge at 3, left of the
  // inner left edge at 7. It is held at 7 so the hole is empty rather than inside out.
  EXPECT_EQ(inner[5].position[0], 7.0f);  // inner top-right collapses to x + w
  EXPECT_EQ(inner[6].position[1], 7.0f);
}

TEST(Shapes, RoundedRectPathUsesLinesAtSquareCorners) {
  const PaintPath path = rounded_rect_to_path({{0, 0, 100, 50}, {10, 0, 0, 0}});
  // A corner of radius 0 contributes its point three times, as lines instead of a curve, so the
  // path keeps the same number of commands whatever the radii.
  const std::vector<PathCmd> expected{
      {PathVerb::MoveTo, {Vec2{10, 0}}},   {PathVerb::LineTo, {Vec2{100, 0}}},  {PathVerb::LineTo, {Vec2{100, 0}}},
      {PathVerb::LineTo, {Vec2{100, 0}}},  {PathVerb::LineTo, {Vec2{100, 50}}}, {PathVerb::LineTo, {Vec2{100, 50}}},
      {PathVerb::LineTo, {Vec2{100, 50}}}, {PathVerb::LineTo, {Vec2{0, 50}}},   {PathVerb::LineTo, {Vec2{0, 50}}},
      {PathVerb::LineTo, {Vec2{0, 50}}},   {PathVerb::LineTo, {Vec2{0, 10}}},
  };
  ASSERT_EQ(path.commands.size(), expected.size() + 2);
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(path.commands[i], expected[i]) << i;
  EXPECT_EQ(path.commands[11].verb, PathVerb::CubicTo);
  // The curve ends on the point where the path began, so closing it adds no edge.
  EXPECT_EQ(path.commands[11].points[2], (Vec2{10, 0}));
  EXPECT_EQ(path.commands[12].verb, PathVerb::Close);
  EXPECT_FALSE(path.even_odd);
}

TEST(PathTessellation, FillsStrokesAndClips) {
  PaintPath triangle;
  triangle.move_to(0, 0);
  triangle.line_to(10, 0);
  triangle.line_to(0, 10);
  GeometryList fill;
  // The triangle is never closed explicitly; filling treats it as closed, giving 10 * 10 / 2 = 50.
  append_fill_path(fill, triangle, kOpaque, 1, {}, std::nullopt);
  EXPECT_NEAR(triangle_area(fill), 50, 1e-3);

  // A self-intersecting square drawn twice: non-zero fills it once, even-odd leaves a hole where it overlaps.
  PaintPath twice;
  for (int k = 0; k < 2; ++k) {
    twice.move_to(0, 0);
    twice.line_to(10, 0);
    twice.line_to(10, 10);
    twice.line_to(0, 10);
    twice.close();
  }
  GeometryList nonzero;
  append_fill_path(nonzero, twice, kOpaque, 1, {}, std::nullopt);
  EXPECT_NEAR(triangle_area(nonzero), 100, 1e-3);
  twice.even_odd = true;
  GeometryList evenodd;
  append_fill_path(evenodd, twice, kOpaque, 1, {}, std::nullopt);
  // Both squares cover the same area, so every point inside is covered twice, an even count, and
  // nothing is filled.
  EXPECT_NEAR(triangle_area(evenodd), 0, 1e-3);

  // An open line strokes with round caps; overlaps of the joins are not counted twice.
  PaintPath line;
  line.line_to(0, 0);  // a line with no sub-path open starts one
  line.line_to(100, 0);
  GeometryList stroke;
  append_stroke_path(stroke, line, 10, kOpaque, 1, {}, std::nullopt);
  // The body is 100 * 10, and the two half-round caps form a circle of radius 5, 25π. The
  // tolerance allows for caps made of straight pieces.
  EXPECT_NEAR(triangle_area(stroke), 1000 + 25 * std::numbers::pi, 5);
  GeometryList none;
  append_stroke_path(none, line, -3, kOpaque, 1, {}, std::nullopt);
  EXPECT_EQ(none.index_count(), 0u);

  // A clip cuts in local space, before the transform.
  GeometryList clipped;
  append_fill_path(clipped, triangle, kOpaque, 1, {2, 0, 0, 2, 0, 0}, RoundedRect{{0, 0, 5, 5}, {}});
  // The clip square just touches the slanted side at (5, 5), so all 25 units of it are kept, and
  // doubling both axes makes 100. Clipping after the transform would leave 25.
  EXPECT_NEAR(triangle_area(clipped), 100, 1e-3);
  GeometryList outside;
  append_fill_path(outside, triangle, kOpaque, 1, {}, RoundedRect{{50, 50, 5, 5}, {}});
  EXPECT_EQ(outside.index_count(), 0u);
  GeometryList rounded;
  // The radii of 20 are first cut to 2.5, half the clip's side, which turns the clip into a
  // circle.
  append_fill_path(rounded, triangle, kOpaque, 1, {}, RoundedRect{{0, 0, 5, 5}, {20, 20, 20, 20}});
  EXPECT_NEAR(triangle_area(rounded), 25 * std::numbers::pi / 4 * 1.0, 0.6);  // a circle of radius 2.5
}

TEST(PathTessellation, TriangleClipsToTheRect) {
  const auto poly = clip_triangle_to_rect({Vec2{0, 0}, Vec2{10, 0}, Vec2{0, 10}}, {0, 0, 5, 5});
  double area = 0;
  for (std::size_t i = 0; i < poly.size(); ++i) {
    const Vec2 a = poly[i], b = poly[(i + 1) % poly.size()];
    // The shoelace sum, twice the signed area; the modulo joins the last corner to the first.
    area += a.x * b.y - b.x * a.y;
    EXPECT_TRUE(a.x >= 0 && a.x <= 5 && a.y >= 0 && a.y <= 5);
  }
  EXPECT_NEAR(std::fabs(area) / 2, 25, 1e-4);
}

TEST(PathTessellation, ToleranceComesFromTheEnvironment) {
  // The variable is read again on each call. Text that is not a number and negative values both
  // fall back to 0.1.
  morva::base::env_set(kTessellationToleranceVariable, "0.5");
  EXPECT_EQ(tessellation_tolerance(), 0.5f);
  morva::base::env_set(kTessellationToleranceVariable, "fine");
  EXPECT_EQ(tessellation_tolerance(), 0.1f);
  morva::base::env_set(kTessellationToleranceVariable, "-2");
  EXPECT_EQ(tessellation_tolerance(), 0.1f);
  // The environment belongs to the whole process, so the variable is removed for the tests that
  // follow.
  morva::base::env_unset(kTessellationToleranceVariable);
  EXPECT_EQ(tessellation_tolerance(), 0.1f);
}

TEST(PathTessellation, PathsPastTheIndexRangeAreSplitNotDropped) {
  // A 70,000-sided polygon: more vertices than 16-bit indices address.
  constexpr int kSides = 70000;
  PaintPath disc;
  for (int i = 0; i < kSides; ++i) {
    const double a = 2 * std::numbers::pi * i / kSides;
    const auto x = static_cast<float>(500 + 400 * std::cos(a));
    const auto y = static_cast<float>(500 + 400 * std::sin(a));
    if (i == 0) {
      disc.move_to(x, y);
    } else {
      disc.line_to(x, y);
    }
  }
  disc.close();
  GeometryList list;
  append_fill_path(list, disc, kOpaque, 1, {}, std::nullopt);
  // Splitting may repeat vertices along the cuts, so the number of batches is a lower bound; the
  // area check below catches triangles lost or drawn twice.
  EXPECT_GE(list.batches().size(), 2u);
  expect_batches_sound(list);
  EXPECT_NEAR(triangle_area(list), std::numbers::pi * 400 * 400, 50);
}

TEST(GeometryList, QuadsPastTheIndexRangeStartANewBatch) {
  GeometryList list;
  for (int i = 0; i < 20000; ++i) rect_quad(list, {static_cast<float>(i), 0, 1, 1}, kOpaque, 1, {});
  EXPECT_EQ(list.vertex_count(), 80000u);
  ASSERT_EQ(list.batches().size(), 2u);
  // 16383 quads of 4 vertices make 65532. One more would need 65536, past the limit of 65535, so
  // it opens the next batch whole.
  EXPECT_EQ(list.batches()[0].vertices.size(), 65532u);  // no quad straddles two batches
  expect_batches_sound(list);
  const auto mark = list.mark();
  rect_quad(list, {0, 0, 1, 1}, kOpaque, 1, {});
  // The second batch already holds 20000 - 16383 = 3617 quads, or 21702 indices, so the new quad's
  // six start there.
  EXPECT_EQ(list.ranges_since(mark), (std::vector<IndexRange>{{1, 21702, 6}}));
}

TEST(Gradients, StopsAndColourInterpolation) {
  const PaintColor red{1, 0, 0, 1}, blue{0, 0, 1, 1};
  const auto prepared = prepare_stops({{0.7f, blue}, {0.3f, red}});
  // The stops are sorted by offset and padded at both ends, giving offsets 0, 0.3, 0.7 and 1.
  ASSERT_EQ(prepared.size(), 4u);
  EXPECT_EQ(prepared[0].offset, 0.0f);
  EXPECT_EQ(prepared[1].color, red);
  EXPECT_EQ(prepared[3].offset, 1.0f);
  const PaintColor mid = interpolate_stop_color(red, blue, 0.5f);
  // Colours mix in sRGB encoding and are then converted back: an encoded 0.5 is about 0.214 in
  // linear light. Mixing linearly would give 0.5.
  EXPECT_NEAR(mid.r, 0.214f, 1e-3);
  EXPECT_EQ(mid.g, 0.0f);
  EXPECT_NEAR(mid.b, 0.214f, 1e-3);
  EXPECT_EQ(mid.a, 1.0f);
  EXPECT_EQ(sample_gradient({}, 0.5f), PaintColor{});
  EXPECT_EQ(sample_gradient(prepared, 0.1f), red);
}

TEST(Gradients, MeshesCoverTheirShapes) {
  const std::vector<BrushStop> black_white{{0, {0, 0, 0, 1}}, {1, {1, 1, 1, 1}}};
  GeometryList linear;
  linear_gradient_polygon(linear, {{0, 0}, {100, 0}, {100, 10}, {0, 10}}, {0, 0}, {100, 0}, black_white, 1, {});
  EXPECT_NEAR(triangle_area(linear), 1000, 1e-2);
  // Bands are split until their linear midpoints are within half an 8-bit step: far more than one band.
  EXPECT_GT(linear.index_count(), 30u);
  GeometryList degenerate;
  // Start and end coincide, so the gradient has no direction and nothing is emitted.
  linear_gradient_polygon(degenerate, {{0, 0}, {1, 0}, {1, 1}}, {5, 5}, {5, 5}, black_white, 1, {});
  EXPECT_EQ(degenerate.index_count(), 0u);

  GeometryList grid;
  radial_gradient_grid(grid, {{0, 0, 100, 100}, {}}, {50, 50}, 50, black_white, 1, {});
  // The counts fit two patches of 7 by 13 points, each with 91 vertices and 6 * 12 * 2 = 144
  // triangles. The area shows that the square is covered beyond the gradient's radius of 50 too.
  EXPECT_EQ(grid.vertex_count(), 2u * 91u);
  EXPECT_EQ(grid.index_count(), 2u * 144u * 3u);
  EXPECT_NEAR(triangle_area(grid), 10000, 1e-1);

  GeometryList empty;
  conic_gradient_grid(empty, {{0, 0, 10, 10}, {}}, {5, 5}, 0, {}, 1, {});
  EXPECT_EQ(empty.index_count(), 0u);
}

TEST(Gradients, ConicFanStaysInsideItsRectangle) {
  const std::vector<BrushStop> stops{{0, {1, 0, 0, 1}}, {1, {0, 0, 1, 1}}};
  GeometryList fan;
  conic_gradient_fan(fan, {10, 20, 100, 50}, {30, 40}, 0.3f, stops, 1, {});
  for (const auto& v : fan.batches()[0].vertices) {
    EXPECT_GE(v.position[0], 10 - 1e-3);
    EXPECT_LE(v.position[0], 110 + 1e-3);
    EXPECT_GE(v.position[1], 20 - 1e-3);
    EXPECT_LE(v.position[1], 70 + 1e-3);
  }
  // With the vertices held inside the rectangle, a sum of 100 * 50 means the fan fills it exactly,
  // even from an off-centre point.
  EXPECT_NEAR(triangle_area(fan), 5000, 1e-1);

  // The colour depends on the angle alone: a little below the centre (half way round) the fan shows the middle of
  // the gradient, not the first stop.
  GeometryList square;
  conic_gradient_fan(square, {0, 0, 100, 100}, {50, 50}, 0.0f, stops, 1, {});
  const auto& vertices = square.batches()[0].vertices;
  const auto& indices = square.batches()[0].indices;
  // The point is 0.2 to the side of the vertical through the centre.
  const float px = 50.2f, py = 60.0f;
  bool found = false;
  for (std::size_t i = 0; i + 2 < indices.size() && !found; i += 3) {
    const auto& a = vertices[indices[i]];
    const auto& b = vertices[indices[i + 1]];
    const auto& c = vertices[indices[i + 2]];
    const float det = (b.position[0] - a.position[0]) * (c.position[1] - a.position[1]) -
                      (b.position[1] - a.position[1]) * (c.position[0] - a.position[0]);
    // A triangle without area would make the weights below divide by zero.
    if (std::fabs(det) < 1e-9f) continue;
    const float wb = ((px - a.position[0]) * (c.position[1] - a.position[1]) -
                      (py - a.position[1]) * (c.position[0] - a.position[0])) / det;
    const float wc = ((b.position[0] - a.position[0]) * (py - a.position[1]) -
                      (b.position[1] - a.position[1]) * (px - a.position[0])) / det;
    // A negative weight, or a sum above 1, puts the point outside this triangle.
    if (wb < 0 || wc < 0 || wb + wc > 1) continue;
    found = true;
    const float wa = 1 - wb - wc;
    // Blending the corner colours by these weights gives the colour that linear interpolation
    // across the triangle shows at the point.
    const float red = wa * a.color[0] + wb * b.color[0] + wc * c.color[0];
    const float blue = wa * a.color[2] + wb * b.color[2] + wc * c.color[2];
    EXPECT_NEAR(red, blue, 0.05f) << "half red, half blue";
  }
  // Without this the test would pass even if no triangle contained the point.
  EXPECT_TRUE(found);

  GeometryList rings;
  radial_ellipse_rings(rings, {0, 0}, {10, 10}, {{0.5f, {1, 0, 0, 1}}}, 1, {}, 0.5f);
  // Padded to three stops: the centre, three rings and the transparent fringe.
  EXPECT_EQ(rings.vertex_count(), 1u + 4u * 64u);
}

TEST(UnifiedGeometry, SortingKeepsEachCommandInItsClip) {
  const DrawList list{PushClip{{0, 0, 10, 10}}, FillRect{5, {0, 0, 50, 50}, {}, kRed}, PopClip{},
                      FillRect{1, {0, 0, 50, 50}, {}, kRed}};
  const auto draws = sort_commands_by_z(list);
  ASSERT_EQ(draws.size(), 2u);
  // Drawing order follows z, 1 before 5, but the index still points into the original list, and
  // the clip is the one in force where the command was recorded.
  EXPECT_EQ(draws[0].index, 3u);
  EXPECT_FALSE(draws[0].clip);
  EXPECT_EQ(draws[1].index, 1u);
  EXPECT_EQ(draws[1].clip, (PaintRect{0, 0, 10, 10}));

  const auto geometry = build_unified_geometry(list, 1);
  ASSERT_TRUE(geometry);
  ASSERT_EQ(geometry->opaque_segments.size(), 2u);
  EXPECT_FALSE(geometry->opaque_segments[0].clip);
  EXPECT_EQ(geometry->opaque_segments[1].clip, (PaintRect{0, 0, 10, 10}));
  // The unclipped rectangle comes first and uses indices 0 to 5.
  EXPECT_EQ(geometry->opaque_segments[1].first_index, 6u);
}

TEST(UnifiedGeometry, ClipsScissorTheirTransformedBox) {
  const Transform2D twice{2, 0, 0, 2, 0, 0};
  // Each rectangle carries its transform itself; the pushed transform is what places the clips.
  // The first clip becomes 20 to 60 on both axes, the second 100 to 110.
  const DrawList list{PushTransform{twice},   PushClip{{10, 10, 20, 20}}, FillRect{1, {0, 0, 100, 100}, twice, kRed},
                      PushClip{{50, 50, 5, 5}}, FillRect{1, {0, 0, 100, 100}, twice, kRed},
                      PopClip{},              PopClip{},                   PopTransform{}};
  const auto geometry = build_unified_geometry(list, 1);
  ASSERT_TRUE(geometry);
  ASSERT_EQ(geometry->opaque_segments.size(), 2u);
  EXPECT_EQ(geometry->opaque_segments[0].clip, (PaintRect{20, 20, 40, 40}));
  // A clip outside the one in force scissors everything away.
  EXPECT_EQ(geometry->opaque_segments[1].clip, (PaintRect{0, 0, 0, 0}));
}

TEST(UnifiedGeometry, ShapesChooseTheirListByOpacity) {
  const DrawList list{
      FillRect{5, {0, 0, 10, 10}, {}, kRed},
      PushOpacity{0.5f},
      FillRect{5, {0, 0, 10, 10}, {}, kRed},
      FillRect{5, {20, 0, 10, 10}, {}, kRed},
      ShadowRect{{{0, 0, 10, 10}, {}}, {0, 0, 0, 0.8f}, {}, 0, 4, 2, {}},
      PopOpacity{},
      StrokeRect{1, 6, {0, 0, 10, 10}, {}, kRed},
      StrokeRect{2, 6, {0, 0, 10, 10}, {}, kRed},
      FillEllipse{7, {5, 5}, {5, 5}, {}, LinearGradientBrush{{0, 0}, {1, 0}, {{0, {}}, {1, {}}}}},
      ShadowRect{{{0, 0, 10, 10}, {}}, {0, 0, 0, 1}, {}, 4, 10, 2, {2, 0, 0, 2, 0, 0}},
  };
  const auto geometry = build_unified_geometry(list, 2);
  ASSERT_TRUE(geometry);
  // Opaque: the first rectangle and the wide frame, one segment.
  ASSERT_EQ(geometry->opaque_segments.size(), 1u);
  // Six indices for the rectangle and 24 for the frame's eight triangles, two per side and edge
  // half. The gradient ellipse adds to neither list.
  EXPECT_EQ(geometry->opaque_segments[0].index_count, 6u + 24u);
  // Translucent: the two halved rectangles merge (same z and clip); the thin frame is a draw of its own.
  ASSERT_EQ(geometry->translucent_draws.size(), 2u);
  EXPECT_EQ(geometry->translucent_draws[0].index_count, 12u);
  EXPECT_EQ(geometry->translucent_draws[1].z, 6);
  // Opacity scales the premultiplied colour channels along with alpha, so red drops to 0.5.
  EXPECT_EQ(geometry->translucent.batches()[0].vertices[0].color[0], 0.5f);
  // A shadow fades with the opacity in force like any shape; one outside it keeps its colour.
  ASSERT_EQ(geometry->shadows.size(), 2u);
  // 0.8 * 0.5 = 0.4.
  EXPECT_FLOAT_EQ(geometry->shadows[0].color[3], 0.4f);
  EXPECT_FLOAT_EQ(geometry->shadows[1].color[3], 1.0f);
  // The feather is half a device pixel in local units, 0.5 / 2; a scale of 0 falls back to 0.5
  // instead of dividing by zero.
  EXPECT_EQ(feather_for_scale(2), 0.25f);
  EXPECT_EQ(feather_for_scale(0), 0.5f);
  // Sorting does not look inside a retained scene, so callers must expand it into plain commands
  // first; otherwise the process stops.
  EXPECT_DEATH((void)sort_commands_by_z({RetainedScene{}}), "retained scroll scene must be composed");
}

}  // namespace
}  // namespace zog::draw
