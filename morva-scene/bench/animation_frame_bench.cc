// Animation frames of a web page with two boxes running CSS animations, one of `transform` (paint only), one of
// `left` (committed through layout every frame), beside what an idle repaint of the same page costs:
// - PaintBuild: the frame's animation step (advance, values, the one commit) and the paint output refreshed for
//   the animated nodes (WholePaintBuild: the same with the output built whole, for comparison);
// - Record: that, then the frame recorded through the paint-command replay;
// - Frame and IdleRepaint: a whole frame drawn on the GPU (SwiftShader) and waited for, against a repaint of the
//   unchanged page that draws its retained recording again.
// Each reports "allocs_per_frame". The page is the generated one of about 5,000 elements (argument 0, when the
// build made it) or a synthetic page of that many elements, so allocations can be compared across page sizes.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "morva-scene/page/runtime/page.h"
#include "morva-scene/paint/frame_encode.h"
#include "morva-scene/paint/glyph_runs.h"
#include "morva-scene/paint/page_render.h"
#include "morva-scene/text/text_metrics.h"
#include "morva-scene/window/startup/app_loop_init.h"
#include "morva-web/bench/heap_allocations.h"
#include "zog-draw/text/system_text_provider.h"

namespace {

using namespace morva::scene;
using morva::web::bench::heap_allocations;

constexpr float kWidth = 800.0f;
constexpr float kHeight = 600.0f;
constexpr float kFrameMs = 1000.0f / 60.0f;

constexpr const char* kAnimatedBoxes =
    "<style>@keyframes spin { from { transform: rotate(0deg) } to { transform: rotate(360deg) } }"
    "@keyframes slide { from { left: 0 } to { left: 200px } }"
    "#spin { width: 40px; height: 40px; background: #c00; animation: spin 2s linear infinite }"
    "#slide { position: relative; width: 40px; height: 40px; background: #00c; animation: slide 2s linear infinite }"
    "</style><div id=spin></div><div id=slide></div>";

// The markup with the two boxes first in its body.
std::string with_animated_boxes(std::string html) {
  std::size_t at = html.find("<body");
  at = at == std::string::npos ? 0 : html.find('>', at) + 1;
  html.insert(at, kAnimatedBoxes);
  return html;
}

// Sections of a heading, a paragraph and a list of two items: six elements with their text each.
std::string synthetic_page(int elements) {
  std::string html = "<!doctype html><html><head><title>p</title></head><body>";
  for (int i = 0; i * 6 < elements; ++i) {
    const std::string n = std::to_string(i);
    html += "<section><h2>Section " + n + "</h2><p>Some words of paragraph " + n +
            " to wrap</p><ul><li>first " + n + "</li><li>second " + n + "</li></ul></section>";
  }
  return html + "</body></html>";
}

struct Shared {
  std::shared_ptr<zog::draw::SystemTextProvider> provider;
  std::unique_ptr<zog::draw::HeadlessRenderer> renderer;
  std::shared_ptr<zog::draw::TextRunShaper> shaper = std::make_shared<GlyphRunShaper>();
};

Shared& shared() {
  static Shared* const made = [] {
    auto* s = new Shared;
    s->provider = zog::draw::resolve_canvas_font_family().value();
    use_software_vulkan_when_unset();
    s->renderer = zog::draw::HeadlessRenderer::create().value();
    return s;
  }();
  return *made;
}

// A page of `elements` (0: the generated 5,000-element page) whose animations have run for a second.
struct AnimatedPage {
  std::unique_ptr<Page> page;
  std::unique_ptr<ProviderTextMeasurer> measurer;
  WebFrameCache cache;
  std::uint64_t epoch = 1;

  explicit AnimatedPage(int elements) {
    std::string html;
#ifdef MORVA_PAGE_5K
    if (elements == 0) html = read_page_files(MORVA_PAGE_5K).value().html;
#endif
    if (html.empty()) html = synthetic_page(elements == 0 ? 5000 : elements);
    html = with_animated_boxes(std::move(html));
    measurer = std::make_unique<ProviderTextMeasurer>(*shared().provider, 1.0f);
    morva::web::DocumentPipelineOutput built =
        morva::web::process_top_level_document(html, {}, {kWidth, kHeight}, *measurer);
    page = std::make_unique<Page>("bench://page", std::move(built.document), std::move(built.paint));
    for (int i = 0; i < 60; ++i) frame();
  }

  const morva::web::PaintOutput* frame() {
    page->animations.advance(kFrameMs, *page->document().borrow());
    const AnimationFrame step =
        page->animations.apply(page->document(), page->paint(), page->dirty(), {kWidth, kHeight}, *measurer);
    if (step.rebuild) ++epoch;
    return page->animated_paint_output(epoch, step);
  }

  zog::draw::Painter record(const morva::web::PaintOutput* output, bool reuse) {
    zog::draw::Painter painter(1.0f, static_cast<std::uint32_t>(kWidth), static_cast<std::uint32_t>(kHeight));
    painter.text_provider = shared().provider;
    WebPageFrame frame;
    frame.page = output;
    frame.text = shared().provider.get();
    frame.view_width = kWidth;
    frame.view_height = kHeight;
    frame.committed_nodes_empty = reuse;
    cache.reuse_allowed = reuse;
    WebScrollRegistry registry;
    std::vector<ScrollContainerRecord> containers;
    painter.push_clip_rect({0, 0, kWidth, kHeight});
    (void)paint_web_page(painter, cache, registry, frame, containers);
    painter.pop_clip();
    return painter;
  }
};

void draw(benchmark::State& state, const zog::draw::Painter& painter) {
  const zog::draw::DrawList list = prepare_for_gpu(painter.commands, 1.0f);
  const auto text = gpu_text_runs(list, *shared().shaper, *shared().provider, 1.0f);
  zog::draw::FrameOptions options;
  options.clear = {1, 1, 1, 1};
  if (!shared().renderer->draw(list, painter.width, painter.height, 1.0f, options, text)) {
    state.SkipWithError("draw failed");
  }
  shared().renderer->context().wait_for_queue();
}

void report_allocations(benchmark::State& state, std::size_t allocations) {
  state.counters["allocs_per_frame"] =
      benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
}

void BM_AnimationPaintBuild(benchmark::State& state) {
  AnimatedPage page(static_cast<int>(state.range(0)));
  std::size_t allocations = 0;
  for (auto _ : state) {
    const std::size_t before = heap_allocations();
    benchmark::DoNotOptimize(page.frame());
    allocations += heap_allocations() - before;
  }
  report_allocations(state, allocations);
}
BENCHMARK(BM_AnimationPaintBuild)->Arg(0)->Arg(500)->Arg(5000)->Unit(benchmark::kMicrosecond);

// What the same frame cost before its nodes were refreshed alone: the paint output built whole.
void BM_AnimationWholePaintBuild(benchmark::State& state) {
  AnimatedPage page(static_cast<int>(state.range(0)));
  std::size_t allocations = 0;
  for (auto _ : state) {
    const std::size_t before = heap_allocations();
    ++page.epoch;
    benchmark::DoNotOptimize(page.frame());
    allocations += heap_allocations() - before;
  }
  report_allocations(state, allocations);
}
BENCHMARK(BM_AnimationWholePaintBuild)->Arg(0)->Arg(500)->Arg(5000)->Unit(benchmark::kMicrosecond);

void BM_AnimationRecord(benchmark::State& state) {
  AnimatedPage page(static_cast<int>(state.range(0)));
  std::size_t allocations = 0;
  for (auto _ : state) {
    const std::size_t before = heap_allocations();
    const zog::draw::Painter painter = page.record(page.frame(), false);
    benchmark::DoNotOptimize(painter.commands.data());
    allocations += heap_allocations() - before;
  }
  report_allocations(state, allocations);
}
BENCHMARK(BM_AnimationRecord)->Arg(0)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond);

void BM_AnimationFrame(benchmark::State& state) {
  AnimatedPage page(static_cast<int>(state.range(0)));
  for (auto _ : state) draw(state, page.record(page.frame(), false));
}
BENCHMARK(BM_AnimationFrame)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_IdleRepaint(benchmark::State& state) {
  AnimatedPage page(static_cast<int>(state.range(0)));
  const morva::web::PaintOutput* output = page.frame();
  (void)page.record(output, false);
  std::size_t allocations = 0;
  for (auto _ : state) {
    const std::size_t before = heap_allocations();
    const zog::draw::Painter painter = page.record(output, true);
    if (!page.cache.paint_replay_reused) state.SkipWithError("the recording was not reused");
    allocations += heap_allocations() - before;
    draw(state, painter);
  }
  report_allocations(state, allocations);
}
BENCHMARK(BM_IdleRepaint)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
