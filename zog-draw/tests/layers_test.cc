// Scroll tiles and retained layers without a device: tile binning, the z splits of scroll content, layer
// placement, the layer cache's keys, budget and counters.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <set>
#include <utility>
#include <vector>

#include "zog-draw/gpu/layers/opacity_groups.h"
#include "zog-draw/gpu/layers/retained_layers.h"
#include "zog-draw/gpu/layers/scroll_tiles.h"
#include "zog-draw/gpu/layers/tile_bins.h"

namespace zog::draw {
namespace {

using ::testing::ElementsAre;
using Tile = std::pair<std::int32_t, std::int32_t>;

DrawCmd rect(PaintRect r, std::int32_t z = 1, Transform2D t = {}) {
  return FillRect{z, r, t, SolidBrush{PaintColor{1, 0, 0, 1}}};
}

std::vector<Tile> tiles_of(const TileBins& bins, std::size_t index) {
  std::vector<Tile> out;
  for (const auto& [tile, indices] : bins.tiles) {
    if (std::ranges::find(indices, index) != indices.end()) out.push_back(tile);
  }
  return out;
}

TEST(TileBinsTest, CommandsLandInTheTilesTheyTouchWithAOnePixelMargin) {
  struct Case {
    const char* name;
    PaintRect r;
    float scale;
    std::vector<Tile> tiles;
  };
  const std::vector<Case> cases{
      {"10x10 at the origin reaches the tiles left and above", {0, 0, 10, 10}, 1, {{-1, -1}, {-1, 0}, {0, -1}, {0, 0}}},
      {"600 to 700 lies in column 1 only", {600, 100, 100, 10}, 1, {{1, 0}}},
      {"ending on a tile edge enters the next tile", {100, 100, 412, 10}, 1, {{0, 0}, {1, 0}}},
      {"device pixels count: scale 2 doubles the reach", {300, 100, 10, 10}, 2, {{1, 0}}},
  };
  for (const Case& c : cases) {
    const TileBins bins = bin_commands_into_tiles({rect(c.r)}, c.scale, 1);
    EXPECT_EQ(tiles_of(bins, 0), c.tiles) << c.name;
    EXPECT_TRUE(bins.untiled.empty()) << c.name;
  }
}

TEST(TileBinsTest, UnplaceableCommandsAreUntiledAndEmptyOnesDropped) {
  // 17 x 16 tiles is more than 256; 16 x 16 is not.
  const DrawList commands{rect({1, 1, 17 * 512 - 2, 16 * 512 - 2}), rect({1, 1, 16 * 512 - 2, 16 * 512 - 2}),
                          PushClip{{0, 0, 10, 10}}, rect({5, 5, 0, 10}), rect({5, 5, 10, 10}, -4)};
  const TileBins bins = bin_commands_into_tiles(commands, 1, 1);
  EXPECT_THAT(bins.untiled, ElementsAre(0, 2));
  EXPECT_EQ(tiles_of(bins, 1).size(), 256u);
  EXPECT_TRUE(tiles_of(bins, 3).empty());
  EXPECT_EQ(bins.smallest_z, -4);
  // A push-clip has no bounds, so no union either.
  EXPECT_FALSE(bins.union_bounds.has_value());

  const TileBins bounded = bin_commands_into_tiles({rect({5, 5, 10, 10}), rect({50, 0, 0, 10}),
                                                    rect({20, 30, 5, 5})},
                                                   1, 1);
  EXPECT_EQ(bounded.union_bounds, (PaintRect{5, 5, 20, 30}));
}

TEST(TileBinsTest, TextWithoutABackEndIsUntiled) {
  DrawText text;
  text.z = 2;
  text.run.text = "hello";
  text.run.size = 16;
  const TileBins bins = bin_commands_into_tiles({text, rect({0, 0, 10, 10})}, 1, 1);
  EXPECT_THAT(bins.untiled, ElementsAre(0));
  EXPECT_FALSE(bins.union_bounds.has_value());
}

TEST(TileBinsTest, TileIndicesSaturate) {
  EXPECT_EQ(saturating_tile_index(std::numeric_limits<double>::quiet_NaN()), 0);
  EXPECT_EQ(saturating_tile_index(3e9), std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(saturating_tile_index(-3e9), std::numeric_limits<std::int32_t>::min());
  EXPECT_EQ(saturating_tile_index(-2.0), -2);
}

TEST(ScrollCompileTest, GroupsSplitOnlyWhereAForeignZInterleaves) {
  const DrawList group{PushTransform{Transform2D{2, 0, 0, 2, 0, 0}}, rect({0, 0, 1, 1}, 1), rect({0, 0, 1, 1}, 5),
                       PopTransform{}};
  const std::set<std::int32_t> three{3};
  const std::set<std::int32_t> six{6};
  const std::set<std::int32_t> one_and_five{1, 5};
  EXPECT_EQ(ScrollTiles::compile(group, &six).size(), 1u);
  EXPECT_EQ(ScrollTiles::compile(group, &one_and_five).size(), 2u);  // 5 lies in [1 + 1, 5]
  EXPECT_EQ(ScrollTiles::compile(group).size(), 1u);
  const std::vector<DrawList> parts = ScrollTiles::compile(group, &three);
  ASSERT_EQ(parts.size(), 2u);
  // The transform open at the split is closed in the first part and reopened in the second.
  EXPECT_EQ(parts[0].size(), 3u);
  EXPECT_TRUE(std::holds_alternative<PopTransform>(parts[0].back()));
  EXPECT_EQ(parts[1].size(), 3u);
  EXPECT_TRUE(std::holds_alternative<PushTransform>(parts[1].front()));
  // Falling z splits too: the parts come in rising z.
  const DrawList falling{rect({0, 0, 1, 1}, 5), rect({0, 0, 1, 1}, 1)};
  const std::vector<DrawList> fallen = ScrollTiles::compile(falling, &three);
  ASSERT_EQ(fallen.size(), 2u);
  EXPECT_EQ(z_key(fallen[0].at(0)), 1);
  EXPECT_EQ(z_key(fallen[1].at(0)), 5);
}

// Rows painted background, text, background, text ... (z 1, 101, 2, 102 ...) form one group while nothing else
// lies between their z values, and two bands (backgrounds, texts) when something does; each band keeps its list
// order and only the transforms its own commands stand in.
TEST(ScrollCompileTest, InterleavedRowsFormOneBandPerForeignGap) {
  const Transform2D shift{1, 0, 0, 1, 0, 10};
  DrawList rows;
  for (int i = 0; i < 3; ++i) {
    rows.push_back(PushTransform{shift});
    rows.push_back(rect({0, 20.0f * i, 10, 10}, 1 + i));
    rows.push_back(PopTransform{});
    rows.push_back(rect({0, 20.0f * i, 10, 10}, 101 + i));
  }
  const std::set<std::int32_t> above{500};
  EXPECT_EQ(ScrollTiles::compile(rows, &above).size(), 1u);
  const std::set<std::int32_t> between{50};
  const std::vector<DrawList> parts = ScrollTiles::compile(rows, &between);
  ASSERT_EQ(parts.size(), 2u);
  std::vector<std::int32_t> zs[2];
  for (std::size_t p = 0; p < 2; ++p) {
    int depth = 0;
    for (const DrawCmd& cmd : parts[p]) {
      if (std::holds_alternative<PushTransform>(cmd)) ++depth;
      if (std::holds_alternative<PopTransform>(cmd)) --depth;
      if (const auto z = z_key(cmd)) {
        zs[p].push_back(*z);
        EXPECT_EQ(depth, p == 0 ? 1 : 0) << "z " << *z;  // the backgrounds stood in the shift, the texts not
      }
    }
    EXPECT_EQ(depth, 0);
  }
  EXPECT_THAT(zs[0], ElementsAre(1, 2, 3));
  EXPECT_THAT(zs[1], ElementsAre(101, 102, 103));
  EXPECT_EQ(parts[1].size(), 3u);  // no empty transform scopes
}

TEST(LayerPlacementTest, PixelRectangleAndScale) {
  EXPECT_EQ(layer_scale(2, 1, true), 2.0f);
  EXPECT_EQ(layer_scale(2, 1.5f, false), 1.0f);
  for (const float bad : {0.0f, -2.0f, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()}) {
    EXPECT_EQ(layer_scale(bad, 1, true), 1.0f) << bad;
    EXPECT_EQ(layer_scale(3, bad, true), 3.0f) << bad;
  }
  const auto placed = place_layer({10.25f, 0, 10, 10}, 2, 100, 100);
  ASSERT_TRUE(placed.has_value());
  EXPECT_EQ(placed->width, 21u);  // pixels 20 to 41
  EXPECT_EQ(placed->height, 20u);
  EXPECT_EQ(placed->rect, (PaintRect{10, 0, 10.5f, 10}));
  // Clamped to the target: wholly left of it, or of no size, is nothing.
  EXPECT_FALSE(place_layer({-30, 0, 10, 10}, 1, 100, 100).has_value());
  EXPECT_FALSE(place_layer({0, 0, 0, 10}, 1, 100, 100).has_value());
  EXPECT_FALSE(place_layer({0, 0, 10, std::numeric_limits<float>::infinity()}, 1, 100, 100).has_value());
  EXPECT_EQ(place_layer({90, 90, 50, 50}, 1, 100, 100)->width, 10u);
}

class LayerKeyTest : public ::testing::Test {
 protected:
  // The key of a group drawing one 10 x 10 rectangle translated to x, placed as opacity groups place layers.
  std::optional<LayerCacheKey> key_at(float x, const RetainedLayers& cache) const {
    const DrawList group{rect({0, 0, 10, 10}, 1, Transform2D{1, 0, 0, 1, x, 4}), HitRect{1, 1, {}, {0, 0, 5, 5}}};
    const auto placed = place_layer({x, 4, 10, 10}, 1, 100, 100);
    const DrawList rebased = rebase_layer_commands(group, placed->rect, 1);
    return make_layer_key(rebased, {placed->rect.x, placed->rect.y}, OpacityEffect{0.5f}, placed->width,
                          placed->height, 1, {}, cache);
  }
  RetainedLayers cache;
};

TEST_F(LayerKeyTest, WholePixelMovesKeepTheKeyFractionalOnesChangeIt) {
  const auto base = key_at(10, cache);
  ASSERT_TRUE(base.has_value());
  EXPECT_EQ(base->commands.size(), 1u);  // the hit region is not part of it
  EXPECT_TRUE(base->equals(*key_at(11, cache)));
  EXPECT_FALSE(base->equals(*key_at(10.5f, cache)));
  LayerCacheKey other_effect = *base;
  other_effect.effect = OpacityEffect{0.25f};
  EXPECT_FALSE(base->equals(other_effect));
  LayerCacheKey nan_scale = *base;
  nan_scale.scale = std::numeric_limits<float>::quiet_NaN();
  EXPECT_FALSE(nan_scale.equals(nan_scale));
}

TEST_F(LayerKeyTest, ScopesAndLayersNotDrawnThisFrameCannotBeKeyed) {
  EXPECT_FALSE(make_layer_key({PushOpacity{0.5f}, rect({0, 0, 1, 1}), PopOpacity{}}, {}, OpacityEffect{1}, 1, 1, 1,
                              {}, cache));
  EXPECT_FALSE(make_layer_key({BeginScrollLayer{}, EndScrollLayer{}}, {}, OpacityEffect{1}, 1, 1, 1, {}, cache));
  const DrawList nested{CompositeTexture{true, 1, 1, std::nullopt, std::nullopt, {0, 0, 4, 4}, 77, {}}};
  EXPECT_FALSE(make_layer_key(nested, {}, OpacityEffect{1}, 4, 4, 1, {}, cache));
  // Once the inner layer is in this frame, its insertion stamp becomes part of the outer key.
  LayerCacheKey inner;
  inner.width = inner.height = 4;
  ASSERT_TRUE(cache.insert(77, inner, nullptr, WGPUTextureFormat_RGBA8Unorm));
  const auto keyed = make_layer_key(nested, {}, OpacityEffect{1}, 4, 4, 1, {}, cache);
  ASSERT_TRUE(keyed.has_value());
  EXPECT_THAT(keyed->layers, ElementsAre(std::pair<std::uint64_t, std::uint64_t>{77, 1}));
  const DrawList image{DrawImage{0, 1, {0, 0}, {4, 4}, {}, "/no/such/image.png"}};
  EXPECT_FALSE(make_layer_key(image, {}, OpacityEffect{1}, 4, 4, 1, {}, cache));
}

LayerCacheKey sized_key(std::uint32_t w, std::uint32_t h, float tag = 0) {
  LayerCacheKey key;
  key.width = w;
  key.height = h;
  key.commands.push_back(rect({tag, 0, 1, 1}));
  return key;
}

TEST(RetainedLayersTest, HitsMissesAndBypassesAreCountedPerFrame) {
  RetainedLayers cache;
  const LayerCacheKey key = sized_key(10, 20);
  (void)cache.lookup(1, key, 10, 20);
  ASSERT_TRUE(cache.insert(1, key, nullptr, WGPUTextureFormat_RGBA8Unorm));
  EXPECT_EQ(cache.stats().misses, 1u);
  EXPECT_EQ(cache.stats().rasterized_pixels, 200u);
  cache.begin_frame();
  (void)cache.lookup(1, key, 10, 20);
  (void)cache.lookup(2, std::nullopt, 3, 3);
  (void)cache.lookup(1, sized_key(10, 20, 5), 10, 20);
  EXPECT_EQ(cache.stats(), (LayerCacheStats{1, 1, 1, 209, 200, 0}));
  EXPECT_TRUE(cache.used_stamp(1).has_value());
  cache.begin_frame();
  EXPECT_EQ(cache.stats(), LayerCacheStats{});
  EXPECT_FALSE(cache.used_stamp(1).has_value());
}

TEST(RetainedLayersTest, CostsBytesAndTheBudget) {
  RetainedLayers cache;
  // 10 x 10 costs at least 4096 bytes whatever its format.
  ASSERT_TRUE(cache.insert(1, sized_key(10, 10), nullptr, WGPUTextureFormat_RGBA8Unorm));
  ASSERT_TRUE(cache.insert(2, sized_key(10, 10), nullptr, WGPUTextureFormat_RGBA16Float));
  EXPECT_EQ(cache.entry(1)->cost, 4096u);
  EXPECT_EQ(cache.entry(2)->bytes, 800u);
  EXPECT_EQ(cache.resident_bytes(), 1200u);
  EXPECT_EQ(cache.budget_usage_bytes(), 8192u);
  // Replacing an entry gives its bytes back first.
  ASSERT_TRUE(cache.insert(2, sized_key(64, 64), nullptr, WGPUTextureFormat_RGBA16Float));
  EXPECT_EQ(cache.resident_bytes(), 400u + 64 * 64 * 8);
  // A layer larger than the budget is not kept.
  cache.set_budget(40000);
  EXPECT_FALSE(cache.insert(3, sized_key(200, 200), nullptr, WGPUTextureFormat_RGBA8Unorm));
  EXPECT_EQ(cache.entry(3), nullptr);
  // A budget of 0 keeps nothing.
  cache.set_budget(0);
  EXPECT_FALSE(cache.insert(4, sized_key(1, 1), nullptr, WGPUTextureFormat_RGBA8Unorm));
  cache.clear();
  EXPECT_EQ(cache.size(), 0u);
  EXPECT_EQ(cache.resident_bytes(), 0u);
}

TEST(RetainedLayersTest, EvictsTheLeastRecentlyUsedButNeverThisFramesLayers) {
  RetainedLayers cache;
  cache.set_budget(3 * 4096);
  for (std::uint64_t id = 1; id <= 3; ++id) ASSERT_TRUE(cache.insert(id, sized_key(8, 8), nullptr, WGPUTextureFormat_RGBA8Unorm));
  // All three were used this frame: a fourth cannot evict any of them.
  EXPECT_FALSE(cache.insert(4, sized_key(8, 8), nullptr, WGPUTextureFormat_RGBA8Unorm));
  cache.begin_frame();
  (void)cache.lookup(1, sized_key(8, 8), 8, 8);  // 1 is used again; 2 is now the least recent
  ASSERT_TRUE(cache.insert(4, sized_key(8, 8), nullptr, WGPUTextureFormat_RGBA8Unorm));
  EXPECT_EQ(cache.entry(2), nullptr);
  EXPECT_NE(cache.entry(1), nullptr);
  EXPECT_NE(cache.entry(3), nullptr);
  EXPECT_EQ(cache.stats().evictions, 1u);
}

TEST(RetainedLayersTest, AutoGrowRaisesTheBudgetFromPeakCostsUpTo128MiB) {
  RetainedLayers cache;
  cache.set_auto_grow(true);
  // 2 layers of 100 MiB each: above the budget, so not kept, but their peaks count.
  for (std::uint64_t id = 1; id <= 2; ++id) {
    EXPECT_FALSE(cache.insert(id, sized_key(5120, 5120), nullptr, WGPUTextureFormat_RGBA8Unorm));
  }
  cache.begin_frame();
  EXPECT_EQ(cache.budget(), RetainedLayers::kGrownBudgetLimit);
  cache.begin_frame();
  EXPECT_EQ(cache.budget(), RetainedLayers::kGrownBudgetLimit);  // never shrinks
  cache.clear();
  EXPECT_EQ(cache.budget(), RetainedLayers::kDefaultBudget);
}

// A 200 x 100 layer key at `scale` device pixels per logical pixel drawing `commands`.
LayerCacheKey layer_of(DrawList commands, float scale = 1) {
  LayerCacheKey key;
  key.width = 200;
  key.height = 100;
  key.scale = scale;
  key.commands = std::move(commands);
  return key;
}

// A 10-pixel text line underlined across `width`: its underline is 1 pixel thick, a pixel below the origin.
DrawCmd underlined(Vec2 origin, float width) {
  return DrawTextLine{.max_width = width, .origin = origin, .size = 10, .underline = true};
}

TEST(LayerDamageTest, ChangedRunsAreDrawnAgainWhereTheyReachInDevicePixels) {
  const DrawCmd a = rect({10, 10, 20, 20});
  const DrawCmd b = rect({100, 50, 30, 10});
  const DrawCmd c = rect({150, 80, 10, 10});
  struct Case {
    const char* name;
    DrawList before;
    DrawList now;
    float scale;
    std::optional<ScissorRect> damage;
  };
  const std::vector<Case> cases{
      {"nothing changed", {a, b, c}, {a, b, c}, 1, ScissorRect{0, 0, 0, 0}},
      {"one command moved: its old and new reach, two pixels wider", {a, b, c}, {a, rect({100, 40, 30, 10}), c}, 1,
       ScissorRect{98, 38, 34, 24}},
      {"device pixels: scale 2 doubles the reach and clips to the layer", {a, b}, {a, rect({100, 50, 30, 10}, 2)}, 2,
       ScissorRect{198, 98, 2, 2}},
      {"a command added in the middle", {a, c}, {a, b, c}, 1, ScissorRect{98, 48, 34, 14}},
      {"a command removed at the end", {a, b, c}, {a, b}, 1, ScissorRect{148, 78, 14, 14}},
      {"a balanced clip around the change", {a, c}, {a, PushClip{{0, 0, 5, 5}}, b, PopClip{}, c}, 1,
       ScissorRect{98, 48, 34, 14}},
      {"a clip opened in the change and closed after it", {PushClip{{0, 0, 50, 50}}, a, PopClip{}},
       {PushClip{{0, 0, 60, 60}}, a, PopClip{}}, 1, std::nullopt},
      {"a command added inside a clip", {a, PushClip{{0, 0, 50, 50}}, b, PopClip{}},
       {a, PushClip{{0, 0, 50, 50}}, b, c, PopClip{}}, 1, ScissorRect{148, 78, 14, 14}},
      {"a command moved out of a clip", {a, PushClip{{0, 0, 50, 50}}, b, c, PopClip{}},
       {a, PushClip{{0, 0, 50, 50}}, b, PopClip{}, c}, 1, std::nullopt},
      {"text without a back end has no known reach", {a}, {a, DrawText{}}, 1, std::nullopt},
      {"an underlined text line reaches its underline", {a}, {a, underlined({100, 50}, 40)}, 1,
       ScissorRect{98, 49, 44, 5}},
      {"a text line without an underline draws nothing", {a}, {a, DrawTextLine{.origin = {100, 50}, .size = 10}},
       1, ScissorRect{0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(layer_damage(layer_of(c.before, c.scale), layer_of(c.now, c.scale), 1, {}), c.damage) << c.name;
  }
}

TEST(LayerDamageTest, ALayerDrawnFromAnythingElseThatDiffersIsDrawnWhole) {
  const LayerCacheKey base = layer_of({rect({10, 10, 20, 20})});
  LayerCacheKey wider = base;
  wider.width = 300;
  LayerCacheKey faded = base;
  faded.effect = OpacityEffect{0.5f};
  LayerCacheKey new_fonts = base;
  new_fonts.font_generation = 2;
  LayerCacheKey other_layers = base;
  other_layers.layers = {{7, 1}};
  for (const LayerCacheKey* other : {&wider, &faded, &new_fonts, &other_layers}) {
    EXPECT_FALSE(layer_damage(base, *other, 1, {}).has_value());
  }
}

// A layer drawn in part draws only what reaches its damage: the kept commands are the whole layer's with the ones
// placed wholly outside it (two pixels of smoothing spared) taken out.
TEST(LayerDamageTest, ALayerDrawnInPartDrawsOnlyWhatReachesItsDamage) {
  const DrawCmd inside = rect({20, 20, 10, 10});
  const DrawCmd beside = rect({70, 20, 10, 10});
  const DrawCmd near_edge = rect({51, 20, 5, 5});  // within the two pixels right of the damage's edge at 50
  const ScissorRect damage{10, 10, 40, 40};
  struct Case {
    const char* name;
    DrawList commands;
    Vec2 origin;
    float scale;
    DrawList kept;
  };
  const std::vector<Case> cases{
      {"drawings inside, beside and at the smoothing edge", {inside, beside, near_edge}, {0, 0}, 1,
       {inside, near_edge}},
      {"a clip that misses the damage goes with all it holds",
       {PushClip{{60, 0, 30, 30}}, inside, PushClip{{0, 0, 5, 5}}, inside, PopClip{}, PopClip{}, beside}, {0, 0}, 1,
       {}},
      {"a clip that meets it stays, with what inside it reaches",
       {PushClip{{0, 0, 30, 30}}, inside, beside, PopClip{}}, {0, 0}, 1, {PushClip{{0, 0, 30, 30}}, inside, PopClip{}}},
      {"reaches are the layer's own: its origin moves them", {inside, beside}, {50, 0}, 1, {beside}},
      {"and its scale grows them", {inside, rect({40, 20, 5, 5})}, {0, 0}, 2, {inside}},
      {"what has no known reach, or is composited, stays",
       {DrawText{}, CompositeTexture{.rect = {200, 200, 5, 5}}, beside}, {0, 0}, 1,
       {DrawText{}, CompositeTexture{.rect = {200, 200, 5, 5}}}},
      {"a text line reaches its underline", {underlined({100, 20}, 10), underlined({30, 20}, 10)}, {0, 0}, 1,
       {underlined({30, 20}, 10)}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(commands_reaching(c.commands, damage, c.origin, c.scale, 1, {}), c.kept) << c.name;
  }
}

}  // namespace
}  // namespace zog::draw
