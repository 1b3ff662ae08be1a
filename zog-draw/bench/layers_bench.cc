// Frames with retained layers, offscreen at 800 x 600: a page of 50 blurred cards (each card a blur group rendered
// into a layer), with the layer cache on (later frames reuse the layers) and off (every frame draws and blurs all
// 50); and a page of 5,000 boxes scrolled by 10 pixels every frame, drawn from scroll tiles or, for comparison, in
// full. Each iteration is one frame including the wait for the GPU.
#include <benchmark/benchmark.h>

#include "zog-draw/bench/offscreen_frames.h"

namespace zog::draw {
namespace {

DrawList blurred_cards() {
  DrawList list;
  for (int i = 0; i < 50; ++i) {
    const float x = static_cast<float>(i % 10) * 80 + 6;
    const float y = static_cast<float>(i / 10) * 120 + 10;
    const PaintColor color{static_cast<float>(i % 5) / 5, 0.3f, static_cast<float>(i % 3) / 3, 1};
    list.emplace_back(PushFilter{BlurFilter{4}});
    list.emplace_back(FillRoundedRect{2 * i + 1, {{x, y, 68, 96}, {8, 8, 8, 8}}, Transform2D{}, SolidBrush{color}});
    list.emplace_back(FillRect{2 * i + 2, {x + 8, y + 8, 52, 20}, Transform2D{}, SolidBrush{PaintColor{1, 1, 1, 1}}});
    list.emplace_back(PopFilter{});
  }
  return list;
}

void BM_BlurredCardsFrame(benchmark::State& state) {
  auto frames = bench::OffscreenFrames::create(state);
  if (!frames) return;
  if (state.range(0) == 0) frames->renderer().layer_cache().set_budget(0);
  const DrawList cards = blurred_cards();
  if (!frames->frame(state, cards)) return;
  for (auto _ : state) {
    if (!frames->frame(state, cards)) break;
  }
  frames->report(state);
}
BENCHMARK(BM_BlurredCardsFrame)->ArgName("cached")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// 5,000 boxes in 10 columns, 40 pixels a row (20,000 pixels tall), some rounded, some outlined.
void add_boxes(DrawList& list, float scroll) {
  const Transform2D t{1, 0, 0, 1, 0, -scroll};
  for (int i = 0; i < 5000; ++i) {
    const float x = static_cast<float>(i % 10) * 80 + 2;
    const float y = static_cast<float>(i / 10) * 40 + 2;
    const PaintColor color{static_cast<float>(i % 7) / 7, static_cast<float>(i % 5) / 5, 0.5f, 1};
    if (i % 3 == 0) {
      list.emplace_back(FillRoundedRect{i + 1, {{x, y, 76, 36}, {6, 6, 6, 6}}, t, SolidBrush{color}});
    } else {
      list.emplace_back(FillRect{i + 1, {x, y, 76, 36}, t, SolidBrush{color}});
    }
    if (i % 4 == 0) list.emplace_back(StrokeRect{1, i + 1, {x, y, 76, 36}, t, SolidBrush{PaintColor{0, 0, 0, 1}}});
  }
}

DrawList box_page(float scroll, bool tiled) {
  DrawList list{PushClip{{0, 0, 800, 600}}};
  if (tiled) {
    list.emplace_back(PushTransform{Transform2D{1, 0, 0, 1, 0, -scroll}});
    list.emplace_back(BeginScrollLayer{{0, -scroll}, "page", "page", {0, -scroll}, {1, 1}, {1, 0, 0, 1}});
  }
  add_boxes(list, scroll);
  if (tiled) {
    list.emplace_back(EndScrollLayer{});
    list.emplace_back(PopTransform{});
  }
  list.emplace_back(PopClip{});
  return list;
}

void BM_ScrollBoxPage(benchmark::State& state) {
  auto frames = bench::OffscreenFrames::create(state);
  if (!frames) return;
  const bool tiled = state.range(0) != 0;
  // Scrolling down by 10 pixels a frame through the first 1,000 pixels, then back to the top.
  std::vector<DrawList> positions;
  for (int step = 0; step < 100; ++step) positions.push_back(box_page(static_cast<float>(step * 10), tiled));
  if (!frames->frame(state, positions[0])) return;
  std::size_t at = 0;
  for (auto _ : state) {
    at = (at + 1) % positions.size();
    if (!frames->frame(state, positions[at])) break;
  }
  frames->report(state);
}
BENCHMARK(BM_ScrollBoxPage)->ArgName("tiles")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace zog::draw
