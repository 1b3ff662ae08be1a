// The renderer on Dawn with SwiftShader: set-up choices, shader programs, uploads, and frames rendered offscreen
// and read back.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "morva-base/env.h"
#include "morva-base/testing/dawn_test_support.h"
#include "zog-draw/gpu/frame_upload.h"
#include "zog-draw/gpu/gpu_context.h"
#include "zog-draw/gpu/pass_manager.h"
#include "zog-draw/gpu/readback.h"
#include "zog-draw/gpu/render_offscreen.h"
#include "zog-draw/gpu/renderer.h"
#include "zog-draw/gpu/resource_pool.h"
#include "zog-draw/gpu/shader_source.h"
#include "zog-draw/gpu/surface_config.h"
#include "zog-draw/gpu/text_prep.h"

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
// On the device

class GpuTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    morva::base::testing::use_swiftshader_unless_configured();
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
                                          choose_offscreen_format(WGPUTextureFormat_BGRA8Unorm), false);
  EXPECT_EQ(linear->offscreen_format(), WGPUTextureFormat_RGBA8Unorm);
  EXPECT_EQ(linear->flags(), (GammaFlags{true, true}));
  EXPECT_TRUE(offscreen_gamma());
  // The same flag again keeps the shaped runs; another one drops them.
  EXPECT_FALSE(publish_offscreen_gamma(true));
  const auto srgb = PassManager::create(device(), WGPUTextureFormat_BGRA8UnormSrgb,
                                        choose_offscreen_format(WGPUTextureFormat_BGRA8UnormSrgb), false);
  EXPECT_EQ(srgb->offscreen_format(), WGPUTextureFormat_RGBA8UnormSrgb);
  EXPECT_EQ(srgb->flags(), (GammaFlags{false, false}));
  EXPECT_FALSE(offscreen_gamma());
  EXPECT_TRUE(publish_offscreen_gamma(true));
  EXPECT_FALSE(publish_offscreen_gamma(true));
  // High dynamic range on an sRGB surface.
  const auto hdr = PassManager::create(device(), WGPUTextureFormat_BGRA8UnormSrgb, WGPUTextureFormat_RGBA16Float,
                                       true);
  EXPECT_EQ(hdr->flags(), (GammaFlags{false, true}));
}

TEST_F(GpuTest, ImagePipelinesLoseTheirDepthOnlyWhenAsked) {
  morva::base::env_set("ZOG_IMAGE_NO_DEPTH", "TRUE");
  const auto without = PassManager::create(device(), WGPUTextureFormat_RGBA8Unorm, WGPUTextureFormat_RGBA8Unorm, false);
  morva::base::env_set("ZOG_IMAGE_NO_DEPTH", "yes");
  const auto with = PassManager::create(device(), WGPUTextureFormat_RGBA8Unorm, WGPUTextureFormat_RGBA8Unorm, false);
  morva::base::env_unset("ZOG_IMAGE_NO_DEPTH");
  for (const bool offscreen : {false, true}) {
    EXPECT_FALSE(without->image_family(offscreen).depth_tested);
    EXPECT_TRUE(with->image_family(offscreen).depth_tested);
    EXPECT_TRUE(without->image_family(offscreen).pipeline);
    EXPECT_TRUE(with->image_family(offscreen).pipeline);
  }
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
  const auto shadow = [](float blur) -> DrawCmd {
    ShadowRect cmd;
    cmd.box = {{16, 16, 32, 32}, {}};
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
    EXPECT_EQ(pixel(hard, 32, 32), (Rgba{0, 0, 0, 255})) << direct;
    EXPECT_EQ(pixel(hard, 14, 32), (Rgba{255, 255, 255, 255})) << direct;
    const RgbaImage soft = draw_and_read({shadow(8)}, 64, options);
    const Rgba edge = pixel(soft, 16, 32);
    EXPECT_GT(edge[0], 40) << direct;  // partly covered across the box's edge
    EXPECT_LT(edge[0], 215) << direct;
    EXPECT_EQ(pixel(soft, 32, 32), (Rgba{0, 0, 0, 255})) << direct;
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

}  // namespace
}  // namespace zog::draw
