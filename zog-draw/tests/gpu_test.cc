// The renderer on Dawn with SwiftShader: set-up choices, shader programs, uploads, and frames rendered offscreen
// and read back.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <thread>
#include <limits>
#include <string>
#include <vector>

#include "morva-base/env.h"
#include "morva-base/text.h"
#include "platform/webgpu/testing/dawn_test_support.h"
#include "zog-draw/gpu/asset_paths.h"
#include "zog-draw/gpu/frame_upload.h"
#include "zog-draw/gpu/gpu_context.h"
#include "zog-draw/gpu/image_draws.h"
#include "zog-draw/gpu/pass_manager.h"
#include "zog-draw/gpu/readback.h"
#include "zog-draw/gpu/render_offscreen.h"
#include "zog-draw/gpu/renderer.h"
#include "zog-draw/gpu/resource_pool.h"
#include "zog-draw/gpu/shader_source.h"
#include "zog-draw/gpu/surface_config.h"
#include "zog-draw/gpu/text_prep.h"
#include "zog-draw/image/icon_sources.h"
#include "zog-draw/image/image_cache.h"
#include "zog-draw/image/svg_icons.h"
#include "zog-draw/text/system_text_provider.h"
#include "zog-draw/text/text_provider.h"
#include "zog-draw/text/text_run_cache.h"

namespace zog::draw {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;
using Rgba = std::array<std::uint8_t, 4>;

// ---------------------------------------------------------------------------------------------------------------
// Surface configuration

TEST(SurfaceConfigTest, PrefersFifoOpaqueAndEndsOnANonSrgbFormat) {
  struct Case {
    std::vector<WGPUTextureFormat> formats;
    std::vector<WGPUPresentMode> present_modes;
    std::vector<WGPUCompositeAlphaMode> alpha_modes;
    WGPUTextureFormat format;
    WGPUPresentMode present_mode;
    WGPUCompositeAlphaMode alpha_mode;
  };
  const std::vector<Case> cases{
      {{WGPUTextureFormat_BGRA8UnormSrgb, WGPUTextureFormat_BGRA8Unorm},
       {WGPUPresentMode_Mailbox, WGPUPresentMode_Fifo},
       {WGPUCompositeAlphaMode_Premultiplied, WGPUCompositeAlphaMode_Opaque},
       WGPUTextureFormat_BGRA8Unorm,
       WGPUPresentMode_Fifo,
       WGPUCompositeAlphaMode_Opaque},
      {{WGPUTextureFormat_BGRA8Unorm},
       {WGPUPresentMode_Immediate, WGPUPresentMode_Mailbox},
       {WGPUCompositeAlphaMode_Unpremultiplied, WGPUCompositeAlphaMode_Inherit},
       WGPUTextureFormat_BGRA8Unorm,
       WGPUPresentMode_Immediate,
       WGPUCompositeAlphaMode_Unpremultiplied},
      {{WGPUTextureFormat_RGBA16Float}, {WGPUPresentMode_Fifo}, {WGPUCompositeAlphaMode_Opaque},
       WGPUTextureFormat_RGBA16Float, WGPUPresentMode_Fifo, WGPUCompositeAlphaMode_Opaque},
      {{WGPUTextureFormat_BGRA8UnormSrgb}, {WGPUPresentMode_Fifo}, {WGPUCompositeAlphaMode_Opaque},
       WGPUTextureFormat_BGRA8UnormSrgb, WGPUPresentMode_Fifo, WGPUCompositeAlphaMode_Opaque},
  };
  for (const Case& c : cases) {
    const SurfaceCapabilityLists lists{c.formats, c.present_modes, c.alpha_modes};
    const SurfaceConfig config = choose_surface_config_from(lists, lists, 800, 600);
    EXPECT_EQ(config.format, c.format);
    EXPECT_EQ(config.present_mode, c.present_mode);
    EXPECT_EQ(config.alpha_mode, c.alpha_mode);
    EXPECT_EQ(config.desired_maximum_frame_latency, 1u);
    EXPECT_EQ(config.width, 800u);
    EXPECT_EQ(config.height, 600u);
    EXPECT_EQ(config.usage, WGPUTextureUsage_RenderAttachment);
  }
}

TEST(SurfaceConfigDeathTest, ZeroSizeAndEmptyListsStopWithTheirDebugForm) {
  const SurfaceCapabilityLists full{{WGPUTextureFormat_BGRA8Unorm}, {WGPUPresentMode_Fifo},
                                    {WGPUCompositeAlphaMode_Opaque}};
  EXPECT_DEATH((void)choose_surface_config_from(full, full, 1280, 0),
               "surface must support a nonzero presentation configuration: ZeroSize \\{ width: 1280, height: 0 \\}");
  SurfaceCapabilityLists no_modes = full;
  no_modes.present_modes.clear();
  EXPECT_DEATH((void)choose_surface_config_from(no_modes, full, 10, 10), "MissingCapability\\(\"present modes\"\\)");
  EXPECT_DEATH((void)choose_surface_config_from(full, {}, 10, 10), "surface must expose a format");
}

// ---------------------------------------------------------------------------------------------------------------
// Formats, gamma flags and the process-wide offscreen flag

TEST(PassFormatsTest, OffscreenFormatAndGammaFlagsFollowTheSurface) {
  struct Case {
    WGPUTextureFormat surface;
    WGPUTextureFormat offscreen;
    bool hdr;
    GammaFlags flags;
    std::string_view compositor_return;
  };
  constexpr std::string_view kPassThrough = "if (GAMMA_BLEND)";
  constexpr std::string_view kDecode = "return decode_output(c);";
  const std::vector<Case> cases{
      {WGPUTextureFormat_BGRA8UnormSrgb, choose_offscreen_format(WGPUTextureFormat_BGRA8UnormSrgb), false,
       {false, false}, kPassThrough},
      {WGPUTextureFormat_BGRA8Unorm, choose_offscreen_format(WGPUTextureFormat_BGRA8Unorm), false, {true, true},
       kPassThrough},
      {WGPUTextureFormat_BGRA8UnormSrgb, WGPUTextureFormat_RGBA16Float, true, {false, true}, kDecode},
      {WGPUTextureFormat_BGRA8Unorm, WGPUTextureFormat_RGBA16Float, false, {true, false}, kPassThrough},
      {WGPUTextureFormat_RGBA16Float, WGPUTextureFormat_RGBA16Float, false, {false, false}, kPassThrough},
      {WGPUTextureFormat_RGBA32Float, WGPUTextureFormat_RGBA16Float, true, {true, true}, kPassThrough},
  };
  EXPECT_EQ(choose_offscreen_format(WGPUTextureFormat_BGRA8UnormSrgb), WGPUTextureFormat_RGBA8UnormSrgb);
  EXPECT_EQ(choose_offscreen_format(WGPUTextureFormat_BGRA8Unorm), WGPUTextureFormat_RGBA8Unorm);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "surface " << c.surface << " offscreen " << c.offscreen << " hdr " << c.hdr);
    const GammaFlags flags = gamma_flags(c.surface, c.offscreen, c.hdr);
    EXPECT_EQ(flags, c.flags);
    const std::string source = compositor_source(flags);
    EXPECT_THAT(source, HasSubstr(c.compositor_return));
    EXPECT_THAT(source, Not(HasSubstr("return c; // premultiplied color flows through")));
    EXPECT_THAT(source, HasSubstr(compositor_gamma(flags) ? "GAMMA_BLEND: bool = true" : "GAMMA_BLEND: bool = false"));
  }
  // A linear offscreen on a gamma surface is the one case the compositor encodes.
  EXPECT_TRUE(compositor_gamma({true, false}));
  EXPECT_FALSE(compositor_gamma({true, true}));
}

TEST(PassFormatsTest, ImageDepthSwitchReadsTheEnvironmentEachTime) {
  const std::vector<std::pair<const char*, bool>> cases{{"TRUE", true}, {"1", true}, {"true", true},
                                                        {"yes", false}, {"0", false}, {"", false}};
  for (const auto& [value, disabled] : cases) {
    morva::base::env_set("ZOG_IMAGE_NO_DEPTH", value);
    EXPECT_EQ(image_depth_disabled(), disabled) << value;
  }
  morva::base::env_unset("ZOG_IMAGE_NO_DEPTH");
  EXPECT_FALSE(image_depth_disabled());
}

TEST(PassFormatsTest, ScissorFromAFloatRectangle) {
  struct Case {
    float x, y, w, h;
    std::optional<ScissorRect> scissor;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const std::vector<Case> cases{
      {1.5f, 2.5f, 10.2f, 3.0f, ScissorRect{1, 2, 11, 4}},
      {-10, -10, 20, 20, ScissorRect{0, 0, 10, 10}},
      {60, 60, 100, 100, ScissorRect{60, 60, 4, 4}},
      {100, 100, 10, 10, std::nullopt},  // wholly outside
      {-50, 0, 10, 10, std::nullopt},    // wholly left of the target
      {0, 0, 0, 10, std::nullopt},
      {nan, 0, 10, 10, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(scissor_from_rect(c.x, c.y, c.w, c.h, 64, 64), c.scissor) << c.x << "," << c.y;
  }
  EXPECT_EQ(scissor_from_rect(0, 0, 10, 10, 0, 64), std::nullopt);
}

// What a layer leaves stale is the changed part outside what the frame shows: never less, so no stale pixel is
// ever shown, and nothing when all of it is shown.
TEST(PassFormatsTest, PixelRectanglesCombine) {
  const ScissorRect a{10, 10, 20, 20};
  struct Case {
    const char* name;
    ScissorRect b;
    std::optional<ScissorRect> in_both;
    ScissorRect holding_both;
    std::optional<ScissorRect> a_outside_b;
  };
  const std::vector<Case> cases{
      {"apart", {40, 0, 5, 5}, std::nullopt, {10, 0, 35, 30}, a},
      {"touching edges share no pixel", {30, 10, 5, 20}, std::nullopt, {10, 10, 25, 20}, a},
      {"covering", {0, 0, 100, 100}, a, {0, 0, 100, 100}, std::nullopt},
      {"the lower half", {0, 20, 100, 100}, ScissorRect{10, 20, 20, 10}, {0, 10, 100, 110}, ScissorRect{10, 10, 20, 10}},
      {"a corner", {20, 20, 50, 50}, ScissorRect{20, 20, 10, 10}, {10, 10, 60, 60}, a},
      {"a hole", {15, 15, 5, 5}, ScissorRect{15, 15, 5, 5}, a, a},
      {"empty", {15, 15, 0, 0}, std::nullopt, a, a},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pixel_intersection(a, c.b), c.in_both) << c.name;
    EXPECT_EQ(pixel_bounds_union(a, c.b), c.holding_both) << c.name;
    EXPECT_EQ(pixel_remainder(a, c.b), c.a_outside_b) << c.name;
  }
  EXPECT_EQ(pixel_remainder(ScissorRect{}, a), std::nullopt);
}

// ---------------------------------------------------------------------------------------------------------------
// Readback helpers

TEST(ReadbackTest, PitchRoundsUpToTheCopyAlignment) {
  EXPECT_EQ(padded_bytes_per_row(400).value(), 512u);
  EXPECT_EQ(padded_bytes_per_row(256).value(), 256u);
  EXPECT_EQ(padded_bytes_per_row(1).value(), 256u);
  EXPECT_EQ(padded_bytes_per_row(4294967040u).value(), 4294967040u);
  EXPECT_EQ(padded_bytes_per_row(4294967041u).error().message(),
            "readback row alignment overflow for 4294967041 bytes");
}

TEST(ReadbackTest, BgraBytesAreSwizzledAndAPartialPixelDropped) {
  const std::vector<std::uint8_t> bytes{1, 2, 3, 4, 5, 6, 7, 8, 9};
  std::vector<std::uint8_t> out{42};
  append_pixels_rgba(out, bytes, WGPUTextureFormat_BGRA8Unorm);
  EXPECT_EQ(out, (std::vector<std::uint8_t>{42, 3, 2, 1, 4, 7, 6, 5, 8}));
  out.clear();
  append_pixels_rgba(out, bytes, WGPUTextureFormat_BGRA8UnormSrgb);
  EXPECT_EQ(out.size(), 8u);
  out.clear();
  append_pixels_rgba(out, bytes, WGPUTextureFormat_RGBA8Unorm);
  EXPECT_EQ(out, bytes);
}

TEST(UploadTest, BufferSizeClasses) {
  const std::vector<std::pair<std::uint64_t, std::uint64_t>> cases{
      {0, 4}, {4, 4}, {8, 8}, {12, 16}, {1'048'576, 1'048'576}, {1'048'580, 2'097'152}, {3'000'000, 3'145'728}};
  for (const auto& [length, size] : cases) EXPECT_EQ(buffer_size_class(length), size) << length;
}

TEST(GlyphAtlasTest, RowsWrapStrictlyBeforeTheEdgeAndFullPagesStartNewOnes) {
  using Sizes = std::vector<std::pair<std::uint32_t, std::uint32_t>>;
  // A full-width glyph always starts a row of its own.
  AtlasPacking packing = pack_glyph_atlas(Sizes{{10, 5}, {4096, 7}, {10, 3}});
  EXPECT_EQ(packing.slots[0].y, 0u);
  EXPECT_EQ(packing.slots[1].x, 0u);
  EXPECT_EQ(packing.slots[1].y, 5u);
  EXPECT_EQ(packing.slots[2].y, 12u);
  // Widths summing to exactly 4096 put the last glyph on a new row.
  packing = pack_glyph_atlas(Sizes{{2048, 4}, {2047, 6}, {1, 2}});
  EXPECT_EQ(packing.slots[1].x, 2048u);
  EXPECT_EQ(packing.slots[1].y, 0u);
  EXPECT_EQ(packing.slots[2].x, 0u);
  EXPECT_EQ(packing.slots[2].y, 6u);
  EXPECT_EQ(packing.rows_used, (std::vector<std::uint32_t>{8}));
  // Rows past the bottom go to a second page rather than beyond the texture.
  packing = pack_glyph_atlas(Sizes{{3000, 4000}, {3000, 96}, {3000, 1}});
  EXPECT_EQ(packing.slots[1].page, 0u);
  EXPECT_EQ(packing.slots[1].y, 4000u);
  EXPECT_EQ(packing.slots[2].page, 1u);
  EXPECT_EQ(packing.slots[2].y, 0u);
  EXPECT_EQ(packing.rows_used, (std::vector<std::uint32_t>{4096, 1}));
  // A glyph larger than a page is left out.
  EXPECT_FALSE(pack_glyph_atlas(Sizes{{5000, 1}}).slots[0].placed);
}

TEST(GlyphAtlasTest, TheNarrowestPackingHoldsTheFewestBytesInNoMorePages) {
  using Sizes = std::vector<std::pair<std::uint32_t, std::uint32_t>>;
  struct Case {
    const char* what;
    Sizes sizes;
    std::uint32_t width;
    std::size_t pages;
  };
  const std::vector<Case> cases{
      {"no glyphs", {}, 256, 1},
      {"a line of text", Sizes(40, {8, 12}), 256, 1},
      // 300 glyphs of 10 px: three rows of a 1024-wide page fit in 64 rows as one row of a 4096-wide page does;
      // narrower pages need taller ones and save nothing.
      {"a paragraph", Sizes(300, {10, 16}), 1024, 1},
      {"a glyph wider than a narrow page", Sizes{{3000, 10}}, 4096, 1},
      {"more than a page", Sizes(4096, {64, 64}), 4096, 2},
  };
  for (const Case& c : cases) {
    const AtlasPacking packing = pack_glyph_atlas_narrowest(c.sizes);
    EXPECT_EQ(packing.width, c.width) << c.what;
    EXPECT_EQ(packing.rows_used.size(), c.pages) << c.what;
    // Every glyph is placed, inside its page, and no two overlap.
    for (std::size_t i = 0; i < c.sizes.size(); ++i) {
      const AtlasSlot& a = packing.slots[i];
      ASSERT_TRUE(a.placed) << c.what << " " << i;
      EXPECT_LE(a.x + c.sizes[i].first, packing.width) << c.what << " " << i;
      EXPECT_LE(a.y + c.sizes[i].second, glyph_page_height(packing.rows_used[a.page])) << c.what << " " << i;
      if (i + 1 < c.sizes.size() && packing.slots[i + 1].page == a.page && packing.slots[i + 1].y == a.y) {
        EXPECT_GE(packing.slots[i + 1].x, a.x + c.sizes[i].first) << c.what << " " << i;
      }
    }
  }
}

TEST(GlyphAtlasTest, PagesAreAsTallAsTheirRowsRoundedUpToAPowerOfTwo) {
  const std::vector<std::pair<std::uint32_t, std::uint32_t>> cases{
      {0, 64}, {1, 64}, {64, 64}, {65, 128}, {904, 1024}, {2049, 4096}, {4096, 4096}};
  for (const auto& [rows, height] : cases) EXPECT_EQ(glyph_page_height(rows), height) << rows;
}

TEST(GlyphAtlasTest, RunsShareABatchOnlyWithEqualZAndClip) {
  const std::vector<GpuTextRun> runs{{{}, 3, std::nullopt}, {{}, 3, std::nullopt}, {{}, 3, PaintRect{0, 0, 5, 5}},
                                     {{}, 4, std::nullopt}};
  const std::vector<TextBatch> batches = group_text_batches(runs);
  ASSERT_EQ(batches.size(), 3u);
  EXPECT_EQ(batches[0].runs.size(), 2u);
  const GlyphMask grey = greyscale_mask({1, 1, {30, 60, 90, 200}});
  EXPECT_EQ(grey.rgba, (std::vector<std::uint8_t>{60, 60, 60, 0}));
}

// ---------------------------------------------------------------------------------------------------------------
// Image decoding, fitting and the scrim hole

const std::filesystem::path kImages = std::filesystem::path(MORVA_TEST_DATA_DIR) / "images";

TEST(AssetPathTest, AbsoluteThenAssetFoldersThenAsGiven) {
  morva::base::env_set("ZOG_ASSETS_ROOT", "/no/such/folder:" + kImages.string());
  EXPECT_EQ(resolve_asset_path(kImages / "alpha.png"), kImages / "alpha.png");
  EXPECT_EQ(resolve_asset_path("quad.png"), kImages / "quad.png");             // the second folder
  EXPECT_EQ(resolve_asset_path("icons/quad.png"), kImages / "quad.png");       // through its file name
  EXPECT_EQ(resolve_asset_path("icons/nowhere.png"), std::filesystem::path("icons/nowhere.png"));
  morva::base::env_unset("ZOG_ASSETS_ROOT");
  EXPECT_EQ(resolve_asset_path("quad.png"), std::filesystem::path("quad.png"));
}

TEST(ImageFitTest, StretchContainAndCover) {
  const PaintRect box{10, 10, 100, 50};
  struct Case {
    float image_width;
    float image_height;
    std::uint8_t mode;
    PaintRect expected;
  };
  const std::vector<Case> cases{
      {20, 20, 0, box},                       // stretch
      {20, 20, 1, {35, 10, 50, 50}},          // contain: a square in a wide box keeps the height, centred
      {400, 100, 1, {10, 22.5f, 100, 25}},    // contain: a wider image keeps the width
      {20, 20, 2, {10, -15, 100, 100}},       // cover: the square overflows the height evenly
      {400, 100, 7, {-40, 10, 200, 50}},      // any other mode covers
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fit_image_rect(box, c.image_width, c.image_height, c.mode), c.expected)
        << c.image_width << "x" << c.image_height << " mode " << int{c.mode};
  }
}

TEST(ScrimHoleTest, FanVerticesAndIndices) {
  const PaintColor grey{0.5f, 0.5f, 0.5f, 0.5f};
  const ScreenMesh square = scrim_hole_fan({{10, 20, 40, 30}, {0, 0, 0, 0}}, grey, 0.5f);
  EXPECT_EQ(square.vertices.size(), 5u);
  EXPECT_EQ(square.indices.size(), 12u);
  EXPECT_EQ(square.vertices[0].x, 30);  // the centre
  EXPECT_EQ(square.vertices[0].y, 35);
  EXPECT_EQ(square.vertices[0].depth, 0.5f);
  const ScreenMesh rounded = scrim_hole_fan({{0, 0, 40, 30}, {4, 4, 4, 4}}, grey, 0.5f);
  EXPECT_EQ(rounded.vertices.size(), 133u);
  EXPECT_EQ(rounded.indices.size(), 396u);
  EXPECT_EQ(rounded.indices[393], 0);  // the closing triangle returns to the first perimeter point
  EXPECT_EQ(rounded.indices[395], 1);
  // A radius beyond half the width is drawn with half the width: the top-left arc starts at the top edge's middle.
  const ScreenMesh clamped = scrim_hole_fan({{0, 0, 20, 100}, {50, 0, 0, 0}}, grey, 0.5f);
  EXPECT_NEAR(clamped.vertices[1].x, 10, 1e-4);
  EXPECT_NEAR(clamped.vertices[1].y, 0, 1e-4);
  EXPECT_NEAR(clamped.vertices[33].x, 0, 1e-4);  // the arc's end on the left edge, one radius down
  EXPECT_NEAR(clamped.vertices[33].y, 10, 1e-4);
}

class FakeTextProvider : public TextProvider {
 public:
  std::vector<std::pair<std::uint32_t, float>> glyph_advances(std::string_view, float) const override { return {}; }
  std::uint64_t font_generation() const override { return 0; }
  std::optional<LineMetrics> line_metrics(float) const override { return std::nullopt; }
  std::optional<LineMetrics> family_line_metrics(float, const std::optional<std::string>&, std::uint16_t,
                                                 bool) const override {
    return std::nullopt;
  }
  float measure_run(const TextRunRequest&) const override { return 0; }
  morva::base::Result<bool> register_font_bytes(const std::string&, std::vector<std::uint8_t>, std::uint16_t,
                                                bool) override {
    return false;
  }
};

// One fully covered 4 x 4 glyph, 0.3 device pixels right of the run's origin.
class SquareShaper : public TextRunShaper {
 public:
  ShapedRun get_or_shape(const TextRunKey& key, const TextProvider&) override {
    keys.push_back(key);
    auto bitmap = std::make_shared<GlyphBitmap>();
    bitmap->width = 4;
    bitmap->height = 4;
    bitmap->pixels.assign(16, 255);
    return std::make_shared<const std::vector<ShapedGlyph>>(std::vector<ShapedGlyph>{{bitmap, 0.3f, 0}});
  }
  std::vector<TextRunKey> keys;
};

TEST(OrderedTextTest, RunsAreShapedAtTheirEffectiveSizeAndSnappedWhenSmall) {
  FakeTextProvider provider;
  SquareShaper shaper;
  const auto run = [](Transform2D transform, std::int32_t z) -> DrawCmd {
    return DrawText{false, z, transform, 0, std::nullopt, TextRun{"a", std::nullopt, {4, 4}, {0, 0, 0, 1}, 10}};
  };
  const DrawList list{PushOpacity{0.5f}, run({2, 0, 0, 2, 0, 0}, 3), run({}, 2), PopOpacity{}};
  const std::vector<GpuTextRun> runs = shape_ordered_text(list, shaper, provider, 1.0f);
  ASSERT_EQ(runs.size(), 2u);
  ASSERT_EQ(shaper.keys.size(), 2u);
  // z order: the unscaled run (z 2) first, at size 10 and snapped to whole pixels.
  EXPECT_EQ(shaper.keys[0].logical_size, 10);
  EXPECT_EQ(runs[0].z, 2);
  EXPECT_EQ(runs[0].glyphs[0].x, 4);
  // Under a scale of 2 the effective size is 20: placed through the transform, not snapped.
  EXPECT_EQ(shaper.keys[1].logical_size, 20);
  EXPECT_EQ(shaper.keys[1].device_size, 20);
  EXPECT_FLOAT_EQ(runs[1].glyphs[0].x, 8.3f);
  EXPECT_EQ(runs[1].glyphs[0].y, 8);
  EXPECT_EQ(runs[1].glyphs[0].color.a, 0.5f);  // the opacity in force
  EXPECT_EQ(runs[1].glyphs[0].mask->rgba[3], 0);  // coverage: alpha 0
  EXPECT_EQ(text_axis_scale({0, 0, 0, 3, 0, 0}), 3);
  EXPECT_EQ(text_axis_scale({std::numeric_limits<float>::infinity(), 0, 0, 1, 0, 0}), 1);
}

TEST(GlyphMaskTest, SixteenBitMasksNarrowWithRounding) {
  GlyphMask wide;
  wide.width = 2;
  wide.height = 1;
  wide.rgba16 = {65535, 32768, 0, 65535, 65535, 0, 0, 0};
  ASSERT_TRUE(wide.is_16_bit());
  EXPECT_EQ(narrow_mask(wide, false).rgba, (std::vector<std::uint8_t>{255, 128, 0, 0, 255, 0, 0, 0}));
  // Greyscale: the mean of the three channels (32767 and 21845 here, integer division), narrowed.
  EXPECT_EQ(narrow_mask(wide, true).rgba, (std::vector<std::uint8_t>{127, 127, 127, 0, 85, 85, 85, 0}));
}

TEST(KeyedCachesTest, TilesAreForgottenAfter120IdleFrames) {
  KeyedCaches caches;
  caches.frame_number = 99;
  caches.begin_frame();
  caches.tile_ids["tile"] = {7, caches.frame_number};  // last used at frame 100
  while (caches.frame_number < 219) caches.begin_frame();
  EXPECT_TRUE(caches.tile_ids.contains("tile"));
  caches.begin_frame();
  EXPECT_EQ(caches.frame_number, 220u);
  EXPECT_FALSE(caches.tile_ids.contains("tile"));
}

// ---------------------------------------------------------------------------------------------------------------
// On the device

class GpuTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    platform::webgpu::testing::use_swiftshader_unless_configured();
    auto created = HeadlessRenderer::create();
    if (created) {
      renderer_ = std::move(*created);
    } else {
      setup_error_ = created.error().message();
    }
  }
  static void TearDownTestSuite() { renderer_.reset(); }

  void SetUp() override {
    ASSERT_TRUE(renderer_) << "no SwiftShader device: " << setup_error_;
    context().clear_uncaptured_errors();
  }
  void TearDown() override {
    context().wait_for_queue();
    EXPECT_THAT(context().uncaptured_errors(), IsEmpty());
  }

  static HeadlessRenderer& renderer() { return *renderer_; }
  static const GpuContext& context() { return renderer_->context(); }
  static WGPUDevice device() { return context().device(); }

  // The messages of compiling `source`, errors only.
  static std::vector<std::string> compile_errors(const std::string& source) {
    WGPUShaderSourceWGSL wgsl{};
    wgsl.chain.sType = WGPUSType_ShaderSourceWGSL;
    wgsl.code = wgpu_string(source);
    WGPUShaderModuleDescriptor descriptor{};
    descriptor.nextInChain = &wgsl.chain;
    const GpuShaderModule module(wgpuDeviceCreateShaderModule(device(), &descriptor));
    struct Outcome {
      bool called = false;
      std::vector<std::string> errors;
    } outcome;
    WGPUCompilationInfoCallbackInfo callback{};
    callback.mode = WGPUCallbackMode_WaitAnyOnly;
    callback.callback = [](WGPUCompilationInfoRequestStatus status, WGPUCompilationInfo const* info, void* out,
                           void*) {
      auto* result = static_cast<Outcome*>(out);
      result->called = status == WGPUCompilationInfoRequestStatus_Success;
      for (std::size_t i = 0; info != nullptr && i < info->messageCount; ++i) {
        const WGPUCompilationMessage& message = info->messages[i];
        if (message.type == WGPUCompilationMessageType_Error) {
          result->errors.push_back(std::to_string(message.lineNum) + ":" + std::to_string(message.linePos) + " " +
                                   to_std_string(message.message));
        }
      }
    };
    callback.userdata1 = &outcome;
    EXPECT_TRUE(context().wait(wgpuShaderModuleGetCompilationInfo(module.get(), callback)));
    EXPECT_TRUE(outcome.called);
    // A module that failed to compile also raises a validation error; the test reports the messages instead.
    context().clear_uncaptured_errors();
    return outcome.errors;
  }

  static Rgba pixel(const RgbaImage& image, std::uint32_t x, std::uint32_t y) {
    const std::size_t at = (std::size_t{y} * image.width + x) * 4;
    return {image.pixels[at], image.pixels[at + 1], image.pixels[at + 2], image.pixels[at + 3]};
  }

  static RgbaImage draw_and_read(const DrawList& list, std::uint32_t size, const FrameOptions& options = {}) {
    EXPECT_TRUE(renderer().draw(list, size, size, 1.0f, options).has_value());
    auto image = renderer().read_back();
    EXPECT_TRUE(image.has_value()) << image.error().message();
    return image ? std::move(*image) : RgbaImage{};
  }

 private:
  static inline std::unique_ptr<HeadlessRenderer> renderer_;
  static inline std::string setup_error_;
};

DrawCmd fill_rect(std::int32_t z, PaintRect rect, PaintColor color) {
  return FillRect{z, rect, Transform2D{}, SolidBrush{color}};
}

constexpr PaintColor kRed{1, 0, 0, 1};
constexpr PaintColor kBlue{0, 0, 1, 1};
constexpr Rgba kRedPixel{255, 0, 0, 255};
constexpr Rgba kBluePixel{0, 0, 255, 255};

TEST_F(GpuTest, EveryProgramCompilesWithAndWithoutGammaBlend) {
  for (const ShaderProgramInfo& program : shader_programs()) {
    for (const bool gamma : {true, false}) {
      EXPECT_THAT(compile_errors(shader_source(program.program, gamma)), IsEmpty())
          << program.name << " GAMMA_BLEND " << gamma;
    }
  }
  for (const GammaFlags flags : {GammaFlags{false, false}, GammaFlags{true, true}, GammaFlags{false, true},
                                 GammaFlags{true, false}}) {
    EXPECT_THAT(compile_errors(compositor_source(flags)), IsEmpty()) << flags.surface << flags.offscreen;
  }
  // The check itself sees a broken program.
  EXPECT_THAT(compile_errors(compose_shader_source("fn broken( {", true)), Not(IsEmpty()));
}

TEST_F(GpuTest, PreludeLeadsEveryComposedProgram) {
  const std::string source = compose_shader_source("BODY", false);
  EXPECT_EQ(source.rfind("const GAMMA_BLEND: bool = false;\n\n", 0), 0u);
  EXPECT_TRUE(source.ends_with("\nBODY"));
  EXPECT_THAT(source, HasSubstr("fn encode_output("));
  EXPECT_EQ(shader_source(ShaderProgram::Blit, true), std::string(shader_program_text(ShaderProgram::Blit)));
}

TEST_F(GpuTest, PassManagersPublishTheirOffscreenFlag) {
  // Bgra8Unorm: offscreen Rgba8Unorm, both flags true.
  const auto linear = PassManager::create(device(), WGPUTextureFormat_BGRA8Unorm,
                                          choose_offscreen_format(WGPUTextureFormat_BGRA8Unorm), false, true);
  EXPECT_EQ(linear->offscreen_format(), WGPUTextureFormat_RGBA8Unorm);
  EXPECT_EQ(linear->flags(), (GammaFlags{true, true}));
  EXPECT_TRUE(offscreen_gamma());
  // The same flag again keeps the shaped runs; another one drops them.
  EXPECT_FALSE(publish_offscreen_gamma(true));
  const auto provider = resolve_canvas_font_family();
  ASSERT_TRUE(provider);
  TextRunRequest seed;
  seed.text = "seed";
  (void)TextRunCache::get_or_shape(
      **provider, [](const TextProvider&, const TextRunRequest&) { return RasterRun{}; }, seed);
  ASSERT_GE(TextRunCache::size(), 1u);
  const auto same = PassManager::create(device(), WGPUTextureFormat_BGRA8Unorm,
                                        choose_offscreen_format(WGPUTextureFormat_BGRA8Unorm), false, true);
  EXPECT_GE(TextRunCache::size(), 1u);
  const auto srgb = PassManager::create(device(), WGPUTextureFormat_BGRA8UnormSrgb,
                                        choose_offscreen_format(WGPUTextureFormat_BGRA8UnormSrgb), false, true);
  EXPECT_EQ(TextRunCache::size(), 0u);
  EXPECT_EQ(srgb->offscreen_format(), WGPUTextureFormat_RGBA8UnormSrgb);
  EXPECT_EQ(srgb->flags(), (GammaFlags{false, false}));
  EXPECT_FALSE(offscreen_gamma());
  EXPECT_TRUE(publish_offscreen_gamma(true));
  EXPECT_FALSE(publish_offscreen_gamma(true));
  // High dynamic range on an sRGB surface.
  const auto hdr = PassManager::create(device(), WGPUTextureFormat_BGRA8UnormSrgb, WGPUTextureFormat_RGBA16Float,
                                       true, true);
  EXPECT_EQ(hdr->flags(), (GammaFlags{false, true}));
}

TEST_F(GpuTest, ImagePipelinesLoseTheirDepthOnlyWhenAsked) {
  // The manager follows what it is given, not the environment it is made in.
  morva::base::env_set("ZOG_IMAGE_NO_DEPTH", "1");
  const auto with = PassManager::create(device(), WGPUTextureFormat_RGBA8Unorm, WGPUTextureFormat_RGBA8Unorm, false,
                                        /*image_depth_tested=*/true);
  morva::base::env_unset("ZOG_IMAGE_NO_DEPTH");
  const auto without = PassManager::create(device(), WGPUTextureFormat_RGBA8Unorm, WGPUTextureFormat_RGBA8Unorm, false,
                                           /*image_depth_tested=*/false);
  for (const bool offscreen : {false, true}) {
    EXPECT_FALSE(without->image_family(offscreen).depth_tested);
    EXPECT_TRUE(with->image_family(offscreen).depth_tested);
    EXPECT_TRUE(without->image_family(offscreen).pipeline);
    EXPECT_TRUE(with->image_family(offscreen).pipeline);
  }
  publish_offscreen_gamma(renderer().pass_manager().flags().offscreen);
}

TEST_F(GpuTest, ARendererKeepsTheSettingsItWasGivenWhateverTheEnvironmentSaysLater) {
  // Settings read before a worker makes the renderer hold for it and for every pass manager it makes after.
  morva::base::env_set("ZOG_IMAGE_NO_DEPTH", "1");
  const RendererSettings read = RendererSettings::from_environment();
  morva::base::env_unset("ZOG_IMAGE_NO_DEPTH");
  EXPECT_FALSE(read.image_depth_tested);
  EXPECT_TRUE(RendererSettings::from_environment().image_depth_tested);
  Renderer made(device(), context().queue(), WGPUTextureFormat_BGRA8Unorm, read);
  EXPECT_FALSE(made.pass_manager().image_family(false).depth_tested);
  made.set_hdr_offscreen(true);
  EXPECT_FALSE(made.pass_manager().image_family(true).depth_tested);
  EXPECT_FALSE(made.hdr_group_passes().image_family(true).depth_tested);
  // A headless renderer, too, keeps what its maker read.
  auto headless = HeadlessRenderer::create(read);
  ASSERT_TRUE(headless) << headless.error().message();
  EXPECT_FALSE((*headless)->pass_manager().image_family(false).depth_tested);
  EXPECT_FALSE((*headless)->pass_manager().image_family(true).depth_tested);
  publish_offscreen_gamma(renderer().pass_manager().flags().offscreen);
}

TEST_F(GpuTest, PipelinesAFirstFrameDoesNotDrawWithCompileAfterIt) {
  // A renderer's first frame waits only for the compiles a page's first frame draws with; the rest start with the
  // first frame drawn once the GPU has done the first one's work.
  Renderer made(device(), context().queue(), WGPUTextureFormat_RGBA8Unorm);
  const auto images = [&made]() -> const TexturedFamily& { return made.pass_manager().image_family(false); };
  EXPECT_TRUE(images().plain_pipeline.started());
  EXPECT_FALSE(images().pipeline.started());
  const GpuTexture target = create_texture(device(), "surface",
                                           {WGPUTextureFormat_RGBA8Unorm, 32, 32,
                                            WGPUTextureUsage_RenderAttachment | WGPUTextureUsage_CopySrc});
  const DisplayList list{{fill_rect(1, {0, 0, 8, 8}, kRed)}, 32, 32};
  ASSERT_TRUE(made.render_frame(target.get(), list).has_value());
  EXPECT_FALSE(images().pipeline.started());
  // Reading the frame back waits for the GPU to finish it.
  EXPECT_EQ(pixel(read_texture_rgba(context(), target.get()).value(), 4, 4), kRedPixel);
  EXPECT_FALSE(images().pipeline.started());
  ASSERT_TRUE(made.render_frame(target.get(), list).has_value());
  EXPECT_TRUE(images().pipeline.started());
  EXPECT_NE(images().pipeline.get(), nullptr);
  // One left to start later compiles when it is first asked for, and is then the same pipeline every time.
  const auto fresh = PassManager::create(device(), WGPUTextureFormat_RGBA8Unorm, WGPUTextureFormat_RGBA8Unorm, false,
                                         true);
  const PipelineSlot& texel = fresh->image_family(true).texel_pipeline;
  EXPECT_FALSE(texel.started());
  const WGPURenderPipeline compiled = texel.get();
  EXPECT_NE(compiled, nullptr);
  EXPECT_TRUE(texel.started());
  EXPECT_EQ(texel.get(), compiled);
  publish_offscreen_gamma(renderer().pass_manager().flags().offscreen);
}

TEST_F(GpuTest, UpkeepForgetsImagesOnceTheirLastHolderDropsThem) {
  PassManager& manager = renderer().pass_manager();
  const TextureRequest request{WGPUTextureFormat_RGBA8Unorm, 2, 2, WGPUTextureUsage_TextureBinding};
  auto kept = std::make_shared<int>(1);
  auto dropped = std::make_shared<int>(2);
  manager.register_image_texture(1, create_texture(device(), "image", request), kept);
  manager.register_image_texture(2, create_texture(device(), "image", request), dropped);
  manager.mark_pending_upload(2);
  manager.remove_image(99);  // never registered: nothing changes
  EXPECT_TRUE(manager.knows_image(1));
  EXPECT_NE(manager.image_view(2), nullptr);

  dropped.reset();
  EXPECT_TRUE(manager.knows_image(2));  // only the upkeep forgets
  manager.end_frame_upkeep();
  EXPECT_FALSE(manager.knows_image(2));
  EXPECT_EQ(manager.image_view(2), nullptr);
  EXPECT_TRUE(manager.knows_image(1));
  manager.remove_image(1);
  EXPECT_FALSE(manager.knows_image(1));

  const std::vector<ShadowInstance> shadows(2);
  manager.set_shadow_instances(shadows);
  EXPECT_EQ(manager.pending_shadows().size(), 2u);
  manager.set_shadow_instances({});
  EXPECT_THAT(manager.pending_shadows(), IsEmpty());
}

TEST_F(GpuTest, UnalignedUploadsFailWithoutWriting) {
  ResourcePool pool(device());
  const std::vector<std::uint8_t> six(6, 0xFF);
  const auto pooled = pool.upload(context().queue(), six, WGPUBufferUsage_Vertex);
  ASSERT_FALSE(pooled.has_value());
  EXPECT_EQ(pooled.error().message(), "buffer upload length 6 is not aligned to 4 bytes");

  const GpuBuffer buffer = create_buffer(device(), "test", 8, WGPUBufferUsage_Vertex | WGPUBufferUsage_CopyDst);
  const auto written = write_buffer(context().queue(), buffer.get(), six);
  ASSERT_FALSE(written.has_value());
  EXPECT_EQ(written.error().message(), "invalid GPU buffer write: buffer upload length 6 is not aligned to 4 bytes");
  EXPECT_TRUE(write_buffer(context().queue(), buffer.get(), {}).has_value());
}

TEST_F(GpuTest, PoolReusesReleasedTargetsOfTheSameRequestOnly) {
  ResourcePool pool(device());
  const TextureRequest request{WGPUTextureFormat_RGBA8Unorm, 8, 8, WGPUTextureUsage_TextureBinding |
                                                                       WGPUTextureUsage_CopyDst};
  PooledTarget first = pool.acquire_target(request);
  PooledTarget second = pool.acquire_target(request);
  EXPECT_NE(first.texture.get(), second.texture.get());
  const WGPUTexture released = first.texture.get();
  pool.release_target(std::move(first));
  EXPECT_EQ(pool.free_targets(request), 1u);
  TextureRequest other_usage = request;
  other_usage.usages |= WGPUTextureUsage_RenderAttachment;
  PooledTarget third = pool.acquire_target(other_usage);
  EXPECT_NE(third.texture.get(), released);
  PooledTarget again = pool.acquire_target(request);
  EXPECT_EQ(again.texture.get(), released);
}

TEST_F(GpuTest, FrameGeometryUploadsSegmentsAndMergedDraws) {
  ResourcePool pool(device());
  {
    auto uploaded = upload_unified_geometry(pool, context().queue(), {fill_rect(5, {0, 0, 10, 10}, kRed)}, 1.0f);
    ASSERT_TRUE(uploaded.has_value()) << uploaded.error().message();
    ASSERT_EQ(uploaded->opaque.size(), 1u);
    EXPECT_EQ(uploaded->opaque[0].vertex_count, 4u);
    EXPECT_EQ(uploaded->opaque[0].index_count, 6u);
    EXPECT_EQ(uploaded->opaque[0].vertices.size_class, 128u);  // 4 x 28 bytes
    ASSERT_EQ(uploaded->geometry.opaque_segments.size(), 1u);
    EXPECT_EQ(uploaded->geometry.opaque_segments[0].index_count, 6u);
    EXPECT_THAT(uploaded->geometry.translucent_draws, IsEmpty());
    uploaded->release(pool);
  }
  {
    const PaintColor half{0.5f, 0, 0, 0.5f};
    auto uploaded = upload_unified_geometry(
        pool, context().queue(), {fill_rect(3, {0, 0, 10, 10}, half), fill_rect(3, {20, 0, 10, 10}, half)}, 1.0f);
    ASSERT_TRUE(uploaded.has_value()) << uploaded.error().message();
    ASSERT_EQ(uploaded->geometry.translucent_draws.size(), 1u);
    EXPECT_EQ(uploaded->geometry.translucent_draws[0].index_count, 12u);
    uploaded->release(pool);
  }
  // An unbalanced list is refused with the plan's message and uploads nothing.
  const auto refused = upload_unified_geometry(pool, context().queue(), {PushClip{{0, 0, 5, 5}}}, 1.0f);
  ASSERT_FALSE(refused.has_value());
  EXPECT_THAT(refused.error().message(), HasSubstr("unclosed clip scope"));
}

TEST_F(GpuTest, HigherZWinsWhereOpaqueRectanglesOverlap) {
  // Blue is recorded first; depth, not order, puts it over red.
  const DrawList list{fill_rect(20, {16, 16, 32, 32}, kBlue), fill_rect(10, {0, 0, 32, 32}, kRed)};
  const RgbaImage image = draw_and_read(list, 64);
  ASSERT_EQ(image.pixels.size(), 64u * 64 * 4);
  EXPECT_EQ(pixel(image, 24, 24), kBluePixel);  // overlap
  EXPECT_EQ(pixel(image, 4, 4), kRedPixel);
  EXPECT_EQ(pixel(image, 40, 40), kBluePixel);
  EXPECT_EQ(pixel(image, 60, 4), (Rgba{0, 0, 0, 0}));  // the clear colour
}

TEST_F(GpuTest, TranslucentRectanglesBlendInSrgbSpace) {
  // Half-transparent white over black: blended in sRGB space (as CSS does) it gives 50% grey, about 128.
  const DrawList list{fill_rect(1, {0, 0, 16, 16}, {0, 0, 0, 1}), fill_rect(2, {0, 0, 16, 16}, {0.5f, 0.5f, 0.5f, 0.5f})};
  const RgbaImage image = draw_and_read(list, 16);
  const Rgba p = pixel(image, 8, 8);
  EXPECT_NEAR(p[0], 128, 2);
  EXPECT_EQ(p[3], 255);
}

TEST_F(GpuTest, BoxShadowsDrawHardOrBlurredEdges) {
  // The shadow, moved 28 px down and right, is sampled where its casting box does not reach.
  const auto shadow = [](float blur) -> DrawCmd {
    ShadowRect cmd;
    cmd.box = {{0, 0, 32, 32}, {}};
    cmd.offset = {28, 28};
    cmd.color = {0, 0, 0, 1};
    cmd.blur = blur;
    cmd.z = 1;
    return cmd;
  };
  for (const bool direct : {false, true}) {
    FrameOptions options;
    options.direct = direct;
    options.clear = {1, 1, 1, 1};
    const RgbaImage hard = draw_and_read({shadow(0)}, 64, options);
    EXPECT_EQ(pixel(hard, 44, 44), (Rgba{0, 0, 0, 255})) << direct;
    EXPECT_EQ(pixel(hard, 26, 44), (Rgba{255, 255, 255, 255})) << direct;
    const RgbaImage soft = draw_and_read({shadow(8)}, 64, options);
    const Rgba edge = pixel(soft, 28, 44);
    EXPECT_GT(edge[0], 40) << direct;  // partly covered across the shadow's edge
    EXPECT_LT(edge[0], 215) << direct;
    EXPECT_EQ(pixel(soft, 44, 44), (Rgba{0, 0, 0, 255})) << direct;
  }
}

// An outer shadow shows only outside the box that casts it, rounded corners included: a translucent box (nothing is
// drawn for it here) does not show its own shadow through it.
TEST_F(GpuTest, OuterShadowsAreCutOutOfTheirBox) {
  ShadowRect shadow;
  shadow.box = {{16, 16, 32, 32}, {8, 8, 8, 8}};
  shadow.offset = {4, 4};
  shadow.color = {0, 0, 0, 1};
  shadow.z = 1;
  for (const float blur : {0.0f, 6.0f}) {
    shadow.blur = blur;
    for (const bool direct : {false, true}) {
      FrameOptions options;
      options.direct = direct;
      options.clear = {1, 1, 1, 1};
      const RgbaImage image = draw_and_read({shadow}, 64, options);
      EXPECT_EQ(pixel(image, 32, 32), (Rgba{255, 255, 255, 255})) << blur << direct;  // inside the box
      EXPECT_EQ(pixel(image, 40, 20), (Rgba{255, 255, 255, 255})) << blur << direct;
      EXPECT_LT(pixel(image, 50, 36)[0], 200) << blur << direct;  // right of it
      // Beyond the box's rounded corner but inside the shadow's.
      EXPECT_LT(pixel(image, 47, 47)[0], 200) << blur << direct;
    }
  }
}

TEST_F(GpuTest, DirectModeLoadsOrClearsThePreviousFrame) {
  FrameOptions direct;
  direct.direct = true;
  (void)draw_and_read({fill_rect(1, {0, 0, 16, 16}, kRed)}, 16, direct);
  FrameOptions keep = direct;
  keep.load = true;
  EXPECT_EQ(pixel(draw_and_read({}, 16, keep), 8, 8), kRedPixel);
  FrameOptions clear = direct;
  clear.clear = {0, 1, 0, 1};
  EXPECT_EQ(pixel(draw_and_read({}, 16, clear), 8, 8), (Rgba{0, 255, 0, 255}));
}

TEST_F(GpuTest, ClipOutsideTheTargetSuppressesItsDrawAndTheScissorResets) {
  const DrawList list{PushClip{{100, 100, 10, 10}}, fill_rect(1, {0, 0, 32, 32}, kRed), PopClip{},
                      PushClip{{0, 0, 8, 8}}, fill_rect(1, {0, 0, 32, 32}, kBlue), PopClip{},
                      fill_rect(2, {16, 16, 8, 8}, kBlue)};
  const RgbaImage image = draw_and_read(list, 32);
  EXPECT_EQ(pixel(image, 2, 2), kBluePixel);          // inside the second clip
  EXPECT_EQ(pixel(image, 12, 12), (Rgba{0, 0, 0, 0})); // the red draw is scissored away entirely
  EXPECT_EQ(pixel(image, 20, 20), kBluePixel);         // unclipped again after the clip
}

// A colour glyph (alpha set) of one colour.
std::shared_ptr<GlyphMask> solid_glyph(std::uint32_t width, std::uint32_t height, Rgba color) {
  auto mask = std::make_shared<GlyphMask>();
  mask->width = width;
  mask->height = height;
  for (std::uint32_t i = 0; i < width * height; ++i) mask->rgba.insert(mask->rgba.end(), color.begin(), color.end());
  return mask;
}

TEST_F(GpuTest, FiveThousandDistinctGlyphsEachSampleTheirOwnTexels) {
  // Glyphs 2,049 texels wide take a row each, so 5,000 of them need 5,000 atlas rows: more than one page. Glyph i
  // starts at column i % 100 of row i / 100 and runs off the right edge; later glyphs cover earlier ones, so each
  // pixel shows the glyph that starts there.
  constexpr std::uint32_t kGlyphs = 5000;
  GpuTextRun run;
  run.z = 1;
  for (std::uint32_t i = 0; i < kGlyphs; ++i) {
    const Rgba color{static_cast<std::uint8_t>(i & 0xFF), static_cast<std::uint8_t>(i >> 8), 0x80, 255};
    run.glyphs.push_back({solid_glyph(2049, 1, color), static_cast<float>(i % 100), static_cast<float>(i / 100), {}});
  }
  const std::vector<GpuTextRun> text{std::move(run)};
  ASSERT_TRUE(renderer().draw({}, 100, 50, 1.0f, {}, text).has_value());
  const auto image = renderer().read_back();
  ASSERT_TRUE(image.has_value());
  std::uint32_t wrong = 0;
  for (std::uint32_t i = 0; i < kGlyphs; ++i) {
    const Rgba expected{static_cast<std::uint8_t>(i & 0xFF), static_cast<std::uint8_t>(i >> 8), 0x80, 255};
    if (pixel(*image, i % 100, i / 100) != expected) ++wrong;
  }
  EXPECT_EQ(wrong, 0u);
}

TEST_F(GpuTest, AtEqualZSolidsDrawBeforeText) {
  // Full coverage in a white mask: the text draws its run colour, green (greyscale at a translucent solid's z
  // changes nothing for an equal-channel mask).
  const std::vector<GpuTextRun> text{
      {{{solid_glyph(8, 8, {255, 255, 255, 0}), 0, 0, {0, 1, 0, 1}}}, 5, std::nullopt}};
  // A translucent solid at the same z lies below the text; one at a higher z covers it.
  const DrawList same_z{fill_rect(5, {0, 0, 8, 8}, {0.5f, 0, 0, 0.5f})};
  ASSERT_TRUE(renderer().draw(same_z, 16, 16, 1.0f, {}, text).has_value());
  EXPECT_EQ(pixel(renderer().read_back().value(), 4, 4), (Rgba{0, 255, 0, 255}));
  const DrawList above{fill_rect(6, {0, 0, 8, 8}, {0, 0, 0.5f, 0.5f})};
  ASSERT_TRUE(renderer().draw(above, 16, 16, 1.0f, {}, text).has_value());
  const Rgba covered = pixel(renderer().read_back().value(), 4, 4);
  EXPECT_GT(covered[2], 100);  // blue blended over the green text
  EXPECT_LT(covered[1], 255);
}

TEST_F(GpuTest, CoverageGlyphsTakeTheirRunColour) {
  // A coverage mask (alpha 0) at full coverage draws the run's colour.
  const std::vector<GpuTextRun> text{{{{solid_glyph(4, 4, {255, 255, 255, 0}), 0, 0, kRed}}, 1, std::nullopt}};
  ASSERT_TRUE(renderer().draw({}, 8, 8, 1.0f, {}, text).has_value());
  const RgbaImage image = renderer().read_back().value();
  EXPECT_EQ(pixel(image, 1, 1), kRedPixel);
  EXPECT_EQ(pixel(image, 6, 6), (Rgba{0, 0, 0, 0}));  // no glyph: discarded, the clear colour stays
  // A 16-bit coverage mask draws the same way once narrowed.
  auto wide = std::make_shared<GlyphMask>();
  wide->width = 4;
  wide->height = 4;
  wide->rgba16.assign(64, 65535);
  const std::vector<GpuTextRun> wide_text{{{{wide, 0, 0, kRed}}, 1, std::nullopt}};
  ASSERT_TRUE(renderer().draw({}, 8, 8, 1.0f, {}, wide_text).has_value());
  EXPECT_EQ(pixel(renderer().read_back().value(), 1, 1), kRedPixel);

  // The same colour glyph draws itself, except at the z of a translucent solid, where it becomes a greyscale
  // coverage mask (a third of full coverage here) of the run's colour.
  const std::vector<GpuTextRun> colour{{{{solid_glyph(4, 4, {0, 255, 0, 255}), 0, 0, kRed}}, 2, std::nullopt}};
  ASSERT_TRUE(renderer().draw({}, 8, 8, 1.0f, {}, colour).has_value());
  EXPECT_EQ(pixel(renderer().read_back().value(), 1, 1), (Rgba{0, 255, 0, 255}));
  const DrawList translucent{fill_rect(2, {6, 6, 2, 2}, {0.5f, 0, 0, 0.5f})};
  ASSERT_TRUE(renderer().draw(translucent, 8, 8, 1.0f, {}, colour).has_value());
  const Rgba grey = pixel(renderer().read_back().value(), 1, 1);
  EXPECT_EQ(grey[1], 0);
  EXPECT_NEAR(grey[0], 85, 1);  // red at a third of full coverage over the transparent clear colour
  EXPECT_NEAR(grey[3], 85, 1);
}

TEST_F(GpuTest, RendererScalesLogicalPixelsAndRejectsInvalidScales) {
  Renderer frame_renderer(device(), context().queue(), WGPUTextureFormat_RGBA8Unorm);
  for (const float invalid : {0.0f, -2.0f, std::numeric_limits<float>::quiet_NaN(),
                              std::numeric_limits<float>::infinity()}) {
    frame_renderer.set_scale_factor(3.0f);
    frame_renderer.set_scale_factor(invalid);
    EXPECT_EQ(frame_renderer.scale_factor(), 1.0f) << invalid;
  }
  frame_renderer.set_scale_factor(2.0f);
  const GpuTexture target = create_texture(device(), "surface",
                                           {WGPUTextureFormat_RGBA8Unorm, 32, 32,
                                            WGPUTextureUsage_RenderAttachment | WGPUTextureUsage_CopySrc});
  DisplayList list{{fill_rect(1, {0, 0, 8, 8}, kRed)}, 32, 32};
  ASSERT_TRUE(frame_renderer.render_frame(target.get(), list, PaintColor{0, 0, 1, 1}).has_value());
  const RgbaImage image = read_texture_rgba(context(), target.get()).value();
  EXPECT_EQ(pixel(image, 14, 14), kRedPixel);  // 8 logical pixels are 16 device pixels
  EXPECT_EQ(pixel(image, 18, 18), kBluePixel);  // the clear colour
  // A list whose scopes do not balance is refused before anything is drawn.
  list.commands.push_back(PopClip{});
  EXPECT_FALSE(frame_renderer.render_frame(target.get(), list).has_value());
}

TEST_F(GpuTest, AFrameDrawnInPartShowsWhatItsDamageNowHolds) {
  // A window's renderer as a page with a canvas sets it up: 16-bit float offscreen targets blending encoded values.
  Renderer frame_renderer(device(), context().queue(), WGPUTextureFormat_RGBA8Unorm);
  frame_renderer.set_hdr_offscreen(true);
  const GpuTexture target = create_texture(device(), "surface",
                                           {WGPUTextureFormat_RGBA8Unorm, 32, 32,
                                            WGPUTextureUsage_RenderAttachment | WGPUTextureUsage_CopySrc});
  // A red square moves down over a background; the pixel it leaves is read after the second frame.
  const auto moved = [&](std::optional<PaintRect> background) {
    const auto frame = [&](PaintRect square) {
      DisplayList list{{}, 32, 32};
      if (background) list.commands.push_back(fill_rect(1, *background, {0.25f, 0.25f, 0.25f, 1}));
      list.commands.push_back(fill_rect(2, square, kRed));
      EXPECT_TRUE(frame_renderer.render_frame(target.get(), list, kBlue).has_value());
    };
    frame({16, 4, 8, 8});
    frame({16, 16, 8, 8});
    EXPECT_FALSE(frame_renderer.frame_record().drawn_whole);
    const RgbaImage image = read_texture_rgba(context(), target.get()).value();
    EXPECT_EQ(pixel(image, 20, 20), kRedPixel);
    return pixel(image, 20, 6);
  };
  // Under a background covering the damage: the background's colour (0.25 is 137 in sRGB), in front of which the
  // square had lain.
  EXPECT_EQ(moved(PaintRect{0, 0, 32, 32}), (Rgba{137, 137, 137, 255}));
  // A background beside the damage leaves it the clear colour.
  EXPECT_EQ(moved(PaintRect{0, 0, 12, 32}), kBluePixel);
  EXPECT_EQ(moved(std::nullopt), kBluePixel);
}

TEST_F(GpuTest, BgraTargetsReadBackAsRgba) {
  const GpuTexture texture = create_texture(device(), "bgra",
                                            {WGPUTextureFormat_BGRA8Unorm, 100, 3,
                                             WGPUTextureUsage_CopyDst | WGPUTextureUsage_CopySrc});
  std::vector<std::uint8_t> bgra;
  for (int i = 0; i < 300; ++i) bgra.insert(bgra.end(), {10, 20, 30, 255});  // blue 10, green 20, red 30
  write_texture_rgba(context().queue(), bgra, texture.get(), 400, 100, 3);
  const auto image = read_texture_rgba(context(), texture.get());
  ASSERT_TRUE(image.has_value()) << image.error().message();
  ASSERT_EQ(image->pixels.size(), 1200u);  // tight rows though the copy used a 512-byte pitch
  EXPECT_EQ(pixel(*image, 99, 2), (Rgba{30, 20, 10, 255}));

  const auto readback = ReadbackBuffer::create(device(), "readback", 400, 3);
  ASSERT_TRUE(readback.has_value());
  EXPECT_EQ(readback->padded_bytes_per_row, 512u);
  EXPECT_EQ(readback->size, 1536u);
  EXPECT_EQ(ReadbackBuffer::create(device(), "r", 0, 3).error().message(),
            "readback bytes per row must be greater than zero");
  EXPECT_EQ(ReadbackBuffer::create(device(), "r", 4, 0).error().message(),
            "readback height must be greater than zero");
}

TEST_F(GpuTest, RenderOffscreenReturnsTheImage) {
  const auto image = render_offscreen({fill_rect(1, {0, 0, 5, 5}, kBlue)}, 10, 8, 1.0f);
  ASSERT_TRUE(image.has_value()) << image.error().message();
  EXPECT_EQ(image->width, 10u);
  EXPECT_EQ(image->height, 8u);
  EXPECT_EQ(pixel(*image, 2, 2), kBluePixel);
  EXPECT_EQ(pixel(*image, 7, 2), (Rgba{0, 0, 0, 0}));
  EXPECT_FALSE(render_offscreen({}, 0, 8, 1.0f).has_value());
}


DrawCmd draw_image(std::int32_t z, PaintRect rect, const char* file, std::uint8_t fit = 0) {
  return DrawImage{fit, z, {rect.x, rect.y}, {rect.width, rect.height}, Transform2D{}, kImages / file};
}

// A texture of one colour that composite commands can name.
GpuTexture solid_texture(WGPUDevice device, WGPUQueue queue, std::uint32_t size, Rgba color) {
  GpuTexture texture = create_texture(device, "composite-source",
                                      {WGPUTextureFormat_RGBA8Unorm, size, size,
                                       WGPUTextureUsage_CopyDst | WGPUTextureUsage_TextureBinding});
  std::vector<std::uint8_t> pixels;
  for (std::uint32_t i = 0; i < size * size; ++i) pixels.insert(pixels.end(), color.begin(), color.end());
  write_texture_rgba(queue, pixels, texture.get(), size * 4, size, size);
  return texture;
}

TEST_F(GpuTest, ImagesDrawFromTheirFilesInEveryFormat) {
  for (const char* file : {"quad.png", "quad.gif", "quad.webp"}) {
    const RgbaImage image = draw_and_read({draw_image(1, {0, 0, 16, 16}, file)}, 16);
    EXPECT_EQ(pixel(image, 2, 8), kRedPixel) << file;
    EXPECT_EQ(pixel(image, 13, 8), kBluePixel) << file;
  }
  // Contain leaves the margins of a wide box clear; a file that cannot be read draws nothing.
  const RgbaImage contained =
      draw_and_read({draw_image(1, {0, 0, 32, 16}, "quad.png", 1), draw_image(1, {0, 0, 32, 16}, "none.png")}, 32);
  EXPECT_EQ(pixel(contained, 2, 8), (Rgba{0, 0, 0, 0}));
  EXPECT_EQ(pixel(contained, 10, 8), kRedPixel);
  EXPECT_EQ(pixel(contained, 22, 8), kBluePixel);
  EXPECT_EQ(pixel(contained, 30, 8), (Rgba{0, 0, 0, 0}));
  // A failed load on the frame's own path is not remembered: a later frame tries again.
  EXPECT_EQ(renderer().image_cache().entry(image_cache_key(kImages / "none.png")), nullptr);
  // Cover crops to the box: the square image fills a wide box, its middle rows shown.
  const RgbaImage covered = draw_and_read({draw_image(1, {0, 8, 32, 8}, "quad.png", 2)}, 32);
  EXPECT_EQ(pixel(covered, 2, 6), (Rgba{0, 0, 0, 0}));
  EXPECT_EQ(pixel(covered, 2, 12), kRedPixel);
  EXPECT_EQ(pixel(covered, 30, 12), kBluePixel);
  // Half opacity and a transparent texel: the straight pixels are premultiplied before blending.
  const RgbaImage faded = draw_and_read({PushOpacity{0.5f}, draw_image(1, {0, 0, 16, 16}, "alpha.png"),
                                         PopOpacity{}},
                                        16);
  EXPECT_NEAR(pixel(faded, 1, 8)[1], 128, 2);
  EXPECT_NEAR(pixel(faded, 1, 8)[3], 128, 2);
  EXPECT_EQ(pixel(faded, 12, 8), (Rgba{0, 0, 0, 0}));
}

TEST_F(GpuTest, AtEqualZSolidsTextImagesThenComposites) {
  constexpr std::uint64_t kKey = 41;
  renderer().pass_manager().set_external_texture(kKey, solid_texture(device(), context().queue(), 4,
                                                                     {0, 255, 0, 255}));
  const DrawCmd translucent = fill_rect(5, {0, 0, 16, 16}, {0.5f, 0, 0, 0.5f});
  const DrawCmd image = draw_image(5, {0, 0, 16, 16}, "quad.png");
  CompositeTexture composite;
  composite.z = 5;
  composite.rect = {0, 0, 16, 8};
  composite.texture_id = kKey;
  // Recorded composite first, image second, solid last: the draw order at equal z is still solid, image, composite.
  const RgbaImage image_px = draw_and_read({composite, image, translucent}, 16);
  EXPECT_EQ(pixel(image_px, 2, 4), (Rgba{0, 255, 0, 255}));  // composite over image over solid
  EXPECT_EQ(pixel(image_px, 2, 12), kRedPixel);              // the opaque image over the translucent solid
  // A higher z still wins over the order of kinds, and a key naming no texture draws nothing.
  CompositeTexture unknown = composite;
  unknown.texture_id = 999;
  const RgbaImage above = draw_and_read({composite, draw_image(6, {0, 0, 16, 16}, "quad.png"), unknown}, 16);
  EXPECT_EQ(pixel(above, 2, 4), kRedPixel);
  // The composite's own device clip cuts it.
  composite.dclip = PaintRect{0, 0, 4, 16};
  const RgbaImage clipped = draw_and_read({composite}, 16);
  EXPECT_EQ(pixel(clipped, 2, 4), (Rgba{0, 255, 0, 255}));
  EXPECT_EQ(pixel(clipped, 8, 4), (Rgba{0, 0, 0, 0}));
}

TEST_F(GpuTest, BackdropFiltersRedrawWhatLiesBehindThem) {
  const DrawList halves{fill_rect(1, {0, 0, 16, 32}, kRed), fill_rect(1, {16, 0, 16, 32}, kBlue)};
  const auto with = [&](LayerFilter filter, PaintRect rect) {
    DrawList list = halves;
    list.push_back(BackdropFilter{{std::move(filter)}, rect, Transform2D{}, std::nullopt, 2});
    return draw_and_read(list, 32);
  };
  // A blur mixes the halves across their edge and leaves flat areas as they were.
  const RgbaImage blurred = with(BlurFilter{3}, {0, 0, 32, 32});
  EXPECT_GE(pixel(blurred, 2, 16)[0], 250);
  EXPECT_LE(pixel(blurred, 2, 16)[2], 5);
  const Rgba edge = pixel(blurred, 15, 16);
  EXPECT_GT(edge[2], 40);
  EXPECT_LT(edge[0], 230);
  // A colour matrix swapping red and blue applies inside its rectangle only.
  ColorMatrixFilter swap;
  swap.values = {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0};
  const RgbaImage swapped = with(swap, {0, 0, 32, 16});
  EXPECT_EQ(pixel(swapped, 4, 4), kBluePixel);
  EXPECT_EQ(pixel(swapped, 20, 4), kRedPixel);
  EXPECT_EQ(pixel(swapped, 4, 24), kRedPixel);
  // A drop shadow of the backdrop's content falls on its transparent parts.
  DrawList square{fill_rect(1, {4, 4, 8, 8}, {1, 1, 1, 1}),
                  BackdropFilter{{DropShadowFilter{{8, 8}, 0, 0xFF000000u}}, {0, 0, 32, 32}, {}, std::nullopt, 2}};
  const RgbaImage shadowed = draw_and_read(square, 32);
  EXPECT_EQ(pixel(shadowed, 6, 6), (Rgba{255, 255, 255, 255}));
  EXPECT_EQ(pixel(shadowed, 16, 16), (Rgba{0, 0, 0, 255}));
  EXPECT_EQ(pixel(shadowed, 24, 24), (Rgba{0, 0, 0, 0}));
  // Direct mode cannot read behind a group: it draws the content without the effect.
  FrameOptions direct;
  direct.direct = true;
  DrawList direct_list = halves;
  direct_list.push_back(BackdropFilter{{swap}, {0, 0, 32, 32}, Transform2D{}, std::nullopt, 2});
  EXPECT_EQ(pixel(draw_and_read(direct_list, 32, direct), 4, 4), kRedPixel);
}

TEST_F(GpuTest, ShadowsOnALinearOffscreenCompositeInSrgbSpace) {
  // An sRGB surface renders into an sRGB offscreen target that blends linear values; its shadows take the
  // composite pass.
  Renderer srgb(device(), context().queue(), WGPUTextureFormat_RGBA8UnormSrgb);
  ASSERT_FALSE(srgb.pass_manager().flags().offscreen);
  const GpuTexture target = create_texture(device(), "srgb-surface",
                                           {WGPUTextureFormat_RGBA8UnormSrgb, 64, 64,
                                            WGPUTextureUsage_RenderAttachment | WGPUTextureUsage_CopySrc});
  ShadowRect shadow;
  shadow.box = {{16, 0, 32, 16}, {}};
  shadow.offset = {0, 32};
  shadow.color = {0, 0, 0, 0.5f};
  shadow.z = 2;
  const DisplayList list{{fill_rect(1, {0, 0, 64, 64}, {1, 1, 1, 1}), shadow}, 64, 64};
  ASSERT_TRUE(srgb.render_frame(target.get(), list).has_value());
  const RgbaImage image = read_texture_rgba(context(), target.get()).value();
  EXPECT_NEAR(pixel(image, 32, 40)[0], 128, 2);  // half black over white, blended in sRGB space
  EXPECT_EQ(pixel(image, 32, 8), (Rgba{255, 255, 255, 255}));  // the casting box's own area
  EXPECT_EQ(pixel(image, 4, 4), (Rgba{255, 255, 255, 255}));
}

TEST_F(GpuTest, MaskEffectsKeepWhatTheirCoverageCovers) {
  constexpr std::uint64_t kOpaque = 51;
  renderer().pass_manager().set_external_texture(kOpaque, solid_texture(device(), context().queue(), 1,
                                                                        {255, 255, 255, 255}));
  const DrawList halves{fill_rect(1, {0, 0, 16, 32}, kRed), fill_rect(1, {16, 0, 16, 32}, kBlue)};
  const auto with = [&](LayerFilter filter) {
    DrawList list = halves;
    list.push_back(BackdropFilter{{std::move(filter)}, {0, 0, 32, 32}, Transform2D{}, std::nullopt, 2});
    return draw_and_read(list, 32);
  };
  const MaskFilter left{kOpaque, {0, 0, 16, 32}, std::nullopt, false};
  const MaskFilter top{kOpaque, {0, 0, 32, 16}, std::nullopt, false};
  const RgbaImage masked = with(left);
  EXPECT_EQ(pixel(masked, 4, 4), kRedPixel);
  EXPECT_EQ(pixel(masked, 24, 4), (Rgba{0, 0, 0, 0}));
  // Two layers intersected: the top-left quarter only.
  const RgbaImage both = with(MaskStackFilter{{MaskLayer{top, 2, 0}, MaskLayer{left, 0, 0}}});
  EXPECT_EQ(pixel(both, 4, 4), kRedPixel);
  EXPECT_EQ(pixel(both, 24, 4), (Rgba{0, 0, 0, 0}));
  EXPECT_EQ(pixel(both, 4, 24), (Rgba{0, 0, 0, 0}));
  // Their union (any other operation) keeps three quarters.
  const RgbaImage unioned = with(MaskStackFilter{{MaskLayer{top, 7, 0}, MaskLayer{left, 0, 0}}});
  EXPECT_EQ(pixel(unioned, 24, 4), kBluePixel);
  EXPECT_EQ(pixel(unioned, 24, 24), (Rgba{0, 0, 0, 0}));
  // A mask that cannot be applied leaves the group undrawn: the content stays as it was.
  EXPECT_EQ(pixel(with(MaskFilter{999, {0, 0, 16, 32}, std::nullopt, false}), 24, 4), kBluePixel);
  EXPECT_EQ(pixel(with(MaskStackFilter{}), 24, 4), kBluePixel);
  EXPECT_EQ(pixel(with(MaskStackFilter{{MaskLayer{left, 0, 1}}}), 24, 4), kBluePixel);
}

TEST_F(GpuTest, AtEqualZKindsDrawSolidTextImageSvgThenComposite) {
  const GpuTexture white = solid_texture(device(), context().queue(), 2, {255, 255, 255, 255});
  const GpuTexture yellow = solid_texture(device(), context().queue(), 2, {255, 255, 0, 255});
  const GpuTextureView white_view = default_view(white.get());
  const GpuTextureView yellow_view = default_view(yellow.get());
  const auto quad = [](TexturedKind kind, WGPUTextureView view) {
    TexturedDraw draw;
    draw.kind = kind;
    draw.view = view;
    draw.corners = quad_corners({}, {0, 0, 8, 8});
    draw.z = 5;
    draw.source_linear = false;
    return draw;
  };
  const std::vector<GpuTextRun> text{{{{solid_glyph(8, 8, {255, 255, 255, 0}), 0, 0, {0, 1, 0, 1}}}, 5, {}}};
  const DrawCmd solid = fill_rect(5, {0, 0, 8, 8}, {0.5f, 0, 0, 0.5f});
  const auto top = [&](const DrawList& list, std::vector<TexturedDraw> extra) {
    EXPECT_TRUE(renderer().draw(list, 8, 8, 1.0f, {}, text, extra).has_value());
    return pixel(renderer().read_back().value(), 2, 2);
  };
  // Handed over composite first: the order of kinds, not of the lists, decides.
  const std::vector<TexturedDraw> both{quad(TexturedKind::Composite, yellow_view.get()),
                                       quad(TexturedKind::Svg, white_view.get())};
  EXPECT_EQ(top({solid, draw_image(5, {0, 0, 8, 8}, "quad.png")}, both), (Rgba{255, 255, 0, 255}));
  EXPECT_EQ(top({solid, draw_image(5, {0, 0, 8, 8}, "quad.png")}, {both[1]}), (Rgba{255, 255, 255, 255}));
  EXPECT_EQ(top({solid, draw_image(5, {0, 0, 8, 8}, "quad.png")}, {}), kRedPixel);
  EXPECT_EQ(top({solid}, {}), (Rgba{0, 255, 0, 255}));
}

// A linear texture drawn whole at one texel per pixel takes the texel program, whose colours must be the general
// program's: the same draw with its size unknown goes the general way. Texels of every alpha, at part opacity.
TEST_F(GpuTest, ATextureDrawnTexelForPixelGivesTheGeneralProgramsColours) {
  constexpr std::uint32_t kSide = 8;
  const GpuTexture texture = create_texture(device(), "texel-source",
                                            {WGPUTextureFormat_RGBA8UnormSrgb, kSide, kSide,
                                             WGPUTextureUsage_CopyDst | WGPUTextureUsage_TextureBinding});
  std::vector<std::uint8_t> texels;
  for (std::uint32_t i = 0; i < kSide * kSide; ++i) {
    const auto alpha = static_cast<std::uint8_t>(i * 4);
    // Premultiplied: no channel above its alpha.
    for (const std::uint32_t channel : {i * 37 % 256, i * 91 % 256, i * 13 % 256}) {
      texels.push_back(static_cast<std::uint8_t>(std::min<std::uint32_t>(channel, alpha)));
    }
    texels.push_back(alpha);
  }
  write_texture_rgba(context().queue(), texels, texture.get(), kSide * 4, kSide, kSide);
  const GpuTextureView view = default_view(texture.get());
  TexturedDraw draw;
  draw.kind = TexturedKind::Composite;
  draw.view = view.get();
  draw.corners = quad_corners({}, {0, 0, kSide, kSide});
  draw.premultiplied = true;
  draw.opacity = 0.6f;
  draw.z = 1;
  draw.texture_size = {kSide, kSide};
  ASSERT_TRUE(texel_exact(draw, 1.0f, {0, 0}));
  const DrawList background{fill_rect(0, {0, 0, kSide, kSide}, {0.2f, 0.4f, 0.9f, 1})};
  const auto drawn = [&](const TexturedDraw& quad) {
    const std::vector<TexturedDraw> quads{quad};
    EXPECT_TRUE(renderer().draw(background, kSide, kSide, 1.0f, {}, {}, quads).has_value());
    return renderer().read_back().value();
  };
  const RgbaImage texel = drawn(draw);
  draw.texture_size = {0, 0};
  const RgbaImage general = drawn(draw);
  ASSERT_EQ(texel.pixels.size(), general.pixels.size());
  int worst = 0;
  for (std::size_t i = 0; i < texel.pixels.size(); ++i) {
    worst = std::max(worst, std::abs(texel.pixels[i] - general.pixels[i]));
  }
  EXPECT_LE(worst, 1);
  // Not every texel the same: the comparison saw the pattern.
  EXPECT_NE(pixel(texel, 1, 1), pixel(texel, 6, 6));
}

TEST(TexelExactTest, OnlyAWholeUprightTexturePlacedOnThePixelGrid) {
  TexturedDraw draw;
  draw.corners = quad_corners({}, {10, 20, 50, 25});
  draw.texture_size = {100, 50};
  struct Case {
    const char* what;
    float scale;
    std::array<float, 2> scroll;
    std::function<void(TexturedDraw&)> change;
    bool exact;
  };
  const std::vector<Case> cases{
      {"twice the layout size at scale 2", 2, {0, 0}, [](TexturedDraw&) {}, true},
      {"scrolled by whole device pixels", 2, {0, -7.5f}, [](TexturedDraw&) {}, true},
      {"scrolled by a quarter pixel", 2, {0.125f, 0}, [](TexturedDraw&) {}, false},
      {"at scale 1, half the texels to a pixel", 1, {0, 0}, [](TexturedDraw&) {}, false},
      {"a part of the texture", 2, {0, 0}, [](TexturedDraw& d) { d.tex_coords = {0, 0, 0.5f, 1}; }, false},
      {"rotated", 2, {0, 0},
       [](TexturedDraw& d) { d.corners = quad_corners(Transform2D{0, 1, -1, 0, 40, 0}, {10, 20, 50, 25}); }, false},
      {"with a rounded clip", 2, {0, 0}, [](TexturedDraw& d) { d.rounded_clip = RoundedRect{}; }, false},
      {"samples not linear", 2, {0, 0}, [](TexturedDraw& d) { d.source_linear = false; }, false},
      {"of unknown size", 2, {0, 0}, [](TexturedDraw& d) { d.texture_size = {0, 0}; }, false},
  };
  for (const Case& c : cases) {
    TexturedDraw changed = draw;
    c.change(changed);
    EXPECT_EQ(texel_exact(changed, c.scale, c.scroll), c.exact) << c.what;
  }
}

// ---------------------------------------------------------------------------------------------------------------
// Image cache and SVG icons

// A folder of its own per test, removed afterwards.
class ScratchFolder {
 public:
  ScratchFolder()
      : path_(std::filesystem::temp_directory_path() /
              ("zog-image-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++))) {
    std::filesystem::create_directories(path_);
  }
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  [[nodiscard]] const std::filesystem::path& path() const { return path_; }
  std::filesystem::path write(const std::string& name, std::string_view bytes) const {
    const std::filesystem::path file = path_ / name;
    std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return file;
  }

 private:
  static inline int counter_ = 0;
  std::filesystem::path path_;
};

// Moves the file's modification time, as a rewrite would.
void age_file(const std::filesystem::path& file, int seconds) {
  std::filesystem::last_write_time(file, std::filesystem::last_write_time(file) + std::chrono::seconds(seconds));
}

using EntryState = ImageCacheEntry::State;

std::optional<EntryState> state_of(const ImageCache& cache, const std::filesystem::path& path) {
  const ImageCacheEntry* entry = cache.entry(image_cache_key(path));
  if (entry == nullptr) return std::nullopt;
  return entry->state;
}

TEST_F(GpuTest, ImageCacheDecodesEachFileOnceOffTheCallingThread) {
  ImageCache cache(device());
  const std::filesystem::path quad = kImages / "quad.png";
  EXPECT_TRUE(cache.request(quad));
  EXPECT_TRUE(cache.request(quad));  // still pending: no second decode
  EXPECT_EQ(cache.decodes_started(), 1u);
  EXPECT_FALSE(cache.get_ready(quad));
  cache.wait_for_decodes();
  EXPECT_EQ(cache.poll(context().queue()), 1u);
  const auto ready = cache.get_view(quad);
  ASSERT_TRUE(ready);
  EXPECT_EQ(ready->width, 4u);
  EXPECT_EQ(ready->height, 4u);
  EXPECT_EQ(cache.used(), 64u);
  EXPECT_FALSE(cache.request(quad));  // Ready
  EXPECT_EQ(cache.decodes_started(), 1u);
  EXPECT_FALSE(cache.has_pending());
}

TEST_F(GpuTest, ImageCacheKeysFollowTheFileOnDisk) {
  ScratchFolder folder;
  const std::filesystem::path file = folder.path() / "late.png";
  ImageCache cache(device());
  // Missing: Failed under a key without a stamp, and not asked for again.
  EXPECT_TRUE(cache.request(file));
  cache.wait_for_decodes();
  (void)cache.poll(context().queue());
  EXPECT_EQ(cache.entry({file.string(), std::nullopt})->state, EntryState::Failed);
  EXPECT_FALSE(cache.request(file));
  // Created: a key with a stamp, loaded by a new request.
  const auto png = morva::base::read_file_bytes((kImages / "quad.png").string()).value();
  folder.write("late.png", png);
  EXPECT_TRUE(cache.request(file));
  cache.wait_for_decodes();
  (void)cache.poll(context().queue());
  const ImageCacheKey first = image_cache_key(file);
  ASSERT_TRUE(cache.get_ready(file));
  // Rewritten: a new key with nothing under it yet; the old entry stays until evicted.
  age_file(file, 10);
  EXPECT_NE(image_cache_key(file), first);
  EXPECT_FALSE(cache.get_ready(file));
  EXPECT_EQ(cache.entry(first)->state, EntryState::Ready);
  // Changed again while decoding: the result is dropped and the file stays unknown under its newest key.
  EXPECT_TRUE(cache.request(file));
  cache.wait_for_decodes();
  age_file(file, 10);
  EXPECT_EQ(cache.poll(context().queue()), 1u);
  EXPECT_EQ(state_of(cache, file), std::nullopt);
}

TEST_F(GpuTest, ImageCacheRefusesImagesItCouldNotKeep) {
  struct Case {
    const char* name;
    const char* file;
    ImageCache::Options options;
  };
  ImageCache::Options wide_limit;
  wide_limit.max_dimension = 16384;
  ImageCache::Options tiny_budget;
  tiny_budget.budget = 32;  // quad.png needs 64
  ImageCache::Options no_threads;
  no_threads.spawner = [](std::function<void()>) -> std::optional<std::thread> { return std::nullopt; };
  const Case cases[] = {
      {"side above the device limit", "wide.png", wide_limit},
      {"larger than the whole budget", "quad.png", tiny_budget},
      {"no worker could start", "quad.png", no_threads},
  };
  for (const Case& c : cases) {
    ImageCache cache(device(), c.options);
    const std::filesystem::path path = kImages / c.file;
    (void)cache.request(path);
    cache.wait_for_decodes();
    (void)cache.poll(context().queue());
    // Failed, so later frames neither decode it again nor wait for it.
    EXPECT_EQ(state_of(cache, path), EntryState::Failed) << c.name;
    EXPECT_FALSE(cache.request(path)) << c.name;
    EXPECT_LE(cache.decodes_started(), 1u) << c.name;
    EXPECT_EQ(cache.used(), 0u) << c.name;
  }
}

TEST(ImageCacheBudgetTest, LeastRecentlyUsedReadyBytesLeaveFirst) {
  constexpr std::uint64_t kMiB = 1024 * 1024;
  const auto ready = [](std::uint64_t bytes) {
    return ImageCacheEntry{EntryState::Ready, 1, 1, 0, bytes, nullptr};
  };
  const auto key = [](const char* name) { return ImageCacheKey{name, std::nullopt}; };
  ImageCache::Options options;
  options.max_dimension = 16384;
  {
    ImageCache cache(nullptr, options);
    cache.insert(key("a"), ready(100 * kMiB));
    cache.insert(key("b"), ready(100 * kMiB));
    cache.insert(key("c"), ready(100 * kMiB));
    EXPECT_EQ(cache.used(), 200 * kMiB);
    EXPECT_EQ(cache.entry(key("a")), nullptr);
    EXPECT_NE(cache.entry(key("b")), nullptr);
  }
  {
    ImageCache cache(nullptr, options);
    cache.insert(key("a"), ready(100 * kMiB));
    cache.insert(key("b"), ready(100 * kMiB));
    EXPECT_TRUE(cache.get_ready("a"));  // touched: now the most recent
    cache.insert(key("c"), ready(100 * kMiB));
    EXPECT_NE(cache.entry(key("a")), nullptr);
    EXPECT_EQ(cache.entry(key("b")), nullptr);
    // A Ready entry larger than the budget is kept as Failed and costs nothing.
    cache.insert(key("huge"), ready(300 * kMiB));
    EXPECT_EQ(cache.entry(key("huge"))->state, EntryState::Failed);
    EXPECT_EQ(cache.used(), 200 * kMiB);
  }
}

constexpr std::string_view kRedSquareSvg =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="8" height="8"><rect width="8" height="8" fill="#ff0000"/></svg>)";

TEST(SvgIconTexelsTest, PartlyCoveredTexelsArePremultipliedInLinearLight) {
  // Half-covered red from the renderer: straight red, premultiplied by 0.502 in linear light, sRGB-encoded.
  std::vector<std::uint8_t> texels{128, 0, 0, 128, 0, 0, 0, 0, 10, 20, 30, 255, 7, 7, 7, 0};
  encode_icon_texels(texels);
  EXPECT_EQ(texels, (std::vector<std::uint8_t>{188, 0, 0, 128, 0, 0, 0, 0, 10, 20, 30, 255, 0, 0, 0, 0}));
}

TEST_F(GpuTest, SvgIconsRenderAtTheirScale) {
  ScratchFolder folder;
  SvgIconCache icons(device());
  const WGPUQueue queue = context().queue();
  const std::string thin =
      folder.write("thin.svg", R"(<svg xmlns="http://www.w3.org/2000/svg" width="0.4" height="10"/>)").string();
  const auto icon = icons.rasterize(thin, 2.0f, std::nullopt, queue);
  ASSERT_TRUE(icon);
  EXPECT_EQ(icon->width, 2u);
  EXPECT_EQ(icon->height, 20u);
  for (const float bad : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(),
                          std::numeric_limits<float>::infinity()}) {
    EXPECT_FALSE(icons.rasterize(thin, bad, std::nullopt, queue)) << bad;
  }
  // A second draw is a hit; colours that round to the same bytes share the entry.
  const std::string square = folder.write("square.svg", kRedSquareSvg).string();
  const SvgStyle blue{PaintColor{0, 0, 1, 1}, std::nullopt, std::nullopt};
  const SvgStyle nearly_blue{PaintColor{0, 0, 0.9999f, 1}, std::nullopt, std::nullopt};
  ASSERT_TRUE(icons.rasterize(square, 1.0f, blue, queue));
  ASSERT_TRUE(icons.rasterize(square, 1.0f, nearly_blue, queue));
  EXPECT_EQ(icons.size(), 2u);
  // Markup that is not UTF-8 draws as it is, but not recoloured.
  const std::string latin1 =
      folder.write("latin1.svg",
                   "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>"
                   "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"4\" height=\"4\"><!-- caf\xe9 --></svg>")
          .string();
  EXPECT_TRUE(icons.rasterize(latin1, 1.0f, std::nullopt, queue));
  EXPECT_FALSE(icons.rasterize(latin1, 1.0f, blue, queue));
  // Not SVG at all.
  EXPECT_FALSE(icons.rasterize(folder.write("text.svg", "hello").string(), 1.0f, std::nullopt, queue));
}

TEST_F(GpuTest, SvgIconsFallBackToTheAssetProviderOnlyWhenNoFileExists) {
  // The provider is set once per process, as the shell sets its built-in icons.
  ASSERT_TRUE(set_asset_provider([](std::string_view path) -> std::optional<std::vector<std::uint8_t>> {
    if (std::filesystem::path(path).filename() != "check.svg") return std::nullopt;
    constexpr std::string_view kCheck = R"(<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24">)"
                                        R"(<path d="M20 6 9 17l-5-5" stroke="currentColor"/></svg>)";
    return std::vector<std::uint8_t>(kCheck.begin(), kCheck.end());
  }));
  EXPECT_FALSE(set_asset_provider([](std::string_view) { return std::nullopt; }));  // never replaced
  ScratchFolder folder;
  SvgIconCache icons(device());
  const auto builtin = icons.rasterize((folder.path() / "check.svg").string(), 1.0f, std::nullopt,
                                       context().queue());
  ASSERT_TRUE(builtin);
  EXPECT_EQ(builtin->width, 24u);
  const std::string own = folder.write("check.svg", kRedSquareSvg).string();
  const auto file = icons.rasterize(own, 1.0f, std::nullopt, context().queue());
  ASSERT_TRUE(file);
  EXPECT_EQ(file->width, 8u);
  EXPECT_FALSE(icons.rasterize((folder.path() / "no-such-icon.svg").string(), 1.0f, std::nullopt,
                               context().queue()));
}

TEST_F(GpuTest, SvgIconCacheEvictsTheLeastRecentlyUsedPastItsBudget) {
  ScratchFolder folder;
  SvgIconCache icons(device());
  const WGPUQueue queue = context().queue();
  // 4096 x 4096 texels: 64 MiB each, so two fill the 128 MiB budget exactly.
  const std::string big = folder.write("big.svg", R"(<svg xmlns="http://www.w3.org/2000/svg" width="4096" )"
                                                  R"(height="4096"><rect width="8" height="8"/></svg>)")
                              .string();
  const std::string small = folder.write("small.svg", kRedSquareSvg).string();
  const SvgStyle red{PaintColor{1, 0, 0, 1}, std::nullopt, std::nullopt};
  const SvgStyle green{PaintColor{0, 1, 0, 1}, std::nullopt, std::nullopt};
  ASSERT_TRUE(icons.rasterize(big, 1.0f, red, queue));
  ASSERT_TRUE(icons.rasterize(big, 1.0f, green, queue));
  EXPECT_EQ(icons.used(), 2u * 64 * 1024 * 1024);
  ASSERT_TRUE(icons.rasterize(big, 1.0f, red, queue));  // a hit: red is now the more recent
  ASSERT_TRUE(icons.rasterize(small, 1.0f, std::nullopt, queue));
  EXPECT_TRUE(icons.contains(svg_icon_key(big, 1.0f, red)));
  EXPECT_FALSE(icons.contains(svg_icon_key(big, 1.0f, green)));
  EXPECT_TRUE(icons.contains(svg_icon_key(small, 1.0f, std::nullopt)));
  EXPECT_EQ(icons.used(), 64u * 1024 * 1024 + 8 * 8 * 4);
}

TEST_F(GpuTest, SvgCommandsDrawTheirIconRecoloured) {
  ScratchFolder folder;
  const std::filesystem::path square = folder.write("square.svg", kRedSquareSvg);
  const auto svg = [&](PaintRect rect, std::optional<SvgStyle> style) -> DrawCmd {
    return DrawSvg{1, {rect.x, rect.y}, {rect.width, rect.height}, Transform2D{}, std::move(style), square};
  };
  const RgbaImage image = draw_and_read(
      {svg({0, 0, 16, 16}, std::nullopt), svg({16, 0, 16, 8}, SvgStyle{kBlue, std::nullopt, std::nullopt})}, 32);
  EXPECT_EQ(pixel(image, 8, 8), kRedPixel);
  // The icon keeps its aspect ratio inside a wide box: an 8 x 8 square from the box's left edge.
  EXPECT_EQ(pixel(image, 20, 4), kBluePixel);
  EXPECT_EQ(pixel(image, 28, 4), (Rgba{0, 0, 0, 0}));
  EXPECT_EQ(pixel(image, 8, 20), (Rgba{0, 0, 0, 0}));
}

TEST_F(GpuTest, CompositesTakeRoundedClipsAndDevicePlacement) {
  constexpr std::uint64_t kKey = 43;
  renderer().pass_manager().set_external_texture(kKey, solid_texture(device(), context().queue(), 4,
                                                                     {0, 255, 0, 255}));
  CompositeTexture rounded;
  rounded.z = 1;
  rounded.rect = {0, 0, 16, 16};
  rounded.texture_id = kKey;
  rounded.rclip = RoundedRect{{0, 0, 16, 16}, {8, 8, 8, 8}};
  const RgbaImage circle = draw_and_read({rounded}, 16);
  EXPECT_EQ(pixel(circle, 8, 8), (Rgba{0, 255, 0, 255}));
  EXPECT_EQ(pixel(circle, 0, 0), (Rgba{0, 0, 0, 0}));  // outside the corner's arc
  EXPECT_EQ(pixel(circle, 15, 15), (Rgba{0, 0, 0, 0}));
  // A layer draw names device pixels: at scale 2 it still covers its 8 device pixels, and its source rectangle
  // picks part of the texture.
  ASSERT_TRUE(renderer().draw({TextureQuad{1, std::nullopt, {0, 0, 8, 8}, kKey, {0, 0, 0.5f, 0.5f}}}, 16, 16, 2.0f)
                  .has_value());
  const RgbaImage layer = renderer().read_back().value();
  EXPECT_EQ(pixel(layer, 6, 6), (Rgba{0, 255, 0, 255}));
  EXPECT_EQ(pixel(layer, 10, 10), (Rgba{0, 0, 0, 0}));
}

TEST_F(GpuTest, CompositeResourcesAreKeptAndRebuiltOnlyWhereTheirInputsChange) {
  constexpr std::uint64_t kKey = 44;
  PassManager& manager = renderer().pass_manager();
  manager.set_external_texture(kKey, solid_texture(device(), context().queue(), 2, {0, 255, 0, 255}));
  CompositeTexture left;
  left.z = 1;
  left.rect = {0, 0, 8, 8};
  left.texture_id = kKey;
  CompositeTexture right = left;
  right.rect = {8, 0, 8, 8};
  (void)draw_and_read({left, right}, 16);
  EXPECT_GT(manager.composite_cache(true).rebuilt, 0u);
  EXPECT_EQ(manager.composite_cache(true).slots, 2u);
  EXPECT_EQ(manager.composite_cache(true).buffers, 1u);
  // The same frame again: everything reused, drawn from one batch at two base vertices.
  const RgbaImage again = draw_and_read({left, right}, 16);
  EXPECT_EQ(manager.composite_cache(true).rebuilt, 0u);
  EXPECT_EQ(pixel(again, 4, 4), (Rgba{0, 255, 0, 255}));
  EXPECT_EQ(pixel(again, 12, 4), (Rgba{0, 255, 0, 255}));
  EXPECT_EQ(pixel(again, 4, 12), (Rgba{0, 0, 0, 0}));
  // A new opacity rebuilds that draw's parameters only.
  left.opacity = 0.5f;
  EXPECT_NEAR(pixel(draw_and_read({left, right}, 16), 4, 4)[1], 128, 2);
  EXPECT_EQ(manager.composite_cache(true).rebuilt, 1u);
  // A frame with fewer composites trims the slots it did not use.
  (void)draw_and_read({left}, 16);
  EXPECT_EQ(manager.composite_cache(true).slots, 1u);
  // Once the texture it was made for is replaced, the slot goes at the next upkeep.
  manager.set_external_texture(kKey, solid_texture(device(), context().queue(), 2, {0, 0, 255, 255}));
  manager.end_frame_upkeep();
  EXPECT_EQ(manager.composite_cache(true).slots, 0u);
  EXPECT_EQ(pixel(draw_and_read({left, right}, 16), 12, 4), kBluePixel);
}

class RendererTest : public GpuTest {
 protected:
  void SetUp() override {
    GpuTest::SetUp();
    frame_renderer_ = std::make_unique<Renderer>(device(), context().queue(), WGPUTextureFormat_RGBA8Unorm);
    target_ = create_texture(device(), "surface",
                             {WGPUTextureFormat_RGBA8Unorm, 32, 32,
                              WGPUTextureUsage_RenderAttachment | WGPUTextureUsage_CopySrc});
  }
  void TearDown() override {
    frame_renderer_.reset();
    GpuTest::TearDown();
  }

  static Painter painter() {
    Painter p(1.0f, 32, 32);
    p.fill_rect({0, 0, 32, 32}, SolidBrush{kBlue}, 1);
    return p;
  }
  RgbaImage render(Painter p) {
    EXPECT_TRUE(frame_renderer_->render_frame(target_.get(), std::move(p)).has_value());
    auto image = read_texture_rgba(context(), target_.get());
    EXPECT_TRUE(image.has_value());
    return image ? std::move(*image) : RgbaImage{};
  }

  std::unique_ptr<Renderer> frame_renderer_;
  GpuTexture target_;
};

TEST_F(RendererTest, TextWithoutAShaperOfItsOwnDrawsThroughTheRunCache) {
  auto provider = resolve_canvas_font_family();
  ASSERT_TRUE(provider);
  clear_text_run_cache();
  Painter p = painter();
  p.text_provider = *provider;
  p.draw_text_run({2, 26}, "HH", 24, 700, 0, std::nullopt, {1, 1, 1, 1}, 2);
  const RgbaImage image = render(std::move(p));
  EXPECT_EQ(TextRunCache::size(), 1u);
  int lit = 0;
  for (std::uint32_t y = 0; y < 32; ++y) {
    for (std::uint32_t x = 0; x < 32; ++x) lit += pixel(image, x, y)[0] > 200 ? 1 : 0;
  }
  EXPECT_GT(lit, 20) << "the glyphs' white shows over the blue";
}

TEST_F(RendererTest, ScrimsAndOverlaysDrawOverTheContent) {
  Painter p = painter();
  p.scrims.push_back({{0, 0, 0, 1}, {0, 0, 16, 32}, std::nullopt});
  p.scrims.push_back({{1, 0, 0, 1}, {0, 0, 0, 32}, std::nullopt});  // empty: skipped
  p.overlays.push_back({{0, 0, 16, 0}, {0, 1, 0, 1}});              // empty: skipped
  p.overlays.push_back({{24, 24, 8, 8}, {0, 1, 0, 1}});
  const RgbaImage image = render(std::move(p));
  EXPECT_EQ(pixel(image, 4, 4), (Rgba{0, 0, 0, 255}));
  EXPECT_EQ(pixel(image, 20, 4), kBluePixel);
  EXPECT_EQ(pixel(image, 28, 28), (Rgba{0, 255, 0, 255}));
}

TEST_F(RendererTest, ScrimsLeaveTheContentsScrollOffsetAlone) {
  // Queue writes all land before the frame runs: a scrim writing the content's viewport block would take its
  // scroll offset away from the content.
  frame_renderer_->pass_manager().set_scroll_offset(8, 0);
  Painter p(1.0f, 32, 32);
  p.fill_rect({0, 0, 8, 8}, SolidBrush{kRed}, 1);
  p.overlays.push_back({{0, 24, 8, 8}, {0, 1, 0, 1}});
  const RgbaImage image = render(std::move(p));
  EXPECT_EQ(pixel(image, 12, 4), kRedPixel);                  // the content, scrolled
  EXPECT_EQ(pixel(image, 4, 4), (Rgba{0, 0, 0, 0}));
  EXPECT_EQ(pixel(image, 4, 28), (Rgba{0, 255, 0, 255}));     // the overlay, not scrolled
}

// A warm-up submits its own small frame; the frame after it comes out as it would without one, scrolled as the
// renderer was, and nothing of the warm-up stays registered.
TEST_F(RendererTest, AWarmUpLeavesTheNextFrameAsItWouldBe) {
  const auto frame = [] {
    Painter p = painter();
    p.fill_rect({4, 4, 8, 8}, SolidBrush{kRed}, 2);
    p.fill_rounded_rect({{14.5f, 14.5f, 12, 12}, {4, 4, 4, 4}}, SolidBrush{{1, 1, 1, 0.5f}}, 3);
    return p;
  };
  frame_renderer_->pass_manager().set_scroll_offset(2, 0);
  const RgbaImage plain = render(frame());
  const std::size_t registered = frame_renderer_->pass_manager().external_texture_count();

  frame_renderer_ = std::make_unique<Renderer>(device(), context().queue(), WGPUTextureFormat_RGBA8Unorm);
  frame_renderer_->pass_manager().set_scroll_offset(2, 0);
  const auto warmed = frame_renderer_->warm_up();
  ASSERT_TRUE(warmed.has_value()) << warmed.error().message();
  const RgbaImage after = render(frame());
  EXPECT_EQ(after.pixels, plain.pixels);
  EXPECT_EQ(pixel(after, 12, 6), kRedPixel) << "the scroll offset set before the warm-up still holds";
  EXPECT_EQ(frame_renderer_->pass_manager().external_texture_count(), registered);
}

TEST_F(RendererTest, CutOutScrimLeavesItsHoleUnchanged) {
  Painter p = painter();
  p.fill_rect({8, 8, 16, 16}, SolidBrush{kRed}, 2);
  p.scrims.push_back({{0, 0, 0, 0.5f}, {}, RoundedRect{{8, 8, 16, 16}, {4, 4, 4, 4}}});
  const RgbaImage image = render(std::move(p));
  EXPECT_EQ(pixel(image, 16, 16), kRedPixel);      // the hole's middle
  EXPECT_EQ(pixel(image, 9, 16), kRedPixel);       // along its straight edge
  const Rgba outside = pixel(image, 2, 2);         // half black over blue
  EXPECT_NEAR(outside[2], 128, 3);
  EXPECT_EQ(outside[3], 255);
  EXPECT_NEAR(pixel(image, 8, 8)[0], 128, 3);      // the rounded corner is outside the hole: red darkened
  // At scale 2 the scrim's layout pixels double, and the full-target quad still covers the whole frame.
  frame_renderer_->set_scale_factor(2.0f);
  Painter scaled(2.0f, 32, 32);
  scaled.fill_rect({0, 0, 16, 16}, SolidBrush{kBlue}, 1);
  scaled.scrims.push_back({{0, 0, 0, 1}, {}, RoundedRect{{4, 4, 4, 4}, {0, 0, 0, 0}}});
  const RgbaImage doubled = render(std::move(scaled));
  EXPECT_EQ(pixel(doubled, 12, 12), kBluePixel);
  EXPECT_EQ(pixel(doubled, 6, 6), (Rgba{0, 0, 0, 255}));
  EXPECT_EQ(pixel(doubled, 30, 30), (Rgba{0, 0, 0, 255}));
}

TEST_F(RendererTest, PainterImagesAndUrlMasksShowOnceDecoded) {
  constexpr std::uint64_t kMask = 77;
  const auto frame = [&] {
    Painter p = painter();
    p.images.push_back({kImages / "quad.png", Transform2D{}, {0, 0, 16, 16}, 0, 2, 1, std::nullopt, std::nullopt});
    p.url_masks.push_back({kImages / "quad.webp", kMask});
    // The mask drawn where nothing else is, as composites name it.
    p.commands.push_back(CompositeTexture{false, 3, 1, std::nullopt, std::nullopt, {16, 16, 16, 16}, kMask, {}});
    return p;
  };
  // First frame: neither is decoded; the image is absent and the mask is the transparent placeholder.
  const RgbaImage first = render(frame());
  EXPECT_FALSE(frame_renderer_->lookup_image(kImages / "quad.png"));
  EXPECT_TRUE(frame_renderer_->request_image(kImages / "quad.png"));  // still on its way, not queued again
  EXPECT_EQ(frame_renderer_->image_cache().decodes_started(), 2u);
  EXPECT_EQ(pixel(first, 4, 4), kBluePixel);
  EXPECT_EQ(pixel(first, 20, 20), kBluePixel);
  EXPECT_EQ(wgpuTextureGetWidth(frame_renderer_->pass_manager().external_texture(kMask)), 1u);
  // Their loads were requested; the frame after their decodes finish uploads and draws them.
  EXPECT_TRUE(frame_renderer_->has_pending_images());
  frame_renderer_->image_cache().wait_for_decodes();
  const RgbaImage second = render(frame());
  EXPECT_FALSE(frame_renderer_->has_pending_images());
  EXPECT_EQ(pixel(second, 4, 4), kRedPixel);
  EXPECT_EQ(pixel(second, 12, 4), kBluePixel);
  EXPECT_EQ(pixel(second, 20, 20), kRedPixel);
  EXPECT_EQ(pixel(second, 28, 20), kBluePixel);
  ASSERT_TRUE(frame_renderer_->lookup_image(kImages / "quad.png"));
  EXPECT_EQ(frame_renderer_->lookup_image(kImages / "quad.png")->width, 4u);
}

TEST_F(RendererTest, PainterIconsDrawInTheirStyle) {
  ScratchFolder folder;
  const std::filesystem::path square = folder.write("square.svg", kRedSquareSvg);
  Painter p = painter();
  p.draw_svg_icon(square, {0, 0}, {16, 16}, SvgStyle{PaintColor{0, 1, 0, 1}, std::nullopt, std::nullopt}, 2);
  ASSERT_EQ(p.icons.size(), 1u);
  const RgbaImage image = render(std::move(p));
  EXPECT_EQ(pixel(image, 8, 8), (Rgba{0, 255, 0, 255}));
  EXPECT_EQ(pixel(image, 24, 24), kBluePixel);
}

TEST_F(RendererTest, NotYetDecodedUrlMaskSamplesTransparent) {
  constexpr std::uint64_t kMask = 78;
  const auto frame = [&] {
    Painter p = painter();
    p.url_masks.push_back({kImages / "quad.gif", kMask});
    p.commands.push_back(BackdropFilter{{MaskFilter{kMask, {0, 0, 32, 32}, std::nullopt, false}},
                                        {0, 0, 32, 32}, Transform2D{}, std::nullopt, 2});
    return p;
  };
  // The placeholder's coverage is 0: the masked area is transparent in this frame.
  EXPECT_EQ(pixel(render(frame()), 8, 8), (Rgba{0, 0, 0, 0}));
  // Decoded for the next frame: an opaque mask keeps the content.
  frame_renderer_->image_cache().wait_for_decodes();
  EXPECT_EQ(pixel(render(frame()), 8, 8), kBluePixel);
}

TEST_F(RendererTest, WebviewFramesAndGeneratedMasksUploadTheirPixels) {
  Painter p = painter();
  // Frames hold RGBA rows: a red one stays red.
  std::vector<std::uint8_t> rgba;
  for (int i = 0; i < 4; ++i) rgba.insert(rgba.end(), {255, 0, 0, 255});
  p.webview_frames.push_back({{}, {0, 0, 8, 8}, {}, std::nullopt, 0, 2, 5});  // zero width: skipped
  p.webview_frames.push_back({rgba, {0, 0, 8, 8}, Transform2D{}.translated_by(8, 0), std::nullopt, 2, 2, 5});
  std::vector<std::uint8_t> red;
  for (int i = 0; i < 4; ++i) red.insert(red.end(), {255, 0, 0, 255});
  p.generated_masks.push_back({red, 88, 2, 2});
  p.commands.push_back(CompositeTexture{false, 6, 1, std::nullopt, std::nullopt, {0, 16, 8, 8}, 88, {}});
  const RgbaImage image = render(std::move(p));
  EXPECT_EQ(pixel(image, 4, 4), kBluePixel);
  EXPECT_EQ(pixel(image, 12, 4), kRedPixel);
  EXPECT_EQ(pixel(image, 4, 20), kRedPixel);
  EXPECT_NE(frame_renderer_->webview_texture(1), nullptr);
  EXPECT_EQ(frame_renderer_->webview_texture(0), nullptr);
}

TEST_F(RendererTest, FrameStartForgetsUnnamedTexturesAndScaleChangesDropLayers) {
  PassManager& manager = frame_renderer_->pass_manager();
  const auto layer = [&](std::uint64_t key) {
    manager.set_external_texture(key, solid_texture(device(), context().queue(), 1, {0, 0, 0, 255}));
  };
  layer(5);
  layer(PassManager::kUnnamedTextureKeys);
  frame_renderer_->begin_frame_caches();
  EXPECT_NE(manager.external_view(5), nullptr);
  EXPECT_EQ(manager.external_view(PassManager::kUnnamedTextureKeys), nullptr);
  layer(PassManager::kUnnamedTextureKeys + 1);
  frame_renderer_->set_scale_factor(1.0000001f);  // below 2^-23 from 1.0: kept
  EXPECT_NE(manager.external_view(PassManager::kUnnamedTextureKeys + 1), nullptr);
  frame_renderer_->set_scale_factor(1.5f);
  EXPECT_EQ(manager.external_view(PassManager::kUnnamedTextureKeys + 1), nullptr);
  EXPECT_NE(manager.external_view(5), nullptr);
}

TEST_F(RendererTest, SmaaResolveKeepsFlatAreasAndSoftensEdges) {
  frame_renderer_->set_smaa_enabled(true);
  Painter p(1.0f, 32, 32);
  p.fill_rect({0, 0, 16, 32}, SolidBrush{PaintColor{1, 1, 1, 1}}, 1);
  p.fill_rect({16, 0, 16, 32}, SolidBrush{PaintColor{0, 0, 0, 1}}, 1);
  const RgbaImage image = render(std::move(p));
  EXPECT_EQ(pixel(image, 4, 16), (Rgba{255, 255, 255, 255}));
  EXPECT_EQ(pixel(image, 28, 16), (Rgba{0, 0, 0, 255}));
  const Rgba edge = pixel(image, 15, 16);
  EXPECT_GT(edge[0], 0);
  EXPECT_LT(edge[0], 255);
}

}  // namespace
}  // namespace zog::draw
