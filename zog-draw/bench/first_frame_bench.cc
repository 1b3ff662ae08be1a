// The first frame of a fresh headless renderer, as the headless render tool draws each page: a page-like list of
// 300 boxes (a third of them translucent) and 2,000 glyphs of body text, drawn at 800 x 600 and read back. Every
// iteration makes a device of its own outside the timed region (the device and its pipelines are set-up); what is
// timed is what the first frame pays for: its targets and glyph atlas page allocated and cleared, the device
// compiling the programs it first runs, the passes and the read-back. Arg 0 draws through the offscreen target and
// the composite pass, arg 1 straight into the target. Counters: the atlas bytes the frame's glyphs need.
// Besides, the 2D pass manager made on a fresh device (its programs and pipelines: the largest part of a window's
// GPU set-up), the device made outside the timed region.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "platform/webgpu/testing/dawn_test_support.h"
#include "zog-draw/gpu/pass_manager.h"
#include "zog-draw/gpu/render_offscreen.h"
#include "zog-draw/gpu/text_prep.h"

namespace {

using namespace zog::draw;

constexpr std::uint32_t kWidth = 800;
constexpr std::uint32_t kHeight = 600;
constexpr int kBoxes = 300;
constexpr int kGlyphs = 2000;

DrawList page_boxes() {
  DrawList list;
  for (int i = 0; i < kBoxes; ++i) {
    const float alpha = i % 3 == 0 ? 0.5f : 1.0f;
    const PaintColor color{0.2f * alpha, 0.4f * alpha, 0.8f * alpha, alpha};
    const PaintRect rect{static_cast<float>(i % 20) * 40, static_cast<float>(i / 20) * 40, 36, 36};
    list.push_back(FillRect{i, rect, Transform2D{}, SolidBrush{color}});
  }
  return list;
}

// Lines of 8 x 12 glyphs of partial coverage, a hundred to a line, in 40 distinct shapes.
std::vector<GpuTextRun> body_text() {
  std::vector<std::shared_ptr<const GlyphMask>> shapes;
  for (std::uint8_t s = 0; s < 40; ++s) {
    auto mask = std::make_shared<GlyphMask>();
    mask->width = 8;
    mask->height = 12;
    for (std::uint32_t p = 0; p < 8 * 12; ++p) {
      const auto c = static_cast<std::uint8_t>((p * 7 + s * 13) % 256);
      mask->rgba.insert(mask->rgba.end(), {c, c, c, 0});
    }
    shapes.push_back(std::move(mask));
  }
  std::vector<GpuTextRun> runs(kGlyphs / 100);
  for (int i = 0; i < kGlyphs; ++i) {
    GpuTextRun& run = runs[static_cast<std::size_t>(i / 100)];
    run.z = static_cast<float>(kBoxes + 1);
    run.glyphs.push_back({shapes[static_cast<std::size_t>(i % 40)], static_cast<float>(i % 100) * 8,
                          static_cast<float>(i / 100) * 16, PaintColor{0, 0, 0, 1}});
  }
  return runs;
}

void BM_FirstFrameOfAFreshRenderer(benchmark::State& state) {
  platform::webgpu::testing::use_swiftshader_unless_configured();
  const DrawList boxes = page_boxes();
  const std::vector<GpuTextRun> text = body_text();
  FrameOptions options;
  options.clear = {1, 1, 1, 1};
  options.direct = state.range(0) == 1;
  for (auto _ : state) {
    state.PauseTiming();
    auto renderer = HeadlessRenderer::create();
    if (!renderer) {
      state.SkipWithError(renderer.error().one_line().c_str());
      return;
    }
    state.ResumeTiming();
    if (auto drawn = (*renderer)->draw(boxes, kWidth, kHeight, 1.0f, options, text); !drawn) {
      state.SkipWithError(drawn.error().one_line().c_str());
      return;
    }
    auto image = (*renderer)->read_back();
    if (!image) {
      state.SkipWithError(image.error().one_line().c_str());
      return;
    }
    benchmark::DoNotOptimize(image->pixels.data());
    state.PauseTiming();
    renderer->reset();  // the device goes outside the timed region too
    state.ResumeTiming();
  }
  std::vector<std::pair<std::uint32_t, std::uint32_t>> sizes(kGlyphs, {8, 12});
  const AtlasPacking packing = pack_glyph_atlas_narrowest(sizes);
  double atlas_bytes = 0;
  for (const std::uint32_t rows : packing.rows_used) {
    atlas_bytes += static_cast<double>(glyph_page_height(rows)) * packing.width * 4;
  }
  state.counters["atlas_bytes"] = atlas_bytes;
}
BENCHMARK(BM_FirstFrameOfAFreshRenderer)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(8);

void BM_PassManagerOfAFreshDevice(benchmark::State& state) {
  namespace wt = platform::webgpu::testing;
  wt::use_swiftshader_unless_configured();
  const wt::Instance instance = wt::create_instance();
  wt::AdapterRequest adapter = wt::request_adapter(instance.get());
  if (!adapter.adapter) {
    state.SkipWithError(adapter.message.c_str());
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    wt::DeviceRequest device = wt::request_device(instance.get(), adapter.adapter.get(), WGPUDeviceDescriptor{});
    if (!device.device) {
      state.SkipWithError(device.message.c_str());
      return;
    }
    state.ResumeTiming();
    auto manager = PassManager::create(device.device.get(), WGPUTextureFormat_BGRA8Unorm,
                                       choose_offscreen_format(WGPUTextureFormat_BGRA8Unorm), false,
                                       /*image_depth_tested=*/true);
    benchmark::DoNotOptimize(manager.get());
    state.PauseTiming();
    manager.reset();
    device.device.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_PassManagerOfAFreshDevice)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(8);

}  // namespace
