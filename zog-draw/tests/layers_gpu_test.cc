// Layers on Dawn with SwiftShader: effect and opacity groups rendered into layers, the retained layer cache across
// frames, HDR layers, and scroll content drawn from tiles, each frame read back.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/webgpu/testing/dawn_test_support.h"
#include "zog-draw/gpu/layers/opacity_groups.h"
#include "zog-draw/gpu/layers/retained_layers.h"
#include "zog-draw/gpu/layers/scroll_tiles.h"
#include "zog-draw/gpu/readback.h"
#include "zog-draw/gpu/render_offscreen.h"
#include "zog-draw/gpu/renderer.h"
#include "zog-draw/gpu/surface_config.h"
#include "zog-draw/painter/painter.h"

namespace zog::draw {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;
using Rgba = std::array<std::uint8_t, 4>;

constexpr PaintColor kRed{1, 0, 0, 1};
constexpr PaintColor kWhite{1, 1, 1, 1};

DrawCmd fill(PaintRect r, PaintColor color, std::int32_t z = 1, Transform2D t = {}) {
  return FillRect{z, r, t, SolidBrush{color}};
}

class LayersGpuTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    platform::webgpu::testing::use_swiftshader_unless_configured();
    auto created = HeadlessRenderer::create();
    if (created) {
      headless_ = std::move(*created);
    } else {
      setup_error_ = created.error().message();
    }
  }
  static void TearDownTestSuite() { headless_.reset(); }

  void SetUp() override {
    ASSERT_TRUE(headless_) << "no SwiftShader device: " << setup_error_;
    context().clear_uncaptured_errors();
    renderer_ = std::make_unique<Renderer>(context().device(), context().queue(), WGPUTextureFormat_RGBA8Unorm);
  }
  void TearDown() override {
    renderer_.reset();
    context().wait_for_queue();
    EXPECT_THAT(context().uncaptured_errors(), IsEmpty());
  }

  static const GpuContext& context() { return headless_->context(); }
  Renderer& renderer() { return *renderer_; }

  // One frame of the list at w x h over `clear`, read back; the error when the frame fails.
  morva::base::Result<RgbaImage> frame(const DrawList& commands, std::uint32_t w, std::uint32_t h,
                                       PaintColor clear = {}) {
    const GpuTexture target =
        create_texture(context().device(), "surface",
                       {WGPUTextureFormat_RGBA8Unorm, w, h, WGPUTextureUsage_RenderAttachment | WGPUTextureUsage_CopySrc});
    MORVA_TRY(renderer().render_frame(target.get(), DisplayList{commands, w, h}, clear));
    return read_texture_rgba(context(), target.get());
  }

  static Rgba pixel(const RgbaImage& image, std::uint32_t x, std::uint32_t y) {
    const std::size_t at = (std::size_t{y} * image.width + x) * 4;
    return {image.pixels[at], image.pixels[at + 1], image.pixels[at + 2], image.pixels[at + 3]};
  }
  static void expect_near(Rgba actual, Rgba expected, int tolerance = 2) {
    for (std::size_t i = 0; i < 4; ++i) {
      EXPECT_LE(std::abs(actual[i] - expected[i]), tolerance)
          << "channel " << i << ": " << int(actual[i]) << " vs " << int(expected[i]);
    }
  }

 private:
  static inline std::unique_ptr<HeadlessRenderer> headless_;
  static inline std::string setup_error_;
  std::unique_ptr<Renderer> renderer_;
};

// ---- Effect groups

TEST_F(LayersGpuTest, BlurAndColourMatrixGroupsFilterTheirLayer) {
  const DrawList blurred{PushFilter{BlurFilter{4}}, fill({16, 16, 32, 32}, kRed), PopFilter{}};
  const RgbaImage blur = frame(blurred, 64, 64).value();
  const std::uint8_t edge = pixel(blur, 16, 32)[3];
  EXPECT_GT(edge, 0);
  EXPECT_LT(edge, 255);                 // the hard edge is softened
  EXPECT_GT(pixel(blur, 12, 32)[3], 0);  // and spread past the rectangle
  EXPECT_EQ(pixel(blur, 2, 2)[3], 0);
  expect_near(pixel(blur, 32, 32), {255, 0, 0, 255}, 3);
  EXPECT_EQ(renderer().frame_record().layers_rendered, 1u);

  ColorMatrixFilter swap;
  swap.values = {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0};
  const DrawList matrix{PushFilter{swap}, fill({16, 16, 32, 32}, kRed), PopFilter{}};
  expect_near(pixel(frame(matrix, 64, 64).value(), 32, 32), {0, 0, 255, 255});
}

TEST_F(LayersGpuTest, MasksAndShadowsArePlacedInLayoutSpaceNotLayerSpace) {
  constexpr std::uint64_t kWhiteMask = 51;
  GpuTexture white = create_texture(context().device(), "mask",
                                    {WGPUTextureFormat_RGBA8Unorm, 1, 1,
                                     WGPUTextureUsage_CopyDst | WGPUTextureUsage_TextureBinding});
  const std::uint8_t opaque[4] = {255, 255, 255, 255};
  write_texture_rgba(context().queue(), opaque, white.get(), 4, 1, 1);
  renderer().set_external_texture(kWhiteMask, std::move(white));
  // The layer starts at x 16; the mask covers layout x 16 to 32, the left half of the square.
  const MaskFilter left{kWhiteMask, {16, 16, 16, 32}, std::nullopt, false};
  const RgbaImage masked =
      frame({PushFilter{left}, fill({16, 16, 32, 32}, kRed), PopFilter{}}, 64, 64).value();
  EXPECT_EQ(pixel(masked, 20, 30), (Rgba{255, 0, 0, 255}));
  EXPECT_EQ(pixel(masked, 40, 30)[3], 0);
  const RgbaImage stacked =
      frame({PushFilter{MaskStackFilter{{MaskLayer{left, 0, 0}}}}, fill({16, 16, 32, 32}, kRed), PopFilter{}}, 64,
            64)
          .value();
  EXPECT_EQ(pixel(stacked, 20, 30), (Rgba{255, 0, 0, 255}));
  EXPECT_EQ(pixel(stacked, 40, 30)[3], 0);
  // An unsharp shadow 8 pixels to the right shows beside the square, in its colour (opaque blue).
  const DrawList shadowed{PushFilter{DropShadowFilter{{8, 0}, 0, 0xFFFF0000u}}, fill({16, 16, 16, 16}, kRed),
                          PopFilter{}};
  const RgbaImage shadow = frame(shadowed, 64, 64).value();
  EXPECT_EQ(pixel(shadow, 20, 20), (Rgba{255, 0, 0, 255}));
  expect_near(pixel(shadow, 36, 20), {0, 0, 255, 255});
  EXPECT_EQ(pixel(shadow, 44, 20)[3], 0);
}

TEST_F(LayersGpuTest, AnEmptyMaskListFailsTheFrameAndDrawsNothing) {
  const DrawList masked{PushFilter{MaskStackFilter{}}, fill({0, 0, 16, 16}, kRed), PopFilter{}};
  const auto result = frame(masked, 32, 32);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().message(), "mask group has no layers");
  EXPECT_EQ(renderer().pass_manager().external_view(RetainedLayers::kFirstUnnamedId), nullptr);
  EXPECT_EQ(renderer().layer_cache().size(), 0u);
}

// ---- Opacity groups

TEST_F(LayersGpuTest, OpacityGroupsCompositeOnceAndNest) {
  const DrawList half{fill({0, 0, 32, 32}, kWhite, 0), PushOpacity{0.5f}, fill({8, 8, 16, 16}, kRed), PopOpacity{}};
  expect_near(pixel(frame(half, 32, 32).value(), 16, 16), {255, 128, 128, 255});
  // Overlapping shapes in one group do not show through each other: the group is composited as one.
  const DrawList overlapping{fill({0, 0, 32, 32}, kWhite, 0), PushOpacity{0.5f}, fill({8, 8, 16, 16}, kRed),
                             fill({8, 8, 16, 16}, kRed, 2), PopOpacity{}};
  expect_near(pixel(frame(overlapping, 32, 32).value(), 16, 16), {255, 128, 128, 255});
  const DrawList nested{fill({0, 0, 32, 32}, kWhite, 0), PushOpacity{0.5f}, PushOpacity{0.5f},
                        fill({8, 8, 16, 16}, kRed), PopOpacity{},  PopOpacity{}};
  expect_near(pixel(frame(nested, 32, 32).value(), 16, 16), {255, 191, 191, 255});
  EXPECT_EQ(renderer().frame_record().layers_rendered, 2u);
}

TEST_F(LayersGpuTest, InvisibleGroupsAreDroppedButKeepTheirHitRegions) {
  renderer().begin_frame_caches();
  const DrawList transparent{PushOpacity{0}, fill({0, 0, 8, 8}, kRed), HitRect{7, 1, {}, {0, 0, 8, 8}}, PopOpacity{}};
  const DrawList offside{PushOpacity{1}, fill({-30, 0, 8, 8}, kRed), HitRect{8, 1, {}, {0, 0, 8, 8}}, PopOpacity{}};
  for (const DrawList& list : {transparent, offside}) {
    const DrawList flat = OpacityGroups::build(list, renderer(), 32, 32).value();
    ASSERT_EQ(flat.size(), 1u);
    EXPECT_TRUE(std::holds_alternative<HitRect>(flat[0]));
  }
  EXPECT_EQ(renderer().frame_record().layers_rendered, 0u);
  // The inner group becomes a composite inside the outer layer; the outer is the only one left in the list.
  const DrawList nested{PushOpacity{0.5f}, PushOpacity{0.5f}, fill({0, 0, 8, 8}, kRed), PopOpacity{}, PopOpacity{}};
  const DrawList flat = OpacityGroups::build(nested, renderer(), 32, 32).value();
  ASSERT_EQ(flat.size(), 1u);
  const auto& composite = std::get<CompositeTexture>(flat[0]);
  EXPECT_EQ(composite.opacity, 0.5f);
  EXPECT_EQ(composite.rect, (PaintRect{0, 0, 8, 8}));
  EXPECT_EQ(renderer().frame_record().layers_rendered, 2u);
}

// ---- Retained layers

TEST_F(LayersGpuTest, LayersAreReusedAcrossFramesWhenOnlyMovedByWholePixels) {
  const auto group_at = [](float x) {
    return DrawList{PushOpacity{0.5f}, fill({0, 0, 10, 10}, kRed, 1, Transform2D{1, 0, 0, 1, x, 4}), PopOpacity{}};
  };
  ASSERT_TRUE(frame(group_at(10), 64, 32).has_value());
  EXPECT_EQ(renderer().frame_record().layers.misses, 1u);
  ASSERT_TRUE(frame(group_at(10), 64, 32).has_value());
  EXPECT_EQ(renderer().frame_record().layers.hits, 1u);
  EXPECT_EQ(renderer().frame_record().layers.reused_pixels, 100u);
  EXPECT_EQ(renderer().frame_record().layers_rendered, 0u);
  const RgbaImage moved = frame(group_at(11), 64, 32).value();
  EXPECT_EQ(renderer().frame_record().layers.hits, 1u);
  // The reused texture is drawn at the new place.
  EXPECT_EQ(pixel(moved, 10, 8)[3], 0);
  EXPECT_GT(pixel(moved, 11, 8)[3], 100);
  ASSERT_TRUE(frame(group_at(11.5f), 64, 32).has_value());
  EXPECT_EQ(renderer().frame_record().layers.misses, 1u);
  EXPECT_EQ(renderer().frame_record().layers.hits, 0u);
}

TEST_F(LayersGpuTest, GroupsOfMoreThan4096CommandsBypassTheCache) {
  DrawList big{PushOpacity{0.5f}};
  for (int i = 0; i < 4097; ++i) big.push_back(fill({static_cast<float>(i % 32), 0, 1, 1}, kRed));
  big.emplace_back(PopOpacity{});
  for (int round = 0; round < 2; ++round) {
    ASSERT_TRUE(frame(big, 32, 32).has_value());
    EXPECT_EQ(renderer().frame_record().layers.bypassed, 1u);
    EXPECT_EQ(renderer().frame_record().layers.hits, 0u);
  }
  EXPECT_EQ(renderer().layer_cache().size(), 0u);
}

TEST_F(LayersGpuTest, HdrLayersAreHalfFloatAndCostEightBytesAPixel) {
  const DrawList group{fill({0, 0, 32, 32}, kWhite, 0), PushOpacity{0.5f}, fill({8, 8, 16, 16}, kRed), PopOpacity{}};
  ASSERT_TRUE(frame(group, 32, 32).has_value());
  EXPECT_EQ(renderer().layer_cache().resident_bytes(), 16u * 16 * 4);
  renderer().require_hdr_offscreen();
  EXPECT_TRUE(renderer().offscreen_format_active());
  EXPECT_EQ(renderer().layer_cache().size(), 0u);  // the switch emptied the cache
  renderer().set_hdr_offscreen(false);
  EXPECT_TRUE(renderer().offscreen_format_active());  // required stays required
  const RgbaImage image = frame(group, 32, 32).value();
  const RetainedLayers::Entry* entry = renderer().layer_cache().entry(RetainedLayers::kFirstUnnamedId);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(wgpuTextureGetFormat(entry->texture.get()), WGPUTextureFormat_RGBA16Float);
  EXPECT_EQ(entry->bytes, 16u * 16 * 8);
  // The group still shows: red over white, the white only partly covered.
  EXPECT_EQ(pixel(image, 16, 16)[0], 255);
  EXPECT_GT(pixel(image, 16, 16)[1], 100);
  EXPECT_LT(pixel(image, 16, 16)[1], 250);
}

// Float layers drawn while float targets blend encoded values hold encoded values: a scroll tile's #cde and a
// half-transparent #369 group over white read the bytes they read on 8-bit targets. Sampled as linear, as their
// format alone would say, they were encoded a second time (#cde read #e7eff7).
TEST_F(LayersGpuTest, HdrTilesAndGroupsShowTheColoursOfEightBitOnes) {
  const PaintColor kPale = srgba8_to_linear_premul(0xffeeddccu);
  const PaintColor kSteel = srgba8_to_linear_premul(0xff996633u);
  Painter recorder(1.0f, 64, 64);
  recorder.fill_rect({0, 0, 64, 64}, SolidBrush{kWhite}, 0);
  recorder.push_clip_rect({0, 0, 64, 32});
  recorder.begin_scroll_layer("list", "list", {0, 0}, {1, 1});
  recorder.fill_rect({0, 0, 64, 32}, SolidBrush{kPale}, 1);
  recorder.end_scroll_layer();
  recorder.pop_clip();
  auto scene = std::make_shared<ScrollScene>();
  scene->commands = std::make_shared<const DrawList>(std::move(recorder).finish().commands);
  scene->id = next_scroll_scene_id();
  const DrawList page{RetainedScene{{}, scene, std::make_shared<const ScrollOffsets>()}, PushOpacity{0.5f},
                      fill({0, 40, 64, 16}, kSteel, 2), PopOpacity{}};
  const auto expect_colours = [&](const char* targets) {
    SCOPED_TRACE(targets);
    const RgbaImage image = frame(page, 64, 64).value();
    EXPECT_GE(renderer().frame_record().layers_rendered + renderer().frame_record().layers.hits, 1u);
    expect_near(pixel(image, 8, 8), {0xcc, 0xdd, 0xee, 255}, 1);
    expect_near(pixel(image, 8, 48), {153, 179, 204, 255}, 1);
  };
  expect_colours("8-bit targets");
  // As a canvas's first picture turns them on.
  renderer().set_hdr_offscreen(true);
  renderer().note_linear_images();
  ASSERT_TRUE(renderer().blends_encoded_values());
  expect_colours("float targets blending encoded values");
  expect_colours("the same again from the layer cache");
  EXPECT_GE(renderer().frame_record().layers.hits, 1u);
}

// ---- Scroll tiles

// A scroll container at the origin, `width` x `height`, scrolled down by `scroll`, holding `content`.
DrawList container(float width, float height, float scroll, const std::vector<PaintRect>& content,
                   const DrawList& after = {}) {
  Painter painter(1.0f, static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height));
  painter.push_clip_rect({0, 0, width, height});
  painter.begin_keyed_scroll_layer("box", {0, -scroll});
  std::int32_t z = 1;
  for (const PaintRect& r : content) painter.fill_rect(r, SolidBrush{kRed}, z++);
  painter.end_scroll_layer();
  painter.pop_clip();
  DrawList list = std::move(painter).finish().commands;
  list.insert(list.end(), after.begin(), after.end());
  return list;
}

std::vector<const TextureQuad*> layer_draws(const DrawList& list) {
  std::vector<const TextureQuad*> out;
  for (const DrawCmd& cmd : list) {
    if (const auto* quad = std::get_if<TextureQuad>(&cmd)) out.push_back(quad);
  }
  return out;
}

TEST_F(LayersGpuTest, ContainersAreCutIntoTilesThatScrollingOnlyMoves) {
  const std::vector<PaintRect> content{{0, 0, 1000, 20}, {0, 100, 1000, 20}};
  renderer().begin_frame_caches();
  const DrawList first = ScrollTiles::commit(renderer(), container(1000, 300, 0, content), 1200, 300).value();
  const auto draws = layer_draws(first);
  ASSERT_EQ(draws.size(), 2u);  // columns 0 and 1, one row
  EXPECT_EQ(draws[0]->dest.x, 0.0f);
  EXPECT_LT(draws[1]->tex_coords[2], 1.0f);  // the second tile shows only in part
  EXPECT_EQ(draws[1]->dest.x + draws[1]->dest.width, 1000.0f);
  for (const DrawCmd& cmd : first) {
    EXPECT_FALSE(is_scroll_scope(cmd) || std::holds_alternative<PushRoundedClip>(cmd)) << "kind " << kind_of(cmd);
  }

  renderer().begin_frame_caches();
  const DrawList scrolled = ScrollTiles::commit(renderer(), container(1000, 300, 10, content), 1200, 300).value();
  const auto moved = layer_draws(scrolled);
  ASSERT_EQ(moved.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(moved[i]->texture_id, draws[i]->texture_id);
    EXPECT_EQ(moved[i]->dest.x, draws[i]->dest.x);
  }
  EXPECT_EQ(renderer().layer_cache().stats().hits, 2u);
  EXPECT_EQ(renderer().frame_record().layers_rendered, 0u);
}

TEST_F(LayersGpuTest, ScrollContentSplitsWhereOtherContentInterleaves) {
  const auto layers_with_outside_z = [&](std::int32_t z) {
    renderer().begin_frame_caches();
    // Content at z 1 and 2; the painter numbers them, so shift to 1 and 5 by a second rectangle list.
    Painter painter(1.0f, 200, 200);
    painter.begin_keyed_scroll_layer("box", {0, 0});
    painter.fill_rect({0, 0, 50, 50}, SolidBrush{kRed}, 1);
    painter.fill_rect({60, 0, 50, 50}, SolidBrush{kRed}, 5);
    painter.end_scroll_layer();
    painter.fill_rect({0, 100, 50, 50}, SolidBrush{kWhite}, z);
    const DrawList out = ScrollTiles::commit(renderer(), std::move(painter).finish().commands, 200, 200).value();
    std::set<std::uint64_t> ids;
    for (const TextureQuad* draw : layer_draws(out)) ids.insert(draw->texture_id);
    return ids.size();
  };
  EXPECT_EQ(layers_with_outside_z(3), 2u);
  EXPECT_EQ(layers_with_outside_z(6), 1u);
}

// An inline frame's shape: a group translated away from the origin, holding a clipped scroll layer. Its tiles are
// composited into the group's layer where they belong, and still when the group moves by a whole pixel and its
// layer is reused.
TEST_F(LayersGpuTest, TilesInsideAGroupAwayFromTheOriginDrawInTheirBox) {
  const auto framed_at = [](float x) {
    Painter painter(1.0f, 64, 64);
    painter.push_opacity(1.0f);
    painter.push_transform(Transform2D{1, 0, 0, 1, x, 24});
    painter.push_clip_rect({0, 0, 20, 16});
    painter.begin_keyed_scroll_layer("frame", {0, 0});
    painter.fill_rect({0, 0, 20, 16}, SolidBrush{kRed}, 1);
    painter.end_scroll_layer();
    painter.pop_clip();
    painter.pop_transform();
    painter.pop_opacity();
    return std::move(painter).finish().commands;
  };
  for (const float x : {40.0f, 41.0f}) {
    const RgbaImage image = frame(framed_at(x), 64, 64).value();
    const auto left = static_cast<std::uint32_t>(x);
    expect_near(pixel(image, left, 24), {255, 0, 0, 255});
    expect_near(pixel(image, left + 19, 39), {255, 0, 0, 255});
    EXPECT_EQ(pixel(image, left - 1, 30)[3], 0) << x;
    EXPECT_EQ(pixel(image, left + 20, 30)[3], 0) << x;
    EXPECT_EQ(pixel(image, left + 5, 23)[3], 0) << x;
    EXPECT_EQ(pixel(image, 5, 5)[3], 0) << x;
  }
  EXPECT_EQ(renderer().frame_record().layers.hits, 2u);  // the tile and the group's layer, moved by a pixel
}

TEST_F(LayersGpuTest, ScopeFaultsOfScrollContentAreReported) {
  renderer().begin_frame_caches();
  auto inner = std::make_shared<ScrollScene>();
  inner->commands = std::make_shared<const DrawList>(DrawList{fill({0, 0, 4, 4}, kRed)});
  inner->id = next_scroll_scene_id();
  auto outer = std::make_shared<ScrollScene>();
  outer->commands = std::make_shared<const DrawList>(
      DrawList{fill({0, 0, 4, 4}, kRed), RetainedScene{{}, inner, nullptr}});
  outer->id = next_scroll_scene_id();
  auto unclosed = std::make_shared<ScrollScene>();
  unclosed->commands = std::make_shared<const DrawList>(DrawList{PushClip{{0, 0, 4, 4}}, fill({0, 0, 4, 4}, kRed)});
  unclosed->id = next_scroll_scene_id();
  const struct {
    DrawList list;
    const char* message;
  } cases[] = {
      {{RetainedScene{{}, outer, nullptr}}, "nested scroll commits must be submitted separately"},
      {{RetainedScene{{}, unclosed, nullptr}}, "unclosed committed paint scope"},
      {{EndScrollLayer{}, BeginScrollLayer{}}, "unbalanced scroll owner"},
      {{BeginScrollLayer{}, fill({0, 0, 4, 4}, kRed)}, "unclosed scroll owner"},
      {{BeginScrollLayer{}, EndScrollLayer{}, PopClip{}}, "unbalanced clip"},
  };
  for (const auto& c : cases) {
    const auto result = ScrollTiles::commit(renderer(), c.list, 64, 64);
    ASSERT_FALSE(result.has_value()) << c.message;
    EXPECT_EQ(result.error().message(), c.message);
  }
  // A list without containers or scenes comes back as it is.
  const DrawList plain{fill({0, 0, 4, 4}, kRed), PushOpacity{0.5f}, PopOpacity{}};
  EXPECT_TRUE(draw_lists_equal(ScrollTiles::commit(renderer(), plain, 64, 64).value(), plain));
}

TEST_F(LayersGpuTest, RetainedScenesDrawTheirContentFromTilesAtTheCurrentOffsets) {
  Painter recorder(1.0f, 64, 64);
  recorder.push_clip_rect({0, 0, 64, 64});
  recorder.begin_scroll_layer("list", "list", {0, 0}, {1, 1});
  recorder.fill_rect({0, 0, 64, 16}, SolidBrush{kRed}, 1);
  recorder.fill_rect({0, 40, 64, 16}, SolidBrush{kWhite}, 2);
  recorder.end_scroll_layer();
  recorder.pop_clip();
  auto scene = std::make_shared<ScrollScene>();
  scene->commands = std::make_shared<const DrawList>(std::move(recorder).finish().commands);
  scene->id = next_scroll_scene_id();
  const auto at = [&](float offset) {
    return DrawList{RetainedScene{{}, scene, std::make_shared<const ScrollOffsets>(
                                                 ScrollOffsets{{"list", Vec2{0, offset}}})}};
  };
  const RgbaImage still = frame(at(0), 64, 64).value();
  EXPECT_EQ(pixel(still, 8, 8), (Rgba{255, 0, 0, 255}));
  EXPECT_EQ(pixel(still, 8, 48), (Rgba{255, 255, 255, 255}));
  const RgbaImage scrolled = frame(at(-10), 64, 64).value();
  EXPECT_EQ(pixel(scrolled, 8, 2), (Rgba{255, 0, 0, 255}));
  EXPECT_EQ(pixel(scrolled, 8, 8), (Rgba{0, 0, 0, 0}));
  EXPECT_EQ(pixel(scrolled, 8, 38), (Rgba{255, 255, 255, 255}));
  EXPECT_EQ(renderer().frame_record().layers_rendered, 0u);
  EXPECT_EQ(renderer().keyed_caches().scenes.size(), 1u);
  // Offsets between whole pixels place the tiles on the nearest one.
  EXPECT_EQ(frame(at(-10.4f), 64, 64).value().pixels, scrolled.pixels);
  EXPECT_EQ(frame(at(-9.6f), 64, 64).value().pixels, scrolled.pixels);
  EXPECT_EQ(renderer().frame_record().layers_rendered, 0u);
}

// Rows as a page paints them: each row's background, then its text (stood in by a bar) far above all
// backgrounds in z, so the list's z falls at every row.
void paint_rows(Painter& painter, int rows, float dy) {
  for (int i = 0; i < rows; ++i) {
    const float y = 24.0f * static_cast<float>(i) + dy;
    const PaintColor shade{static_cast<float>(i % 9) / 9, 0.8f, 0.9f, 1};
    painter.fill_rect({2, y + 2, 776, 20}, SolidBrush{shade}, 1 + i);
    painter.fill_rect({8, y + 8, 300, 8}, SolidBrush{PaintColor{0.1f, 0.1f, 0.1f, 1}}, 10000 + i);
  }
}

// A scroll-only frame of a static page draws the tiles that stayed in view from the cache and renders only those
// newly in view; the tiles of the view fit the layer budget with room, and the pixels equal a direct drawing.
TEST_F(LayersGpuTest, ScrollingAStaticPageOfRowsRendersOnlyTheTilesNewlyInView) {
  constexpr int kRows = 400;
  Painter recorder(1.0f, 800, 600);
  recorder.push_clip_rect({0, 0, 800, 600});
  recorder.begin_scroll_layer("page", "page", {0, 0}, {1, 1});
  paint_rows(recorder, kRows, 0);
  recorder.end_scroll_layer();
  recorder.pop_clip();
  auto scene = std::make_shared<ScrollScene>();
  scene->commands = std::make_shared<const DrawList>(std::move(recorder).finish().commands);
  scene->id = next_scroll_scene_id();
  const auto at = [&](float offset) {
    return DrawList{RetainedScene{{}, scene, std::make_shared<const ScrollOffsets>(
                                                 ScrollOffsets{{"page", Vec2{0, -offset}}})}};
  };

  ASSERT_TRUE(frame(at(0), 800, 600).has_value());
  const FrameRecord& record = renderer().frame_record();
  EXPECT_EQ(record.tile_draws, 4u);  // two columns by two rows of tiles, whatever the number of rows
  EXPECT_EQ(record.layers_rendered, 4u);
  EXPECT_LT(renderer().layer_cache().budget_usage_bytes(), renderer().layer_cache().budget() / 4);

  // Scrolling within the tiles already drawn renders nothing.
  ASSERT_TRUE(frame(at(300), 800, 600).has_value());
  EXPECT_EQ(record.layers_rendered, 0u);
  EXPECT_EQ(record.layers.hits, record.tile_draws);
  EXPECT_EQ(record.layers.evictions, 0u);

  // Tile row 1 stays in view, row 2 comes in: only its two tiles are rendered.
  const RgbaImage scrolled = frame(at(700), 800, 600).value();
  EXPECT_EQ(record.tile_draws, 4u);
  EXPECT_EQ(record.layers_rendered, 2u);
  EXPECT_EQ(record.layers.hits, 2u);
  EXPECT_EQ(record.layers.evictions, 0u);

  // Scrolling back draws everything from the cache again.
  ASSERT_TRUE(frame(at(0), 800, 600).has_value());
  EXPECT_EQ(record.layers_rendered, 0u);

  Painter direct(1.0f, 800, 600);
  direct.push_clip_rect({0, 0, 800, 600});
  paint_rows(direct, kRows, -700);
  direct.pop_clip();
  const RgbaImage full = frame(std::move(direct).finish().commands, 800, 600).value();
  ASSERT_EQ(scrolled.pixels.size(), full.pixels.size());
  std::size_t differing = 0;
  for (std::size_t i = 0; i < full.pixels.size(); ++i) {
    if (std::abs(int(full.pixels[i]) - int(scrolled.pixels[i])) > 2) ++differing;
  }
  EXPECT_EQ(differing, 0u);
  EXPECT_EQ(pixel(scrolled, 20, 12), pixel(full, 20, 12));
}

// A page of 5,000 boxes in a grid of 10 columns, 40 pixels a row, some rounded and outlined.
std::vector<DrawCmd> page_boxes(float scroll) {
  std::vector<DrawCmd> boxes;
  const Transform2D t{1, 0, 0, 1, 0, -scroll};
  for (int i = 0; i < 5000; ++i) {
    const float x = static_cast<float>(i % 10) * 80 + 2;
    const float y = static_cast<float>(i / 10) * 40 + 2;
    const PaintColor color{static_cast<float>(i % 7) / 7, static_cast<float>(i % 5) / 5, 0.5f, 1};
    if (i % 3 == 0) {
      boxes.emplace_back(FillRoundedRect{i + 1, {{x, y, 76, 36}, {6, 6, 6, 6}}, t, SolidBrush{color}});
    } else {
      boxes.emplace_back(FillRect{i + 1, {x, y, 76, 36}, t, SolidBrush{color}});
    }
    if (i % 4 == 0) boxes.emplace_back(StrokeRect{1, i + 1, {x, y, 76, 36}, t, SolidBrush{kWhite}});
  }
  return boxes;
}

TEST_F(LayersGpuTest, ScrollingAFiveThousandBoxPageRedrawsFromTilesOnly) {
  const auto scrolled_page = [](float scroll) {
    DrawList list{PushClip{{0, 0, 800, 600}}, PushTransform{Transform2D{1, 0, 0, 1, 0, -scroll}},
                  BeginScrollLayer{{0, -scroll}, "page", "page", {0, -scroll}, {1, 1}, {1, 0, 0, 1}}};
    for (DrawCmd& box : page_boxes(scroll)) list.push_back(std::move(box));
    list.emplace_back(EndScrollLayer{});
    list.emplace_back(PopTransform{});
    list.emplace_back(PopClip{});
    return list;
  };
  ASSERT_TRUE(frame(scrolled_page(0), 800, 600).has_value());
  EXPECT_GT(renderer().frame_record().layers_rendered, 0u);
  const RgbaImage tiled = frame(scrolled_page(10), 800, 600).value();
  const FrameRecord& record = renderer().frame_record();
  EXPECT_EQ(record.layer_commands, 0u);
  EXPECT_EQ(record.layers_rendered, 0u);
  EXPECT_EQ(record.layers.misses, 0u);
  EXPECT_EQ(record.layers.hits, record.tile_draws);
  EXPECT_EQ(record.tile_draws, 4u);  // two columns by two rows of 512-pixel tiles
  EXPECT_LT(record.frame_commands, 20u);

  // The same page drawn directly, without a container.
  DrawList direct{PushClip{{0, 0, 800, 600}}};
  for (DrawCmd& box : page_boxes(10)) direct.push_back(std::move(box));
  direct.emplace_back(PopClip{});
  const RgbaImage full = frame(direct, 800, 600).value();
  EXPECT_EQ(pixel(tiled, 40, 20)[3], 255);  // the first box, scrolled up by 10
  ASSERT_EQ(tiled.pixels.size(), full.pixels.size());
  std::size_t differing = 0;
  for (std::size_t i = 0; i < full.pixels.size(); ++i) {
    if (std::abs(int(full.pixels[i]) - int(tiled.pixels[i])) > 2) ++differing;
  }
  EXPECT_EQ(differing, 0u);
}

}  // namespace
}  // namespace zog::draw
