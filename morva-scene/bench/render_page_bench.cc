// morva-render's stages over the generated page of about 5,000 elements at 800 × 600: the whole document pipeline
// (build, style, layout, paint output), the replay of the page's paint commands into a fresh frame, and the GPU
// render of that frame offscreen with its read-back; then repaints of the unchanged page, which draw the retained
// recording again, in frames per second; and the encode of a frame of a very long text.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "morva-scene/bench/long_text_page.h"
#include "morva-scene/paint/frame_encode.h"
#include "morva-scene/paint/glyph_runs.h"
#include "morva-scene/paint/page_render.h"
#include "morva-scene/window/startup/app_loop_init.h"
#include "zog-draw/text/system_text_provider.h"

namespace {

using namespace morva::scene;

constexpr float kWidth = 800.0f;
constexpr float kHeight = 600.0f;

struct Setup {
  PageFiles files;
  std::shared_ptr<zog::draw::SystemTextProvider> provider;
  std::unique_ptr<zog::draw::HeadlessRenderer> renderer;
  std::shared_ptr<zog::draw::TextRunShaper> shaper = std::make_shared<GlyphRunShaper>();
};

Setup& setup() {
  static Setup* const made = [] {
    auto* s = new Setup;
    s->files = read_page_files(MORVA_PAGE_5K).value();
    s->provider = zog::draw::resolve_canvas_font_family().value();
    use_software_vulkan_when_unset();
    s->renderer = zog::draw::HeadlessRenderer::create().value();
    return s;
  }();
  return *made;
}

const BuiltPage& built_page() {
  static const BuiltPage page = build_page(setup().files, kWidth, kHeight, *setup().provider, 1.0f);
  return page;
}

void BM_Pipeline(benchmark::State& state) {
  for (auto _ : state) {
    BuiltPage page = build_page(setup().files, kWidth, kHeight, *setup().provider, 1.0f);
    benchmark::DoNotOptimize(page.paint.stream.commands);
  }
}
BENCHMARK(BM_Pipeline)->Unit(benchmark::kMillisecond);

void BM_Replay(benchmark::State& state) {
  for (auto _ : state) {
    WebFrameCache cache;  // nothing retained: every frame replays the commands
    zog::draw::Painter painter = record_page_frame(built_page().paint, setup().files, setup().provider, kWidth, kHeight,
                                                   1.0f, cache);
    benchmark::DoNotOptimize(painter.commands.data());
  }
}
BENCHMARK(BM_Replay)->Unit(benchmark::kMillisecond);

void BM_Render(benchmark::State& state) {
  WebFrameCache cache;
  const zog::draw::Painter painter =
      record_page_frame(built_page().paint, setup().files, setup().provider, kWidth, kHeight, 1.0f, cache);
  for (auto _ : state) {
    auto image = render_recorded_frame(*setup().renderer, painter, *setup().shaper, *setup().provider);
    if (!image) state.SkipWithError(image.error().one_line().c_str());
    benchmark::DoNotOptimize(image);
  }
}
BENCHMARK(BM_Render)->Unit(benchmark::kMillisecond)->UseRealTime();

// One repaint of the unchanged page as the window draws it: the retained recording drawn again, composed, its
// glyph runs gathered, drawn and waited for (no read-back). Items per second are frames per second.
void BM_RepaintUnchanged(benchmark::State& state) {
  WebFrameCache cache;
  (void)record_page_frame(built_page().paint, setup().files, setup().provider, kWidth, kHeight, 1.0f, cache);
  for (auto _ : state) {
    const zog::draw::Painter painter =
        record_page_frame(built_page().paint, setup().files, setup().provider, kWidth, kHeight, 1.0f, cache);
    if (!cache.paint_replay_reused) state.SkipWithError("the recording was not reused");
    const zog::draw::DrawList list = prepare_for_gpu(painter.commands, 1.0f, logical_frame(painter));
    const auto text = gpu_text_runs(list, *setup().shaper, *setup().provider, 1.0f);
    zog::draw::FrameOptions options;
    options.clear = {1, 1, 1, 1};
    if (!setup().renderer->draw(list, painter.width, painter.height, 1.0f, options, text)) {
      state.SkipWithError("draw failed");
    }
    setup().renderer->context().wait_for_queue();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RepaintUnchanged)->Unit(benchmark::kMillisecond)->UseRealTime();

// A page of one paragraph of N MiB of words, laid out once; each iteration encodes its first frame as the window
// does: the recording composed for the frame and the glyph runs of what the frame shows. The time (and the runs
// counted) stay those of one screenful, whatever the length of the text.
void BM_EncodeLongText(benchmark::State& state) {
  const std::size_t bytes = static_cast<std::size_t>(state.range(0)) << 20;
  PageFiles files{"long-text.html", bench::long_text_page(bytes), {}};
  const BuiltPage page = build_page(files, kWidth, kHeight, *setup().provider, 1.0f);
  WebFrameCache cache;
  const zog::draw::Painter painter =
      record_page_frame(page.paint, files, setup().provider, kWidth, kHeight, 1.0f, cache);
  std::size_t runs = 0;
  for (auto _ : state) {
    const zog::draw::DrawList list = prepare_for_gpu(painter.commands, 1.0f, logical_frame(painter));
    const auto glyph_runs = gpu_text_runs(list, *setup().shaper, *setup().provider, 1.0f);
    runs = glyph_runs.size();
    benchmark::DoNotOptimize(glyph_runs.data());
  }
  state.counters["runs"] = static_cast<double>(runs);
}
BENCHMARK(BM_EncodeLongText)->Arg(1)->Arg(5)->Unit(benchmark::kMillisecond);

}  // namespace
