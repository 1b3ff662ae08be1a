/*
 * Checks how points resolve to regions of a recorded display list. The first tests build an index
 * from hand-written commands through index_of and read the id, z, order, source kind and shape of
 * the answer. The scroll tests record a layer with Painter, wrap its commands in a shared scene
 * and replay it with live offsets, through the index and through flattening. The last test drives
 * the id registry alone, editing its public maps between calls to force a collision.
 */
#include <gtest/gtest.h>

#include <limits>

#include "zog-draw/hit/hit_ids.h"
#include "zog-draw/hit/hit_index.h"
#include "zog-draw/hit/scroll_scene.h"
#include "zog-draw/painter/painter.h"

namespace zog::draw {
namespace {

const Brush kRed = SolidBrush{{1, 0, 0, 1}};

// The size given here becomes the background region, so it also sets how background hits are
// normalised: at 200 x 100 the point {50, 25} gives {0.25, 0.25}.
HitIndex index_of(DrawList commands, std::uint32_t w = 200, std::uint32_t h = 100) {
  return HitIndex::build(DisplayList{std::move(commands), w, h});
}

TEST(HitIndex, EmptyPointAnswersTheBackground) {
  const HitIndex index = index_of({FillRect{1, {0, 0, 10, 10}}});
  const auto hit = index.hit_test({50, 25});
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->region_id, kBackgroundRegionId);
  EXPECT_EQ(hit->z, std::numeric_limits<std::int32_t>::min());
  EXPECT_EQ(hit->source_kind, 8);
  EXPECT_EQ(std::get<HitRectShape>(hit->shape).rect, (PaintRect{0, 0, 200, 100}));
  EXPECT_EQ(hit->normalized, (Vec2{0.25f, 0.25f}));
  // Past the 200 x 100 list not even the background answers.
  EXPECT_FALSE(index.hit_test({500, 500}));
}

TEST(HitIndex, HighestZWinsAndThenTheLaterRegion) {
  const HitIndex equal = index_of({FillRect{5, {0, 0, 50, 50}}, FillRect{5, {10, 10, 50, 50}}});
  // Order is the region's place in the list. Both rectangles hold {20, 20} at z 5, so the later
  // one, order 1, wins.
  EXPECT_EQ(equal.hit_test({20, 20})->order, 1u);
  const HitIndex earlier_higher = index_of({FillRect{6, {0, 0, 50, 50}}, FillRect{5, {10, 10, 50, 50}}});
  EXPECT_EQ(earlier_higher.hit_test({20, 20})->order, 0u);
}

TEST(HitIndex, ShapeTestsIncludeTheirEdges) {
  const HitIndex index =
      index_of({FillRect{1, {0, 0, 10, 10}}, FillEllipse{2, {100, 50}, {10, 5}}, HitRect{77, 3, {}, {150, 0, 10, 10}}});
  EXPECT_EQ(index.hit_test({10, 5})->order, 0u);
  // 100 + 10 puts this point on the ellipse's right edge. Its bounding box runs from 90 to 110 and
  // from 45 to 55, which normalises the hit to {1, 0.5}.
  const auto on_ellipse = index.hit_test({110, 50});
  EXPECT_EQ(on_ellipse->source_kind, 2);
  EXPECT_EQ(on_ellipse->normalized, (Vec2{1.0f, 0.5f}));
  const auto region = index.hit_test({155, 5});
  EXPECT_EQ(region->region_id, 77u);
  // Local points count from the region's corner: 155 - 150 = 5.
  EXPECT_EQ(region->local_point, (Vec2{5, 5}));
}

TEST(HitIndex, StrokedRectMissesItsMiddle) {
  const HitIndex index = index_of({StrokeRect{2, 1, {0, 0, 100, 100}}}, 300, 300);
  EXPECT_EQ(index.hit_test({50, 50})->region_id, kBackgroundRegionId);
  // Half a unit from the left edge is within a band 2 wide, while {50, 50} is far from every side.
  const auto edge = index.hit_test({0.5f, 50});
  EXPECT_EQ(edge->source_kind, 4);
  EXPECT_TRUE(edge->local_point);
  EXPECT_FALSE(edge->normalized);
  // A stroked rounded rect's band stays inside the shape.
  const HitIndex rounded = index_of({StrokeRoundedRect{4, 1, {{0, 0, 100, 100}, {10, 10, 10, 10}}}}, 300, 300);
  EXPECT_EQ(rounded.hit_test({1, 50})->source_kind, 5);
  EXPECT_EQ(rounded.hit_test({50, 50})->region_id, kBackgroundRegionId);
  // The arc's centre is {10, 10}; {1, 1} lies about 12.7 from it, beyond the radius of 10.
  EXPECT_EQ(rounded.hit_test({1, 1})->region_id, kBackgroundRegionId);  // outside the corner arc
}

TEST(HitIndex, TextLinesAnswerAndTextRunsNever) {
  DrawTextLine line{5};
  line.text = "hello";
  line.origin = {0, 20};
  line.size = 10;
  const HitIndex index = index_of({FillRect{15, {0, 0, 100, 100}}, line, DrawText{false, 50, {}, 0, {}, {"x"}}});
  // The hit at y 15 is above the origin at y 20: a line's box reaches upward from its origin.
  const auto hit = index.hit_test({5, 15});
  EXPECT_EQ(hit->source_kind, 9);
  EXPECT_EQ(hit->z, 16);
  EXPECT_EQ(index.hit_test({50, 50})->source_kind, 0);
}

TEST(HitIndex, ClipsExcludeRegionsWhateverTheirZ) {
  // The clip is scaled by the transform around it, so it ends at 20 and not 10. {19, 19} is
  // inside; {21, 5} is cut off although the fill covers it at z 100.
  const HitIndex index = index_of({PushTransform{{2, 0, 0, 2, 0, 0}}, PushClip{{0, 0, 10, 10}},
                                   FillRect{100, {0, 0, 100, 100}}, PopClip{}, PopTransform{}});
  EXPECT_EQ(index.hit_test({19, 19})->source_kind, 0);
  EXPECT_EQ(index.hit_test({21, 5})->region_id, kBackgroundRegionId);
}

std::shared_ptr<const ScrollScene> scrolled_scene() {
  // A layer recorded at offset 0 with a region inside it.
  Painter p(1, 200, 200);
  p.begin_scroll_layer("list", "list", {0, 0}, {-1, -1});
  p.fill_rect({0, 100, 50, 20}, kRed, 3);
  // The region shares the fill's rectangle but has z 4 against 3, so a hit there answers with id
  // 5.
  p.add_hit_region(5, {0, 100, 50, 20}, 4);
  p.end_scroll_layer();
  return std::make_shared<const ScrollScene>(
      ScrollScene{std::make_shared<const DrawList>(std::move(p).finish().commands), next_scroll_scene_id(), {}});
}

TEST(ScrollScene, LiveOffsetsMoveTheSceneRegions) {
  const auto scene = scrolled_scene();
  Painter outer(1, 200, 200);
  outer.fill_rect({0, 0, 200, 200}, kRed, 1);
  // The layer was recorded with {-1, -1}, so a live offset of 50 moves its content up: the region
  // at y 100 to 120 now answers from 50 to 70.
  outer.draw_retained_scene(scene, {{"list", {0, 50}}});
  const HitIndex index = HitIndex::build(std::move(outer).finish());
  EXPECT_FALSE(index.flattened.empty());
  const auto moved = index.hit_test({10, 55});
  ASSERT_TRUE(moved);
  EXPECT_EQ(moved->region_id, 5u);
  EXPECT_EQ(moved->order, 2u);  // the scene's base order (1) plus the region's own (1)
  EXPECT_EQ(index.hit_test({10, 110})->z, 1);

  // A key missing from the map leaves the content where it was recorded, plus the entry translation.
  Painter shifted(1, 200, 200);
  shifted.push_transform({1, 0, 0, 1, 20, 0});
  shifted.draw_retained_scene(scene, {{"other", {0, 50}}});
  shifted.pop_transform();
  const HitIndex shifted_index = HitIndex::build(std::move(shifted).finish());
  EXPECT_EQ(shifted_index.hit_test({25, 105})->region_id, 5u);
  // The scene's own background does not hide the outer background.
  EXPECT_EQ(shifted_index.hit_test({5, 5})->region_id, kBackgroundRegionId);
}

TEST(ScrollScene, FlatteningFoldsTransformsIntoClips) {
  const Transform2D t{1, 0, 0, 1, 5, 5};
  const DrawList flat = flatten_display_list(
      {PushTransform{t}, PushClip{{0, 0, 10, 10}}, FillRect{1, {0, 0, 1, 1}, t}, PopClip{}, PopTransform{}});
  // The transform scope closes right after the clip it places. The fill carries t itself and needs
  // no scope around it.
  const DrawList expected{PushTransform{t}, PushClip{{0, 0, 10, 10}}, PopTransform{}, FillRect{1, {0, 0, 1, 1}, t},
                          PopClip{}};
  EXPECT_TRUE(draw_lists_equal(flat, expected));

  // Two frames that differ only in scroll offsets and placement flatten to equal lists.
  const auto scene = scrolled_scene();
  const DrawList a = flatten_display_list(
      {RetainedScene{{1, 0, 0, 1, 0, 10}, scene, std::make_shared<const ScrollOffsets>(ScrollOffsets{{"list", {0, 1}}})}});
  const DrawList b = flatten_display_list({RetainedScene{{}, scene, std::make_shared<const ScrollOffsets>()}});
  // Equal lists may therefore still draw in different places; code that depends on placement or
  // offsets has to compare those separately.
  EXPECT_TRUE(draw_lists_equal(a, b));
  int seen = 0;
  for_each_retained_scene(a, [&](const Transform2D&, const auto& s, const auto&) {
    EXPECT_EQ(s, scene);
    ++seen;
  });
  EXPECT_EQ(seen, 1);
}

TEST(HitIds, FallbackIdsSkipIdsInUse) {
  HitIdRegistry registry(10);
  // A new key first gets an id from its hash, at 10000 or above, clear of the fallback ids that
  // count up from 10.
  const std::uint32_t first = registry.intern("a");
  EXPECT_GE(first, 10000u);
  EXPECT_EQ(registry.intern("a"), first);
  // Another key holds the next fallback id already; a colliding key must not get it too.
  registry.keys_by_id[10] = "taken";
  registry.keys_by_id[11] = "taken too";
  const std::string colliding = "a";
  registry.ids_by_key.erase(colliding);  // "a" comes back as a new key whose hash id is in use
  const std::uint32_t second = registry.intern(colliding);
  // With 10 and 11 both held, the search steps past them to 12 and leaves the counter at 13.
  EXPECT_EQ(second, 12u);
  EXPECT_EQ(registry.next_fallback_id, 13u);
  EXPECT_EQ(registry.keys_by_id.at(12), "a");
  EXPECT_FALSE(registry.flags_by_id.at(12));
}

}  // namespace
}  // namespace zog::draw
