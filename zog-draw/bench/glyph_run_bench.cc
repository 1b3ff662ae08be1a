// Rasterising and drawing 10,000 distinct glyph runs: the runs go through the process-wide run cache (emptied
// before each pass, so every run is a miss) and `rasterize_run` with the system fonts; the glyphs are then packed
// into glyph atlas pages as the text pass packs them. A second benchmark draws the same runs on the device
// (SwiftShader) through the renderer, which reaches the same cache. Counters: glyphs, atlas pages, the bytes of
// those pages and the bytes the glyph masks themselves take.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "platform/webgpu/testing/dawn_test_support.h"
#include "zog-draw/gpu/readback.h"
#include "zog-draw/gpu/render_offscreen.h"
#include "zog-draw/gpu/renderer.h"
#include "zog-draw/gpu/resource_pool.h"
#include "zog-draw/gpu/text_prep.h"
#include "zog-draw/text/system_text_provider.h"
#include "zog-draw/text/text_run_cache.h"

namespace {

using namespace zog::draw;

constexpr int kRuns = 10'000;

const std::shared_ptr<SystemTextProvider>& provider() {
  static const std::shared_ptr<SystemTextProvider> created = [] {
    auto made = resolve_canvas_font_family();
    return made ? *made : nullptr;
  }();
  return created;
}

// Distinct texts of a dozen glyphs each, at a few sizes, as a page's labels would be.
TextRunRequest run_request(int i) {
  TextRunRequest r;
  r.text = "Label " + std::to_string(i) + " of Zuno";
  r.size = 12.0f + static_cast<float>(i % 4) * 2.0f;
  r.logical_size = r.size;
  return r;
}

void BM_RasteriseDistinctRuns(benchmark::State& state) {
  if (!provider()) {
    state.SkipWithError("no system font");
    return;
  }
  std::size_t glyphs = 0;
  std::size_t mask_bytes = 0;
  std::size_t pages = 0;
  for (auto _ : state) {
    clear_text_run_cache();
    std::vector<std::pair<std::uint32_t, std::uint32_t>> sizes;
    glyphs = 0;
    mask_bytes = 0;
    for (int i = 0; i < kRuns; ++i) {
      const auto run = TextRunCache::get_or_shape(*provider(), rasterize_run, run_request(i));
      for (const RasterGlyph& g : *run) {
        sizes.emplace_back(g.bitmap.width, g.bitmap.height);
        mask_bytes += g.bitmap.data.size();
      }
      glyphs += run->size();
    }
    pages = pack_glyph_atlas(sizes).rows_used.size();
    benchmark::DoNotOptimize(pages);
  }
  state.counters["glyphs"] = static_cast<double>(glyphs);
  state.counters["atlas_pages"] = static_cast<double>(pages);
  state.counters["atlas_bytes"] = static_cast<double>(pages * std::size_t{kGlyphAtlasSize} * kGlyphAtlasSize * 4);
  state.counters["mask_bytes"] = static_cast<double>(mask_bytes);
  state.counters["runs_per_second"] = benchmark::Counter(kRuns, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_RasteriseDistinctRuns)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same runs laid out in a 1000 x 1000 frame (100 rows of 100 runs, overlapping) and drawn by the renderer:
// rasterisation on a cold cache, atlas packing and upload, and the text pass.
void BM_DrawDistinctRuns(benchmark::State& state) {
  platform::webgpu::testing::use_swiftshader_unless_configured();
  auto headless = HeadlessRenderer::create();
  if (!headless || !provider()) {
    state.SkipWithError("no SwiftShader device or no system font");
    return;
  }
  const GpuContext& context = (*headless)->context();
  Renderer renderer(context.device(), context.queue(), WGPUTextureFormat_RGBA8Unorm);
  const GpuTexture target = create_texture(context.device(), "surface",
                                           {WGPUTextureFormat_RGBA8Unorm, 1000, 1000,
                                            WGPUTextureUsage_RenderAttachment | WGPUTextureUsage_CopySrc});
  for (auto _ : state) {
    clear_text_run_cache();
    Painter painter(1.0f, 1000, 1000);
    painter.text_provider = provider();
    for (int i = 0; i < kRuns; ++i) {
      const TextRunRequest r = run_request(i);
      painter.draw_text_run({static_cast<float>(i % 100) * 10.0f, 10.0f + static_cast<float>(i / 100) * 10.0f},
                            r.text, r.size, 400, 0, std::nullopt, {0, 0, 0, 1}, 1);
    }
    auto done = renderer.render_frame(target.get(), std::move(painter));
    if (!done) {
      state.SkipWithError(done.error().message().c_str());
      break;
    }
    context.wait_for_queue();
  }
  state.counters["cached_runs"] = static_cast<double>(TextRunCache::size());
}
BENCHMARK(BM_DrawDistinctRuns)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
