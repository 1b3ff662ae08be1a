// A page's 2D canvases in the frame step (SwiftShader): the rectangles a page queued replayed on the GPU with
// exact coverage (and the bounded, batched replay equal to a one-draw-per-op reference), bitmaps uploaded by
// their changed rows and made linear, the work a frame without changes does not do, the images that go when a
// canvas cannot be shown, the 16-bit switch of the renderer, blob images written as private PNG files, and the
// web fonts the page admits to canvas text.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <array>
#include <cmath>
#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "morva-base/testing/log_capture.h"
#include "morva-gpu-service/device_service.h"
#include "morva-base/testing/temp_dir.h"
#include "morva-js/assets/asset_state.h"
#include "morva-js/dom_shim/canvas/canvas_state.h"
#include "morva-scene/paint/image_source.h"
#include "morva-scene/window/frames/canvas2d_gpu.h"
#include "morva-scene/window/frames/canvas_executor.h"
#include "morva-webgpu/page_device.h"
#include "page_runtime_fixture.h"
#include "platform/webgpu/testing/dawn_test_support.h"
#include "png_file.h"
#include "webgpu_canvas_script.h"
#include "zog-draw/canvas2d/upload.h"
#include "zog-draw/gpu/gpu_builders.h"
#include "zog-draw/gpu/gpu_context.h"
#include "zog-draw/gpu/readback.h"
#include "zog-draw/gpu/render_offscreen.h"
#include "zog-draw/gpu/renderer.h"
#include "zog-draw/gpu/shader_source.h"
#include "zog-draw/image/image_cache.h"

namespace morva::scene {
namespace {

using testing::LivePageRuntime;
using zog::draw::CanvasRectDraw;
using zog::draw::CanvasRectOp;
using Pixel = std::array<int, 4>;

constexpr const char* kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// One canvas paint command per node, as the paint stream lists them.
std::vector<web::WebPaintCommand> canvas_commands(std::initializer_list<web::NodeId> nodes) {
  std::vector<web::WebPaintCommand> commands;
  for (const web::NodeId node : nodes) {
    web::WebPaintCommand command{web::paint_command::Canvas{web::CanvasPaint{.rect = {0, 0, 10, 10}}}, node, 0};
    commands.push_back(std::move(command));
  }
  return commands;
}

float half_to_float(std::uint16_t h) {
  const int exponent = (h >> 10) & 0x1f;
  const int mantissa = h & 0x3ff;
  const float sign = (h & 0x8000) ? -1.0f : 1.0f;
  if (exponent == 0) return sign * std::ldexp(static_cast<float>(mantissa), -24);
  if (exponent == 31) return mantissa ? NAN : sign * INFINITY;
  return sign * std::ldexp(static_cast<float>(mantissa + 1024), exponent - 25);
}

// A texture's texels as bytes, rows packed, `texel` bytes each.
std::vector<std::uint8_t> texture_bytes(const zog::draw::GpuContext& context, WGPUTexture texture,
                                        std::uint32_t texel) {
  const std::uint32_t width = wgpuTextureGetWidth(texture);
  const std::uint32_t height = wgpuTextureGetHeight(texture);
  auto readback = zog::draw::ReadbackBuffer::create(context.device(), "test readback", width * texel, height);
  if (!readback) return {};
  const zog::draw::GpuCommandEncoder encoder(wgpuDeviceCreateCommandEncoder(context.device(), nullptr));
  WGPUTexelCopyTextureInfo source{};
  source.texture = texture;
  source.aspect = WGPUTextureAspect_All;
  WGPUTexelCopyBufferInfo destination{};
  destination.buffer = readback->buffer.get();
  destination.layout.bytesPerRow = readback->padded_bytes_per_row;
  destination.layout.rowsPerImage = height;
  const WGPUExtent3D extent{width, height, 1};
  wgpuCommandEncoderCopyTextureToBuffer(encoder.get(), &source, &destination, &extent);
  const zog::draw::GpuCommandBuffer commands(wgpuCommandEncoderFinish(encoder.get(), nullptr));
  const WGPUCommandBuffer handle = commands.get();
  wgpuQueueSubmit(context.queue(), 1, &handle);
  auto rows = readback->read(context);
  return rows ? std::move(*rows) : std::vector<std::uint8_t>{};
}

// A canvas's linear picture: premultiplied linear RGBA floats.
struct LinearImage {
  std::uint32_t width = 0;
  std::vector<float> values;

  [[nodiscard]] std::array<float, 4> at(std::uint32_t x, std::uint32_t y) const {
    const std::size_t i = (std::size_t{y} * width + x) * 4;
    return {values[i], values[i + 1], values[i + 2], values[i + 3]};
  }
  // The pixel as straight sRGB bytes, as a page would read it back.
  [[nodiscard]] Pixel srgb(std::uint32_t x, std::uint32_t y) const {
    const auto v = at(x, y);
    Pixel out{0, 0, 0, static_cast<int>(std::lround(v[3] * 255))};
    for (int c = 0; c < 3 && v[3] > 0; ++c)
      out[c] = static_cast<int>(std::lround(zog::draw::linear_to_srgb(v[c] / v[3]) * 255));
    return out;
  }
};

class CanvasFrameStep : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    platform::webgpu::testing::use_swiftshader_unless_configured();
    auto created = zog::draw::HeadlessRenderer::create();
    if (created) headless_ = std::move(*created);
  }
  // The device goes before the process's static teardown, which the software driver does not survive.
  static void TearDownTestSuite() { headless_.reset(); }
  void SetUp() override {
    if (!headless_) GTEST_SKIP() << "no SwiftShader device";
    renderer_ = std::make_unique<zog::draw::Renderer>(device(), context().queue(), WGPUTextureFormat_RGBA8Unorm);
  }

  static const zog::draw::GpuContext& context() { return headless_->context(); }
  static WGPUDevice device() { return context().device(); }

  PageCanvasImages frame(LivePageRuntime& page, std::initializer_list<web::NodeId> nodes) {
    PageCanvasImages shown = execute_canvas2d_streams(*page.runtime, canvas_commands(nodes), *renderer_);
    renderer_->sweep_orphan_images();
    return shown;
  }

  // The picture the renderer holds under the canvas's key, as premultiplied linear values; empty without one.
  // The picture is either premultiplied sRGB-encoded bytes (a 2D canvas's bitmap as it stands) or linear.
  LinearImage image_of(std::uint64_t key) {
    WGPUTexture texture = renderer_->pass_manager().external_texture(key);
    if (texture == nullptr) return {};
    LinearImage image{wgpuTextureGetWidth(texture), {}};
    if (wgpuTextureGetFormat(texture) == WGPUTextureFormat_RGBA8Unorm) {
      const std::vector<std::uint8_t> bytes = texture_bytes(context(), texture, 4);
      for (std::size_t i = 0; i + 3 < bytes.size(); i += 4) {
        const float alpha = bytes[i + 3] / 255.0f;
        for (std::size_t c = 0; c < 3; ++c) {
          const float straight = alpha > 0 ? std::min(1.0f, bytes[i + c] / 255.0f / alpha) : 0.0f;
          const float linear = straight <= 0.04045f ? straight / 12.92f
                                                    : std::pow((straight + 0.055f) / 1.055f, 2.4f);
          image.values.push_back(linear * alpha);
        }
        image.values.push_back(alpha);
      }
      return image;
    }
    EXPECT_EQ(wgpuTextureGetFormat(texture), WGPUTextureFormat_RGBA16Float);
    const std::vector<std::uint8_t> bytes = texture_bytes(context(), texture, 8);
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
      image.values.push_back(half_to_float(static_cast<std::uint16_t>(bytes[i] | bytes[i + 1] << 8)));
    }
    return image;
  }

  static Pixel pixel(const std::vector<std::uint8_t>& rgba, std::uint32_t width, std::uint32_t x, std::uint32_t y) {
    const std::size_t i = (std::size_t{y} * width + x) * 4;
    return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
  }

  static js::CanvasEntry entry_of(LivePageRuntime& page, web::NodeId node) {
    auto realm = page.runtime->dom_shim.canvas_realm.borrow();
    const js::CanvasRealmState* state = js::canvas_state(*realm);
    const auto entry = state->entries.find(std::to_string(node));
    return entry == state->entries.end() ? js::CanvasEntry{} : entry->second;
  }
  static std::uint64_t canvas_key(LivePageRuntime& page, web::NodeId node) {
    return canvas_image_key(entry_of(page, node).canvas_id);
  }

  static inline std::unique_ptr<zog::draw::HeadlessRenderer> headless_;
  std::unique_ptr<zog::draw::Renderer> renderer_;
};

TEST_F(CanvasFrameStep, QueuedRectanglesAreReplayedAndAFrameWithoutCommandsSubmitsNothing) {
  LivePageRuntime page{"<body><canvas id=c width=4 height=2></canvas><canvas id=o width=2 height=2></canvas>"};
  ASSERT_TRUE(page.runtime);
  ASSERT_EQ(page.js("var x = document.getElementById('c').getContext('2d'); x.fillStyle = 'red'; "
                    "x.fillRect(0, 0, 2, 2); x.fillStyle = 'blue'; x.fillRect(2, 0, 2, 2); "
                    "document.getElementById('o').getContext('2d', {alpha: false}); 0"),
            "0");
  const web::NodeId c = page.by_id("c");
  const web::NodeId o = page.by_id("o");
  const PageCanvasImages shown = frame(page, {c, o});
  ASSERT_EQ(shown.canvases.size(), 2u);
  const std::uint64_t key = shown.canvases.at(c);
  EXPECT_EQ(key, canvas_key(page, c));
  EXPECT_NE(key & (std::uint64_t{1} << 62), 0u);

  const LinearImage picture = image_of(key);
  ASSERT_EQ(picture.width, 4u);
  EXPECT_EQ(picture.srgb(0, 0), (Pixel{255, 0, 0, 255}));
  EXPECT_EQ(picture.srgb(3, 1), (Pixel{0, 0, 255, 255}));
  // An opaque canvas nobody drew on is opaque black.
  EXPECT_EQ(image_of(shown.canvases.at(o)).srgb(1, 1), (Pixel{0, 0, 0, 255}));
  EXPECT_EQ(page.runtime->canvas_gpu.submissions, 2u);
  EXPECT_EQ(page.runtime->canvas_gpu.replayed_ops, 2u);
  EXPECT_EQ(page.runtime->canvas_gpu.uploads, 0u) << "rectangles are replayed, not uploaded";

  // Nothing drawn since: the image stays registered and nothing is submitted.
  EXPECT_EQ(frame(page, {c, o}).canvases.size(), 2u);
  EXPECT_EQ(page.runtime->canvas_gpu.submissions, 2u);
  // A draw is replayed with the next frame onto what the texture holds, in the texture the canvas already has.
  const WGPUTexture before = renderer_->pass_manager().external_texture(key);
  ASSERT_EQ(page.js("x.clearRect(0, 0, 1, 1); 0"), "0");
  (void)frame(page, {c, o});
  EXPECT_EQ(page.runtime->canvas_gpu.submissions, 3u);
  EXPECT_EQ(renderer_->pass_manager().external_texture(key), before);
  EXPECT_EQ(image_of(key).srgb(0, 0), (Pixel{0, 0, 0, 0}));
  EXPECT_EQ(image_of(key).srgb(1, 1), (Pixel{255, 0, 0, 255}));
  EXPECT_EQ(image_of(key).srgb(2, 0), (Pixel{0, 0, 255, 255}));

  // A new size comes from the element's attribute at the frame, as a new blank texture; the canvas that left the
  // stream lost its image in that frame.
  page.documents.document.borrow_mut()->set_attribute(c, "width", " 6px");
  const PageCanvasImages resized = frame(page, {c});
  ASSERT_TRUE(resized.canvases.contains(c));
  const LinearImage blank = image_of(resized.canvases.at(c));
  EXPECT_EQ(blank.width, 6u);
  EXPECT_EQ(blank.srgb(0, 0), (Pixel{0, 0, 0, 0}));
  EXPECT_EQ(renderer_->pass_manager().external_texture(shown.canvases.at(o)), nullptr);

  // The attribute's integer as HTML reads it: a negative one is the default, minus zero is zero (no image).
  for (const auto& [text, width] : {std::pair{"12", 12u}, {"-5", 300u}, {"+7", 7u}, {"-0", 0u}}) {
    page.documents.document.borrow_mut()->set_attribute(c, "width", text);
    const bool drawn = frame(page, {c}).canvases.contains(c);
    EXPECT_EQ(entry_of(page, c).width, width) << text;
    EXPECT_EQ(drawn, width != 0) << text;
  }
}

TEST_F(CanvasFrameStep, CanvasesThatCannotBeShownLoseTheirImages) {
  const std::uint32_t too_wide = zog::draw::device_max_texture_dimension(renderer_->device()) + 1;
  LivePageRuntime page{"<body><canvas id=c width=2 height=2></canvas><canvas id=w width=" + std::to_string(too_wide) +
                       " height=1></canvas><canvas id=n></canvas></body>"};
  ASSERT_TRUE(page.runtime);
  ASSERT_EQ(page.js("for (const id of ['c', 'w']) document.getElementById(id).getContext('2d').fillRect(0, 0, 1, 1); "
                    "0"),
            "0");
  const web::NodeId c = page.by_id("c");
  const web::NodeId w = page.by_id("w");
  const web::NodeId n = page.by_id("n");
  {
    base::testing::LogCapture log("morva_scene::canvas_executor");
    const PageCanvasImages shown = frame(page, {c, w, n});
    EXPECT_TRUE(shown.canvases.contains(c));
    EXPECT_FALSE(shown.canvases.contains(w)) << "wider than the device's largest texture";
    EXPECT_FALSE(shown.canvases.contains(n)) << "a canvas without a 2D context";
    EXPECT_NE(log.text().find("Canvas 2D allocation rejected"), std::string::npos) << log.text();
    EXPECT_NE(log.text().find("Canvas 2D bitmap dimensions exceed native limits"), std::string::npos);
  }
  ASSERT_NE(renderer_->pass_manager().external_texture(canvas_key(page, c)), nullptr);

  // A hidden page shows no canvas and its old image goes in the same frame.
  page.runtime->page_visible = false;
  EXPECT_TRUE(frame(page, {c}).canvases.empty());
  EXPECT_EQ(renderer_->pass_manager().external_texture(canvas_key(page, c)), nullptr);
  page.runtime->page_visible = true;
  ASSERT_EQ(frame(page, {c}).canvases.size(), 1u);

  // A surface reset by the page leaves its old image to the sweep; a new one is shown.
  const std::size_t images = renderer_->canvas_image_count();
  ASSERT_EQ(page.js("document.getElementById('c').getContext('2d').reset(); 0"), "0");
  (void)frame(page, {c});
  EXPECT_EQ(renderer_->canvas_image_count(), images);
  // Page hide drops the page's textures.
  page.runtime->dispatch_pagehide();
  EXPECT_TRUE(page.runtime->canvas_gpu.targets.empty());
}

// A page with WebGPU (an https page may have it) on the renderer's own device, as the window gives it one.
class WebGpuCanvasFrameStep : public CanvasFrameStep {
 protected:
  void SetUp() override {
    CanvasFrameStep::SetUp();
    if (IsSkipped()) return;
    wgpuInstanceAddRef(context().instance());
    wgpuDeviceAddRef(device());
    gpu::install_gpu_device_service(webgpu::make_page_gpu_service(
        gpu::adopt_native<gpu::NativeInstance>(context().instance()), context().adapter(),
        gpu::adopt_native<gpu::NativeDevice>(device()), gpu::make_device_lost_state(),
        std::make_shared<gpu::CompletionSignal>()));
  }
  void TearDown() override { gpu::reset_gpu_device_service(); }

  // Turns the page until its script's `result` is no longer "pending".
  static std::string settled(LivePageRuntime& page) {
    for (int turn = 0; turn < 400 && page.js("String(globalThis.result)") == "pending"; ++turn) {
      (void)page.runtime->tick();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return page.js("String(globalThis.result)");
  }
};

// The page clears its WebGPU canvas to green; the painter's step shows the composed picture under the canvas's
// key and asks the canvas realm for a repaint when the shown frame changes.
TEST_F(WebGpuCanvasFrameStep, AClearedCanvasIsShownUnderItsKey) {
  LivePageRuntime page{"<body><canvas id=c width=64 height=64></canvas>"};
  ASSERT_TRUE(page.runtime);
  const web::NodeId c = page.by_id("c");
  std::vector<std::string> repaints;
  js::attach_canvas_change_hook(*page.runtime->dom_shim.canvas_realm.borrow_mut(),
                                [&repaints](std::string_view node) { repaints.emplace_back(node); });
  ASSERT_EQ(page.js("globalThis.result = 'pending';" +
                    testing::clear_webgpu_canvas_green(
                        "c", ".then(() => { globalThis.result = 'drawn'; }, (e) => { globalThis.result = String(e); })") +
                    "0"),
            "0");
  ASSERT_EQ(settled(page), "drawn");
  // The task that drew ended: its picture was composed, and the frame settles in the painter's step.
  repaints.clear();
  const PageCanvasImages shown = frame(page, {c});
  ASSERT_TRUE(shown.canvases.contains(c));
  EXPECT_EQ(shown.canvases.at(c), canvas_key(page, c));
  const LinearImage image = image_of(shown.canvases.at(c));
  ASSERT_EQ(image.width, 64u);
  EXPECT_EQ(image.srgb(32, 32), (Pixel{0, 255, 0, 255}));
  EXPECT_EQ(image.srgb(0, 63), (Pixel{0, 255, 0, 255}));
  EXPECT_EQ(repaints, std::vector<std::string>{std::to_string(c)});
  // A later frame shows the same picture without asking again.
  repaints.clear();
  EXPECT_TRUE(frame(page, {c}).canvases.contains(c));
  EXPECT_TRUE(repaints.empty());
  // Page hide takes the page's GPU objects: the canvas's picture goes with them.
  page.runtime->dispatch_pagehide();
  EXPECT_FALSE(frame(page, {c}).canvases.contains(c));
  EXPECT_EQ(image_of(canvas_key(page, c)).width, 0u);
}

// With GPU access the page's 2D canvases are charged to its WebGPU budget account while their textures live.
TEST_F(WebGpuCanvasFrameStep, TwoDimensionalCanvasWorkIsChargedToThePagesAccount) {
  LivePageRuntime page{"<body><canvas id=c width=4 height=4></canvas>"};
  ASSERT_TRUE(page.runtime);
  ASSERT_EQ(page.js("globalThis.result = 'pending'; navigator.gpu.requestAdapter().then("
                    "(a) => { globalThis.result = a ? 'adapter' : 'none'; }); 0"),
            "0");
  ASSERT_EQ(settled(page), "adapter");
  ASSERT_EQ(page.js("var x = document.getElementById('c').getContext('2d'); x.fillRect(0, 0, 4, 4); 0"), "0");
  const web::NodeId c = page.by_id("c");
  const auto in_use = [&] {
    const auto host = page.runtime->engine.webgpu.borrow();
    const gpu::BudgetAccount& account = host->logical_device->account();
    return *account.governance->owner_in_use(account.owner);
  };
  const gpu::GpuBudgetCounters before = in_use();
  ASSERT_TRUE(frame(page, {c}).canvases.contains(c));
  const gpu::GpuBudgetCounters after = in_use();
  // The programs and the target (its bitmap texture alone, on the 8-bit surface) stay charged.
  EXPECT_EQ(after[gpu::BudgetCounter::Pipelines] - before[gpu::BudgetCounter::Pipelines], 4u);
  EXPECT_EQ(after[gpu::BudgetCounter::Textures] - before[gpu::BudgetCounter::Textures], 1u);
  EXPECT_GE(after[gpu::BudgetCounter::GpuMemory] - before[gpu::BudgetCounter::GpuMemory], 4u * 4 * 4);
  // The submission's share goes once the GPU has done the frame's work, and with it the target's memory, which
  // that work may still read after the target is dropped.
  page.runtime->canvas_gpu.targets.clear();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (in_use()[gpu::BudgetCounter::Submissions] != 0 && std::chrono::steady_clock::now() < deadline) {
    wgpuInstanceProcessEvents(context().instance());
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_EQ(in_use()[gpu::BudgetCounter::Submissions], before[gpu::BudgetCounter::Submissions]);
  EXPECT_EQ(in_use()[gpu::BudgetCounter::Textures], before[gpu::BudgetCounter::Textures]);
  EXPECT_EQ(in_use()[gpu::BudgetCounter::GpuMemory], before[gpu::BudgetCounter::GpuMemory]);
}

TEST_F(CanvasFrameStep, ARefusedSubmissionKeepsTheQueueForTheNextFrame) {
  LivePageRuntime page{"<body><canvas id=c width=4 height=4></canvas>"};
  ASSERT_TRUE(page.runtime);
  ASSERT_EQ(page.js("var x = document.getElementById('c').getContext('2d'); x.fillStyle = 'lime'; "
                    "x.fillRect(0, 0, 4, 4); 0"),
            "0");
  const web::NodeId c = page.by_id("c");
  std::vector<CanvasGpuWork> asked;
  page.runtime->canvas_gpu.admit = [&asked](const CanvasGpuWork& work) -> std::expected<CanvasGpuLease, std::string> {
    asked.push_back(work);
    if (work.submissions > 0) return std::unexpected("over the page's GPU budget");
    return CanvasGpuLease();
  };
  {
    base::testing::LogCapture log("morva_scene::canvas_executor");
    EXPECT_TRUE(frame(page, {c}).canvases.empty());
    EXPECT_NE(log.text().find("Canvas 2D submission admission denied error=over the page's GPU budget"),
              std::string::npos)
        << log.text();
  }
  // The programs, the target and the submission were asked for, with the rectangle counted.
  ASSERT_EQ(asked.size(), 3u);
  EXPECT_EQ(asked[0].pipelines, 4u);
  EXPECT_EQ(asked[1].gpu_memory, 4u * 4 * 4) << "the bitmap texture alone: an 8-bit surface needs no linear one";
  EXPECT_EQ(asked[2].commands, 1u);
  EXPECT_EQ(asked[2].shader_work, 4u * 4 * 2);

  page.runtime->canvas_gpu.admit = nullptr;
  const PageCanvasImages shown = frame(page, {c});
  ASSERT_TRUE(shown.canvases.contains(c));
  EXPECT_EQ(image_of(shown.canvases.at(c)).srgb(2, 2), (Pixel{0, 255, 0, 255}));
}

TEST_F(CanvasFrameStep, ABitmapIsUploadedByItsChangedRowsAndMadeLinear) {
  LivePageRuntime page{"<body><canvas id=c width=8 height=40></canvas>"};
  ASSERT_TRUE(page.runtime);
  // A premultiplied half-transparent red of byte 64 under alpha 128, written straight into the bitmap.
  ASSERT_EQ(page.js("var x = document.getElementById('c').getContext('2d'); "
                    "x.putImageData(new ImageData(new Uint8ClampedArray(8 * 40 * 4).fill(0), 8, 40), 0, 0); 0"),
            "0");
  const web::NodeId c = page.by_id("c");
  const std::uint64_t canvas_id = entry_of(page, c).canvas_id;
  {
    auto realm = page.runtime->dom_shim.canvas_realm.borrow_mut();
    js::CanvasSurface& surface = js::canvas_state(*realm)->surfaces.at(canvas_id);
    ASSERT_TRUE(surface.bitmap_backed && surface.bitmap);
    std::vector<std::uint8_t>& pixels = surface.bitmap->pixels;
    for (std::size_t i = 0; i < pixels.size(); i += 4) std::memcpy(&pixels[i], "\x40\x00\x00\x80", 4);
    js::mark_bitmap_changed(surface);
  }
  Canvas2dGpuState& gpu = page.runtime->canvas_gpu;
  const PageCanvasImages shown = frame(page, {c});
  ASSERT_TRUE(shown.canvases.contains(c));
  EXPECT_EQ(gpu.uploaded_rows, 40u) << "a new target is written whole";
  const auto linear = image_of(shown.canvases.at(c)).at(3, 20);
  EXPECT_NEAR(linear[0], 0.1074f, 0.001f);
  EXPECT_NEAR(linear[1], 0.0f, 0.001f);
  EXPECT_NEAR(linear[3], 0.502f, 0.001f);

  // A changed 10-row band writes 10 rows; the rows outside it keep what they showed.
  ASSERT_EQ(page.js("var d = new ImageData(4, 10); d.data.fill(255); x.putImageData(d, 2, 7); 0"), "0");
  (void)frame(page, {c});
  EXPECT_EQ(gpu.uploaded_rows, 50u);
  const LinearImage after = image_of(shown.canvases.at(c));
  EXPECT_EQ(after.srgb(3, 7), (Pixel{255, 255, 255, 255}));
  EXPECT_EQ(after.srgb(3, 16), (Pixel{255, 255, 255, 255}));
  EXPECT_NEAR(after.at(3, 17)[3], 0.502f, 0.001f);
  EXPECT_NEAR(after.at(3, 6)[3], 0.502f, 0.001f);
  EXPECT_NEAR(after.at(7, 39)[0], 0.1074f, 0.001f);
  // A rectangle on a bitmap-backed canvas changes the rows it reaches, with a pixel either side.
  ASSERT_EQ(page.js("x.fillRect(0, 30, 2, 3); 0"), "0");
  (void)frame(page, {c});
  EXPECT_EQ(gpu.uploaded_rows, 55u);
  // So does an image drawn source-over (rows 9 to 14 for one drawn over rows 10 to 13); under another composite
  // it may change every row.
  ASSERT_EQ(page.js("var p = document.createElement('canvas'); p.width = p.height = 2; p.getContext('2d')"
                    ".fillRect(0, 0, 2, 2); x.drawImage(p, 0, 10, 4, 4); 0"),
            "0");
  (void)frame(page, {c});
  EXPECT_EQ(gpu.uploaded_rows, 61u);
  ASSERT_EQ(page.js("x.globalCompositeOperation = 'destination-in'; x.drawImage(p, 0, 0, 8, 40);"
                    " x.globalCompositeOperation = 'source-over'; 0"),
            "0");
  (void)frame(page, {c});
  EXPECT_EQ(gpu.uploaded_rows, 101u);
  // No change, no upload and no submission.
  const std::uint64_t submissions = gpu.submissions;
  (void)frame(page, {c});
  EXPECT_EQ(gpu.uploaded_rows, 101u);
  EXPECT_EQ(gpu.submissions, submissions);
  EXPECT_TRUE(renderer_->blends_encoded_values()) << "an 8-bit surface blends encoded values";
  EXPECT_EQ(wgpuTextureGetFormat(renderer_->pass_manager().external_texture(shown.canvases.at(c))),
            WGPUTextureFormat_RGBA8Unorm)
      << "the bitmap is shown as it stands";
  EXPECT_EQ(gpu.targets.at(canvas_id).linear.get(), nullptr) << "no linear texture is made for a picture never shown so";

  // A renderer of an sRGB surface blends linear values: the canvas is shown from its linear texture, which the
  // frames above left behind the bitmap, so it is converted whole although no row changed since.
  renderer_ = std::make_unique<zog::draw::Renderer>(device(), context().queue(), WGPUTextureFormat_RGBA8UnormSrgb);
  (void)frame(page, {c});
  ASSERT_FALSE(renderer_->blends_encoded_values());
  EXPECT_EQ(wgpuTextureGetFormat(renderer_->pass_manager().external_texture(shown.canvases.at(c))),
            WGPUTextureFormat_RGBA16Float);
  EXPECT_EQ(renderer_->pass_manager().external_texture(shown.canvases.at(c)), gpu.targets.at(canvas_id).linear.get());
  EXPECT_EQ(gpu.uploaded_rows, 101u);
  EXPECT_EQ(gpu.submissions, submissions + 1);
  const LinearImage converted = image_of(shown.canvases.at(c));
  ASSERT_EQ(converted.width, 8u);
  EXPECT_EQ(converted.srgb(3, 7), (Pixel{255, 255, 255, 255}));
  EXPECT_NEAR(converted.at(3, 20)[0], 0.1074f, 0.001f);
  EXPECT_NEAR(converted.at(1, 31)[3], 1.0f, 0.001f);
  // Up to date now: a further frame submits nothing.
  (void)frame(page, {c});
  EXPECT_EQ(gpu.submissions, submissions + 1);
}

TEST_F(CanvasFrameStep, TheFirstCanvasImageSwitchesTheOffscreenTargetsOnce) {
  LivePageRuntime page{"<body><canvas id=c width=2 height=2></canvas><p id=p>text</p>"};
  ASSERT_TRUE(page.runtime);
  const web::NodeId c = page.by_id("c");
  (void)frame(page, {page.by_id("p")});
  EXPECT_FALSE(renderer_->offscreen_format_active()) << "a page without canvases keeps 8-bit targets";
  ASSERT_EQ(page.js("document.getElementById('c').getContext('2d').fillRect(0, 0, 1, 1); 0"), "0");
  ASSERT_EQ(frame(page, {c}).canvases.size(), 1u);
  EXPECT_TRUE(renderer_->offscreen_format_active());
  EXPECT_EQ(renderer_->pass_manager().offscreen_format(), WGPUTextureFormat_RGBA16Float);
  // The image registered before the switch is in the rebuilt pass manager; later frames do not rebuild it.
  const zog::draw::PassManager* passes = &renderer_->pass_manager();
  EXPECT_NE(passes->external_texture(canvas_key(page, c)), nullptr);
  ASSERT_EQ(page.js("document.getElementById('c').getContext('2d').fillRect(1, 1, 1, 1); 0"), "0");
  (void)frame(page, {c});
  EXPECT_EQ(&renderer_->pass_manager(), passes);
  // Groups drawn in high dynamic range see the canvas too, and lose it with it.
  EXPECT_NE(renderer_->hdr_group_passes().external_texture(canvas_key(page, c)), nullptr);
  (void)frame(page, {});
  EXPECT_EQ(renderer_->hdr_group_passes().external_texture(canvas_key(page, c)), nullptr);
}

// ---- The replay itself, on a target of its own.

constexpr std::uint32_t kSide = 24;

CanvasRectDraw fill(double x, double y, double w, double h, std::array<double, 4> color = {0, 0, 0, 1},
                    std::array<double, 6> transform = {1, 0, 0, 1, 0, 0}) {
  return CanvasRectDraw{.x = x, .y = y, .w = w, .h = h, .transform = transform, .color = color};
}
CanvasRectDraw stroke(double x, double y, double w, double h, double line_width, std::array<double, 4> color) {
  CanvasRectDraw draw = fill(x, y, w, h, color);
  draw.line_width = line_width;
  return draw;
}
CanvasRectDraw clear(double x, double y, double w, double h, std::array<double, 6> transform = {1, 0, 0, 1, 0, 0}) {
  CanvasRectDraw draw = fill(x, y, w, h, {0, 0, 0, 0}, transform);
  draw.clip = true;
  return draw;
}

std::array<double, 6> rotation(double degrees, double cx, double cy) {
  const double r = degrees * M_PI / 180;
  const double cs = std::cos(r), sn = std::sin(r);
  return {cs, sn, -sn, cs, cx - cs * cx + sn * cy, cy - sn * cx - cs * cy};
}

class CanvasReplay : public CanvasFrameStep {
 protected:
  void SetUp() override {
    CanvasFrameStep::SetUp();
    if (IsSkipped()) return;
    programs_ = make_canvas2d_programs(device());
  }

  CanvasGpuTarget target(bool alpha) const {
    CanvasGpuTarget made;
    made.bitmap = zog::draw::create_persistent_bitmap_texture(device(), WGPUTextureFormat_RGBA8Unorm, kSide, kSide);
    made.width = made.height = kSide;
    made.alpha = alpha;
    return made;
  }

  // The bitmap after replaying `draws` on a cleared target.
  std::vector<std::uint8_t> replay(std::span<const CanvasRectDraw> draws, bool alpha = true) const {
    const CanvasGpuTarget made = target(alpha);
    const std::vector<CanvasRectOp> ops = zog::draw::canvas_rect_ops(draws);
    const zog::draw::GpuCommandEncoder encoder(wgpuDeviceCreateCommandEncoder(device(), nullptr));
    encode_rect_replay(device(), context().queue(), encoder.get(), programs_, made, ops, true);
    const zog::draw::GpuCommandBuffer commands(wgpuCommandEncoderFinish(encoder.get(), nullptr));
    const WGPUCommandBuffer handle = commands.get();
    wgpuQueueSubmit(context().queue(), 1, &handle);
    return texture_bytes(context(), made.bitmap.get(), 4);
  }

  // The same ops through the reference: the program's fragment stage under a triangle covering the whole target,
  // one draw per op.
  std::vector<std::uint8_t> reference(std::span<const CanvasRectDraw> draws, bool alpha = true) const {
    const std::string source =
        std::string(zog::draw::shader_program_text(zog::draw::ShaderProgram::Canvas2dRectangles)) + R"(
@vertex
fn reference_vertex(@builtin(vertex_index) v: u32, @builtin(instance_index) i: u32) -> Varyings {
  var corners = array<vec2<f32>, 3>(vec2<f32>(-1.0, -1.0), vec2<f32>(3.0, -1.0), vec2<f32>(-1.0, 3.0));
  var out: Varyings;
  out.position = vec4<f32>(corners[v], 0.0, 1.0);
  out.op = i;
  return out;
}
)";
    const zog::draw::GpuShaderModule module = zog::draw::create_shader(device(), "reference", source);
    const auto component = [](WGPUBlendFactor s, WGPUBlendFactor d) {
      return WGPUBlendComponent{WGPUBlendOperation_Add, s, d};
    };
    const WGPUBlendState over{component(WGPUBlendFactor_One, WGPUBlendFactor_OneMinusSrcAlpha),
                              component(WGPUBlendFactor_One, WGPUBlendFactor_OneMinusSrcAlpha)};
    const WGPUBlendState erase{
        component(WGPUBlendFactor_Zero, WGPUBlendFactor_OneMinusSrcAlpha),
        component(alpha ? WGPUBlendFactor_Zero : WGPUBlendFactor_One, WGPUBlendFactor_OneMinusSrcAlpha)};
    std::array<zog::draw::GpuRenderPipeline, 2> pipelines;
    for (int i = 0; i < 2; ++i) {
      WGPUColorTargetState color_target{};
      color_target.format = WGPUTextureFormat_RGBA8Unorm;
      color_target.blend = i == 0 ? &over : &erase;
      color_target.writeMask = WGPUColorWriteMask_All;
      WGPUFragmentState fragment{};
      fragment.module = module.get();
      fragment.entryPoint = zog::draw::wgpu_string("fragment");
      fragment.targetCount = 1;
      fragment.targets = &color_target;
      WGPURenderPipelineDescriptor descriptor{};
      descriptor.vertex.module = module.get();
      descriptor.vertex.entryPoint = zog::draw::wgpu_string("reference_vertex");
      descriptor.primitive.topology = WGPUPrimitiveTopology_TriangleList;
      descriptor.multisample.count = 1;
      descriptor.multisample.mask = 0xFFFFFFFFu;
      descriptor.fragment = &fragment;
      pipelines[i] = zog::draw::GpuRenderPipeline(wgpuDeviceCreateRenderPipeline(device(), &descriptor));
    }
    const std::vector<CanvasRectOp> ops = zog::draw::canvas_rect_ops(draws);
    std::vector<std::uint8_t> bytes(std::max<std::size_t>(ops.size(), 1) * 80, 0);
    for (std::size_t i = 0; i < ops.size(); ++i) {
      std::memcpy(&bytes[i * 80], ops[i].rect.data(), 16);
      std::memcpy(&bytes[i * 80 + 16], ops[i].inverse_x.data(), 16);
      std::memcpy(&bytes[i * 80 + 32], ops[i].inverse_y.data(), 16);
      std::memcpy(&bytes[i * 80 + 48], ops[i].color.data(), 16);
      std::memcpy(&bytes[i * 80 + 64], ops[i].options.data(), 16);
    }
    auto buffer = zog::draw::create_buffer_with_contents(device(), context().queue(), "reference ops", bytes,
                                                         WGPUBufferUsage_Storage);
    EXPECT_TRUE(buffer);
    std::array<zog::draw::GpuBindGroup, 2> groups;
    for (int i = 0; i < 2; ++i) {
      const zog::draw::GpuBindGroupLayout layout(wgpuRenderPipelineGetBindGroupLayout(pipelines[i].get(), 0));
      groups[i] = zog::draw::uniform_group(device(), "reference ops", layout.get(), buffer->get());
    }
    const CanvasGpuTarget made = target(alpha);
    const zog::draw::GpuTextureView view = zog::draw::default_view(made.bitmap.get());
    const zog::draw::GpuCommandEncoder encoder(wgpuDeviceCreateCommandEncoder(device(), nullptr));
    WGPURenderPassColorAttachment color{};
    color.view = view.get();
    color.depthSlice = WGPU_DEPTH_SLICE_UNDEFINED;
    color.loadOp = WGPULoadOp_Clear;
    color.storeOp = WGPUStoreOp_Store;
    color.clearValue = {0, 0, 0, alpha ? 0.0 : 1.0};
    WGPURenderPassDescriptor pass_descriptor{};
    pass_descriptor.colorAttachmentCount = 1;
    pass_descriptor.colorAttachments = &color;
    {
      const zog::draw::GpuRenderPass pass(wgpuCommandEncoderBeginRenderPass(encoder.get(), &pass_descriptor));
      for (std::size_t i = 0; i < ops.size(); ++i) {
        const int kind = ops[i].clip ? 1 : 0;
        wgpuRenderPassEncoderSetPipeline(pass.get(), pipelines[kind].get());
        wgpuRenderPassEncoderSetBindGroup(pass.get(), 0, groups[kind].get(), 0, nullptr);
        wgpuRenderPassEncoderDraw(pass.get(), 3, 1, 0, static_cast<std::uint32_t>(i));
      }
      wgpuRenderPassEncoderEnd(pass.get());
    }
    const zog::draw::GpuCommandBuffer commands(wgpuCommandEncoderFinish(encoder.get(), nullptr));
    const WGPUCommandBuffer handle = commands.get();
    wgpuQueueSubmit(context().queue(), 1, &handle);
    return texture_bytes(context(), made.bitmap.get(), 4);
  }

  static int alpha_at(const std::vector<std::uint8_t>& rgba, std::uint32_t x, std::uint32_t y) {
    return rgba[(std::size_t{y} * kSide + x) * 4 + 3];
  }

  Canvas2dPrograms programs_;
};

TEST_F(CanvasReplay, CoverageIsExactPerPixel) {
  // A rectangle covering half a pixel on each axis at its corner: coverage 0.5 there, not 0.25.
  const std::vector<CanvasRectDraw> half{fill(0.5, 0.5, 10, 10)};
  const std::vector<std::uint8_t> halved = replay(half);
  EXPECT_TRUE(alpha_at(halved, 0, 0) == 127 || alpha_at(halved, 0, 0) == 128) << alpha_at(halved, 0, 0);
  EXPECT_EQ(alpha_at(halved, 1, 1), 255);
  EXPECT_EQ(alpha_at(halved, 11, 11), 0);
  // A negative width fills the same pixels from the other edge.
  EXPECT_EQ(replay(std::vector{fill(10.5, 0.5, -10, 10)}), halved);
  // A degenerate transform draws nothing.
  EXPECT_EQ(replay(std::vector{fill(0, 0, 10, 10, {0, 0, 0, 1}, {1, 2, 2, 4, 0, 0})}),
            replay(std::vector<CanvasRectDraw>{}));
  // strokeRect of a zero-height rectangle: a line of the stroke's width along its width only.
  const std::vector<std::uint8_t> line = replay(std::vector{stroke(2, 5, 10, 0, 2, {0, 0, 0, 1})});
  EXPECT_EQ(alpha_at(line, 5, 4), 255);
  EXPECT_EQ(alpha_at(line, 5, 5), 255);
  EXPECT_EQ(alpha_at(line, 5, 3), 0);
  EXPECT_EQ(alpha_at(line, 5, 6), 0);
  EXPECT_EQ(alpha_at(line, 1, 5), 0);
  EXPECT_EQ(alpha_at(line, 12, 5), 0);
}

// The exact area of the pixel square at (px, py) inside the square [0, side]² turned by the transform.
double exact_area(std::array<double, 6> m, double side, int px, int py) {
  std::vector<std::array<double, 2>> poly{
      {double(px), double(py)}, {px + 1.0, double(py)}, {px + 1.0, py + 1.0}, {double(px), py + 1.0}};
  const std::array<std::array<double, 2>, 4> corners{
      {{m[4], m[5]},
       {m[0] * side + m[4], m[1] * side + m[5]},
       {m[0] * side + m[2] * side + m[4], m[1] * side + m[3] * side + m[5]},
       {m[2] * side + m[4], m[3] * side + m[5]}}};
  for (int e = 0; e < 4; ++e) {
    const auto& a = corners[e];
    const auto& b = corners[(e + 1) % 4];
    const auto side_of = [&](const std::array<double, 2>& p) {
      return (b[0] - a[0]) * (p[1] - a[1]) - (b[1] - a[1]) * (p[0] - a[0]);
    };
    std::vector<std::array<double, 2>> out;
    for (std::size_t i = 0; i < poly.size(); ++i) {
      const auto& p = poly[(i + poly.size() - 1) % poly.size()];
      const auto& q = poly[i];
      const double sp = side_of(p), sq = side_of(q);
      if ((sp >= 0) != (sq >= 0)) {
        const double t = sp / (sp - sq);
        out.push_back({p[0] + (q[0] - p[0]) * t, p[1] + (q[1] - p[1]) * t});
      }
      if (sq >= 0) out.push_back(q);
    }
    poly = std::move(out);
  }
  double twice = 0;
  for (std::size_t i = 0; i < poly.size(); ++i) {
    const auto& p = poly[i];
    const auto& q = poly[(i + 1) % poly.size()];
    twice += p[0] * q[1] - q[0] * p[1];
  }
  return std::abs(twice) / 2;
}

TEST_F(CanvasReplay, ARotatedSquaresEdgePixelsGetTheirExactArea) {
  const std::array<double, 6> turned = rotation(30, 12, 12);
  const std::vector<std::uint8_t> bytes = replay(std::vector{fill(5, 5, 14, 14, {0, 0, 0, 1}, turned)});
  const std::array<double, 6> placed{turned[0],
                                     turned[1],
                                     turned[2],
                                     turned[3],
                                     turned[0] * 5 + turned[2] * 5 + turned[4],
                                     turned[1] * 5 + turned[3] * 5 + turned[5]};
  int edges = 0;
  for (int y = 0; y < static_cast<int>(kSide); ++y) {
    for (int x = 0; x < static_cast<int>(kSide); ++x) {
      const double area = exact_area(placed, 14, x, y);
      if (area > 0.02 && area < 0.98) ++edges;
      EXPECT_NEAR(alpha_at(bytes, x, y) / 255.0, area, 1.0 / 255 + 1e-9) << x << "," << y;
    }
  }
  EXPECT_GT(edges, 20) << "the square's edges cross pixels";
}

TEST_F(CanvasReplay, ClearsArePixelExact) {
  // On an opaque canvas the covered pixels turn opaque black; pixels whose centre is outside keep their colour.
  const std::vector<CanvasRectDraw> draws{fill(0, 0, kSide, kSide, {1, 0, 0, 1}), clear(2.5, 2.5, 3, 3)};
  const std::vector<std::uint8_t> opaque = replay(draws, false);
  EXPECT_EQ(pixel(opaque, kSide, 2, 2), (Pixel{0, 0, 0, 255}));
  EXPECT_EQ(pixel(opaque, kSide, 4, 4), (Pixel{0, 0, 0, 255}));
  EXPECT_EQ(pixel(opaque, kSide, 5, 5), (Pixel{255, 0, 0, 255}));
  EXPECT_EQ(pixel(opaque, kSide, 1, 1), (Pixel{255, 0, 0, 255}));
  // With alpha they turn transparent.
  EXPECT_EQ(pixel(replay(draws, true), kSide, 3, 3), (Pixel{0, 0, 0, 0}));
}

TEST_F(CanvasReplay, BoundedBatchedDrawsEqualOneCoveringDrawPerOp) {
  const std::vector<CanvasRectDraw> draws{
      fill(-3, -3, 30, 30, {0.2, 0.4, 0.6, 1}),
      fill(1.25, 2.5, 7.3, 4.1, {1, 0, 0, 0.5}),
      fill(3, 1, 6, 9, {0, 1, 0, 0.7}),  // overlaps the one before: order matters
      fill(4, 4, 9, 5, {0, 0, 1, 0.3}, rotation(17, 8, 8)),
      stroke(6.5, 8.5, 10, 7, 3, {1, 1, 0, 0.8}),
      stroke(2, 20, 0, 3, 2.5, {0, 1, 1, 1}),
      clear(5, 5, 4, 4, rotation(40, 7, 7)),
      clear(15, 2, 3, 6),
      fill(14, 3, 6, 6, {1, 0, 1, 0.6}),
      fill(20, 18, 30, 30, {0.5, 0.5, 0.5, 0.9}, rotation(-25, 20, 18)),  // reaches past the target
      stroke(10, 10, 5, 5, 1, {0, 0, 0, 1}),
      fill(0, 0, 1e6, 1e-3, {1, 0, 0, 1}),
  };
  for (const bool alpha : {true, false}) {
    const std::vector<std::uint8_t> bounded = replay(draws, alpha);
    ASSERT_EQ(bounded.size(), std::size_t{kSide} * kSide * 4);
    EXPECT_EQ(bounded, reference(draws, alpha)) << "alpha " << alpha;
  }
}

// ---- Blob images.

std::vector<std::uint8_t> file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

js::RetainedImage blob_of(std::vector<std::uint8_t> pixels, std::uint32_t width, std::uint32_t height,
                          bool premultiplied = true, std::string color_space = "srgb") {
  return js::RetainedImage{std::make_shared<const std::vector<std::uint8_t>>(std::move(pixels)), width, height,
                           std::move(color_space), premultiplied};
}

TEST(BlobImagePngs, PremultipliedPixelsAreWrittenStraightAndOtherBlobsAreRefused) {
  base::testing::TempDir dir;
  const auto written = write_blob_png(dir.path(), blob_of({64, 64, 64, 128, 200, 10, 0, 100, 9, 9, 9, 0}, 3, 1));
  ASSERT_TRUE(written);
  EXPECT_TRUE(written->filename().string().starts_with("morva-image-"));
  EXPECT_EQ(written->filename().string().size(), std::string("morva-image-abcdef.png").size());
  const testing::PngImage png = testing::read_png(written->string());
  ASSERT_EQ(png.width, 3u);
  EXPECT_EQ(std::vector<int>(png.rgba.begin(), png.rgba.end()),
            (std::vector<int>{128, 128, 128, 128, 255, 26, 0, 100, 0, 0, 0, 0}));
  struct stat info {};
  ASSERT_EQ(::stat(written->c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  EXPECT_FALSE(write_blob_png(dir.path(), blob_of({1, 2, 3, 4}, 1, 1, true, "display-p3")));
  EXPECT_FALSE(write_blob_png(dir.path(), blob_of({1, 2, 3, 4, 5}, 1, 1))) << "bytes not width x height x 4";
  EXPECT_FALSE(write_blob_png(dir.path(), blob_of({1, 2, 3, 4}, 2, 1)));
}

TEST_F(CanvasFrameStep, ABlobShownInTwoFramesIsWrittenOncePrivatelyAndGoesWithThePage) {
  base::testing::TempDir dir;
  set_image_cache_folder(dir.path() / "cache");
  LivePageRuntime page{"<body><img id=i></body>"};
  ASSERT_TRUE(page.runtime);
  const web::NodeId img = page.by_id("i");
  const std::string url = "blob:https://app.test/1b2c";
  {
    auto assets = page.runtime->engine.assets.borrow_mut();
    const std::optional<std::uint64_t> token = assets->retain_image(
        js::DecodedImage{.pixels = {255, 0, 0, 255, 0, 0, 255, 255}, .width = 2, .height = 1, .color_space = "srgb"});
    ASSERT_TRUE(token);
    assets->element_images[std::to_string(img)] = js::ElementImageBinding{url, *token};
  }
  web::ReplacedImageItem item;
  item.source = url;
  std::vector<web::WebPaintCommand> commands;
  commands.push_back(web::WebPaintCommand{web::paint_command::ReplacedImage{std::make_shared<const web::ReplacedImageItem>(item)}, img, 0});
  // Another element showing another URL, and one whose binding is for another source, keep their sources.
  item.source = "blob:https://app.test/other";
  commands.push_back(web::WebPaintCommand{web::paint_command::ReplacedImage{std::make_shared<const web::ReplacedImageItem>(item)}, img, 0});

  zog::draw::Renderer& renderer = *renderer_;
  const PageCanvasImages first = execute_canvas2d_streams(*page.runtime, commands, renderer);
  ASSERT_EQ(first.blob_files.size(), 1u);
  const std::string path = first.blob_files.at(img);
  EXPECT_EQ(execute_canvas2d_streams(*page.runtime, commands, renderer).blob_files.at(img), path);
  EXPECT_EQ(page.runtime->canvas_gpu.blob_files.size(), 1u) << "written once";
  EXPECT_EQ(testing::read_png(path).rgba, (std::vector<std::uint8_t>{255, 0, 0, 255, 0, 0, 255, 255}));
  EXPECT_TRUE(vouched_image_path(path)) << "the painter draws it";
  struct stat info {};
  ASSERT_EQ(::stat(std::filesystem::path(path).parent_path().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  page.runtime->shutdown();
  EXPECT_FALSE(std::filesystem::exists(path)) << "gone after shutdown";
  EXPECT_TRUE(execute_canvas2d_streams(*page.runtime, commands, renderer).blob_files.empty());
}

// ---- Canvas web fonts.

TEST(CanvasWebFonts, TheRuntimeAdmitsPageFontsToCanvasTextAndRefusalsAreLogged) {
  LivePageRuntime page{"<body><canvas id=c></canvas></body>"};
  ASSERT_TRUE(page.runtime);
  const std::vector<std::uint8_t> dejavu = file_bytes(kDejaVu);
  ASSERT_FALSE(dejavu.empty());
  page.runtime->admit_canvas_web_font("W", dejavu, 400, FontStyle::Normal);
  EXPECT_EQ(page.js("var x = document.getElementById('c').getContext('2d'); x.font = '100px W'; "
                    "x.measureText('H').width"),
            "75.1953125");

  base::testing::LogCapture log("morva_scene::web_page_runtime::fonts");
  page.runtime->admit_canvas_web_font("Big", std::vector<std::uint8_t>(17 * 1024 * 1024, 0), 400, FontStyle::Normal);
  page.runtime->admit_canvas_web_font("Junk", {1, 2, 3}, 400, FontStyle::Italic);
  EXPECT_NE(log.text().find("Canvas web font admission failed family=Big error=QuotaExceededError"), std::string::npos)
      << log.text();
  EXPECT_NE(log.text().find("family=Junk error=SyntaxError"), std::string::npos) << log.text();
  EXPECT_EQ(page.js("x.font = '100px W'; x.measureText('H').width"), "75.1953125") << "text goes on";
}

}  // namespace
}  // namespace morva::scene
