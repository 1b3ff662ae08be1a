// One window frame after a commit that changed one node's background colour, on generated pages of 1,000, 5,000
// and 20,000 rows (each a bordered box with a line of text) at 800 × 600, far longer than the view. Each iteration
// alternates between two paint outputs that differ in that one colour, so every frame replays the page, and
// draws it through a window's renderer into an offscreen target. The steps are reported per frame in
// milliseconds: the replay into the frame's painter, the hit index, the frame made ready as the window hands it to
// its renderer (the retained recording put in place or left to tiles, and the frame's own text runs shaped), the
// renderer's CPU side (scroll tiles, plan, tessellation, upload, encoding) and the wait for the GPU. The changed row lies inside the view (where:0) or far below it (where:1);
// with where:2 the rows fill a scroll container of the view's size and the change lies inside its view. With where:3
// nothing changes and each frame scrolls the page by 40 pixels (back to the top at its end): a scroll-only frame.
// With where:4 nothing changes at all: an idle frame, drawn again as it was. With where:5 the rows stand ten to a
// line across a page five views wide, and the change lies inside the view.
// `layers_per_frame` is the mean number of layers (tiles) rendered per timed frame.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "morva-scene/bench/bench_fonts.h"
#include "morva-scene/paint/frame_encode.h"
#include "morva-scene/paint/glyph_runs.h"
#include "morva-scene/paint/page_render.h"
#include "morva-scene/paint/web_page_painting.h"
#include "morva-web/paint/paint_commands.h"
#include "zog-draw/bench/offscreen_frames.h"

namespace {

using namespace morva::scene;
using Clock = std::chrono::steady_clock;

constexpr float kWidth = 800.0f;
constexpr float kHeight = 600.0f;

// The rows one below the other, in a scroll container of the view's size, or ten to a line across a page five
// views wide.
enum class Layout { Page, Container, Wide };

std::string rows_page(int rows, Layout layout) {
  std::string html = "<body style=\"margin:0\">";
  if (layout == Layout::Container) html += "<div style=\"height:600px; overflow:auto\">";
  if (layout == Layout::Wide) html += "<div style=\"width:4000px\">";
  const std::string across = layout == Layout::Wide ? " display:inline-block; vertical-align:top; width:394px;" : "";
  for (int i = 0; i < rows; ++i) {
    html += "<div style=\"height:18px; margin:2px;" + across + " border:1px solid #888; background:rgb(" +
            std::to_string(i % 256) +
            ",200,220)\">Row " + std::to_string(i) + " of the generated page</div>";
  }
  return html + (layout == Layout::Page ? "</body>" : "</div></body>");
}

// The paint output with the background colour of the `index`-th painted background changed.
morva::web::PaintOutput recoloured(const morva::web::PaintOutput& page, std::size_t index) {
  namespace pc = morva::web::paint_command;
  morva::web::PaintOutput out = page;
  auto commands = std::make_shared<std::vector<morva::web::WebPaintCommand>>(*page.stream.commands);
  std::size_t seen = 0;
  for (morva::web::WebPaintCommand& command : *commands) {
    auto* background = std::get_if<pc::BackgroundColor>(&command.kind);
    if (background == nullptr || seen++ != index) continue;
    morva::web::BackgroundColorItem item = background->get();
    item.color.r = static_cast<std::uint8_t>(255 - item.color.r);
    background->payload = item;
    break;
  }
  out.stream.commands = std::move(commands);
  return out;
}

double ms_since(Clock::time_point& start) {
  const auto now = Clock::now();
  const double ms = std::chrono::duration<double, std::milli>(now - start).count();
  start = now;
  return ms;
}

void BM_FrameAfterOneColourChange(benchmark::State& state) {
  auto frames = zog::draw::bench::OffscreenFrames::create(state);
  if (!frames) return;
  const int rows = static_cast<int>(state.range(0));
  const bool far_below = state.range(1) == 1;
  const bool in_container = state.range(1) == 2;
  const bool wide = state.range(1) == 5;
  const bool scroll_only = state.range(1) == 3;
  const bool idle = state.range(1) == 4;
  const bool unchanged = scroll_only || idle;
  const std::shared_ptr<zog::draw::SystemTextProvider> provider = bench::bench_fonts().provider;
  const PageFiles files{"rows.html", rows_page(rows, in_container ? Layout::Container : wide ? Layout::Wide : Layout::Page), {}};
  const BuiltPage built = build_page(files, kWidth, kHeight, *provider, 1.0f);
  // The body's background is not painted; the rows' are, in document order.
  // Ten to a line, the second row stands in the view's second half.
  const std::size_t changed = far_below ? static_cast<std::size_t>(rows) - 5 : wide ? 1 : 3;
  const morva::web::PaintOutput outputs[2] = {built.paint,
                                              unchanged ? built.paint : recoloured(built.paint, changed)};
  const float last_scroll = static_cast<float>(rows) * 22.0f - kHeight;
  float scroll = 0;
  std::uint64_t layers_rendered = 0;

  GlyphRunShaper shaper;
  WebFrameCache cache;
  cache.reuse_allowed = unchanged;  // a frame that changed nothing may draw the retained recording again
  WebScrollRegistry registry;
  double replay = 0, hit = 0, compose = 0, encode = 0, gpu = 0;
  std::size_t frame_count = 0;
  std::size_t draw_commands = 0;
  const auto frame = [&](const morva::web::PaintOutput& page, bool timed) {
    auto start = Clock::now();
    zog::draw::Painter painter(1.0f, zog::draw::bench::OffscreenFrames::kWidth,
                               zog::draw::bench::OffscreenFrames::kHeight);
    painter.text_provider = provider;
    WebPageFrame web;
    web.page = &page;
    web.text = provider.get();
    web.view_width = kWidth;
    web.view_height = kHeight;
    web.committed_nodes_empty = unchanged;
    web.scroll_y = scroll;
    std::vector<ScrollContainerRecord> containers;
    painter.push_clip_rect({0, 0, kWidth, kHeight});
    painter.push_transform(zog::draw::Transform2D{1, 0, 0, 1, 0, -scroll});
    (void)paint_web_page(painter, cache, registry, web, containers);
    painter.pop_transform();
    painter.pop_clip();
    const double t_replay = ms_since(start);
    benchmark::DoNotOptimize(frame_hit_index(cache, painter));
    const double t_hit = ms_since(start);
    // As the window hands a frame to its renderer: the recording drawn from tiles where it can be.
    const GpuFrameInput input = gpu_frame_input(painter, shaper);
    const double t_compose = ms_since(start);
    const zog::draw::DrawList& list = input.commands;
    auto drawn = frames->renderer().render_frame(frames->target(), zog::draw::DisplayList{list, painter.width,
                                                                                         painter.height},
                                                 zog::draw::PaintColor{1, 1, 1, 1}, input.text, input.layer_text());
    const double t_encode = ms_since(start);
    frames->wait();
    const double t_gpu = ms_since(start);
    if (!drawn) {
      state.SkipWithError(drawn.error().message().c_str());
      return false;
    }
    draw_commands = list.size();
    if (timed) {
      replay += t_replay;
      hit += t_hit;
      compose += t_compose;
      encode += t_encode;
      gpu += t_gpu;
      layers_rendered += frames->renderer().frame_record().layers_rendered;
      ++frame_count;
    }
    return true;
  };
  // Warm caches: glyphs, tiles and the first recording.
  for (int i = 0; i < 3; ++i) {
    if (!frame(outputs[i % 2], false)) return;
  }
  std::size_t at = 0;
  for (auto _ : state) {
    at ^= 1;
    if (scroll_only) scroll = scroll + 40 > last_scroll ? 0 : scroll + 40;
    if (!frame(outputs[at], true)) return;
  }
  const auto per_frame = [&](double total) { return frame_count ? total / static_cast<double>(frame_count) : 0.0; };
  state.counters["replay_ms"] = per_frame(replay);
  state.counters["hit_ms"] = per_frame(hit);
  state.counters["compose_ms"] = per_frame(compose);
  state.counters["encode_ms"] = per_frame(encode);
  state.counters["gpu_ms"] = per_frame(gpu);
  state.counters["layers_per_frame"] = per_frame(static_cast<double>(layers_rendered));
  state.counters["web_commands"] = static_cast<double>(built.paint.stream.commands->size());
  state.counters["gpu_commands"] = static_cast<double>(draw_commands);
  frames->report(state);
  const zog::draw::LayerCacheStats& layers = frames->renderer().frame_record().layers;
  state.counters["layer_misses"] = static_cast<double>(layers.misses);
  state.counters["layer_bypassed"] = static_cast<double>(layers.bypassed);
  state.counters["layer_evictions"] = static_cast<double>(layers.evictions);
}
BENCHMARK(BM_FrameAfterOneColourChange)
    ->ArgNames({"rows", "where"})
    ->Args({1000, 0})
    ->Args({5000, 0})
    ->Args({20000, 0})
    ->Args({20000, 1})
    ->Args({1000, 2})
    ->Args({20000, 2})
    ->Args({1000, 3})
    ->Args({5000, 3})
    ->Args({20000, 3})
    ->Args({1000, 4})
    ->Args({5000, 4})
    ->Args({20000, 4})
    ->Args({1000, 5})
    ->Args({5000, 5})
    ->Args({20000, 5})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
