// The draw list of the generated page of about 5,000 elements, styled by the style stage and laid out at 800 × 600
// once, outside the timed loops, as the engine's paint-output benchmark does (the layout of the same page is timed
// too, for comparison). The painter records the
// page's backgrounds, borders, text runs, overflow clips and hit regions from the engine's paint stream with the
// plain mapping of each item to a painter operation (frame painting's full replay of paint commands is not part of
// this library); the benchmarks then time recording, the compositor plan, the CPU geometry (z-sort and
// tessellation) and the hit index over that list.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "morva-base/text.h"
#include "morva-web/dom/build.h"
#include "morva-web/layout/layout_host.h"
#include "morva-web/layout/position_pass.h"
#include "morva-web/layout/size_pass.h"
#include "morva-web/paint/paint_stream.h"
#include "morva-web/paint/render_payloads.h"
#include "morva-web/style/cascade/cascade_pass.h"
#include "morva-web/style/cascade/style_stage.h"
#include "morva-web/testing/fixed_advance_text_measurer.h"
#include "zog-draw/bench/offscreen_frames.h"
#include "zog-draw/geometry/compositor_plan.h"
#include "zog-draw/geometry/unified_geometry.h"
#include "zog-draw/gpu/render_offscreen.h"
#include "zog-draw/hit/hit_index.h"
#include "zog-draw/painter/painter.h"

namespace {

using namespace zog::draw;

constexpr float kWidth = 800.0f;
constexpr float kHeight = 600.0f;

const morva::web::ViewDocument& styled_page() {
  static const morva::web::ViewDocument document = [] {
    const std::string page = morva::base::read_file_bytes(MORVA_PAGE_5K).value_or(std::string());
    morva::web::ViewDocument built = morva::web::build_view_document(page, morva::web::FetchedTexts{}).document;
    morva::web::run_style_stage(built, kWidth, kHeight);
    return built;
  }();
  return document;
}

// The laid-out page with the paint records its paint stream reads.
struct LaidOutPage {
  morva::web::ViewDocument document;
  morva::web::PaintTable paint;
};

const LaidOutPage& laid_out_page() {
  static const LaidOutPage laid_out = [] {
    LaidOutPage built{styled_page(), {}};
    const morva::web::testing::FixedAdvanceTextMeasurer measurer;
    const morva::web::ViewDocumentLayoutHost host =
        morva::web::build_whole_document_host(built.document.nodes, built.document.root);
    const morva::web::SizePassOutput sizes = morva::web::compute_sizes(host, kWidth, kHeight, measurer);
    morva::web::compute_positions(built.document, sizes);
    morva::web::build_paint_records(built.document, built.paint, &sizes.boxes.boxes);
    return built;
  }();
  return laid_out;
}

const morva::web::PaintStream& page_stream() {
  static const morva::web::PaintStream stream =
      morva::web::build_paint_stream(laid_out_page().document, laid_out_page().paint, {});
  return stream;
}

PaintColor color_of(const morva::css::Color& c) {
  return srgba8_to_linear_premul(static_cast<std::uint32_t>(c.r) | static_cast<std::uint32_t>(c.g) << 8 |
                                 static_cast<std::uint32_t>(c.b) << 16 | static_cast<std::uint32_t>(c.a) << 24);
}

PaintRect rect_of(const morva::web::Rect& r) { return {r.x, r.y, r.width, r.height}; }

// With `scroll`, the page is recorded inside a scroll container of the window's size, scrolled down by that much.
DisplayList record_page(const morva::web::PaintStream& stream, std::optional<float> scroll = std::nullopt) {
  Painter painter(1.0f, static_cast<std::uint32_t>(kWidth), 100000);
  // The container's own clip is added around the recording, so that the painter keeps the content outside the
  // window, which later scroll positions show.
  if (scroll) painter.begin_keyed_scroll_layer("page", {0, -*scroll});
  painter.push_clip_rect({0, 0, kWidth, 100000});
  std::uint32_t region = 1;
  for (const morva::web::PaintStreamItem& item : stream.items) {
    const std::int32_t z = item.paint_order;
    if (const auto* bg = morva::web::item_as<morva::web::BackgroundColorItem>(item)) {
      if (bg->radii == morva::web::CornerRadii{}) {
        painter.fill_rect_clipped(rect_of(bg->rect), SolidBrush{color_of(bg->color)}, z);
      } else {
        painter.fill_rounded_rect_clipped({rect_of(bg->rect), bg->radii}, SolidBrush{color_of(bg->color)}, z);
      }
    } else if (const auto* border = morva::web::item_as<morva::web::BoxBorderItem>(item)) {
      const auto& top = border->sides.top;
      if (top.width > 0) {
        painter.stroke_rounded_rect_clipped({rect_of(border->rect), {}}, top.width, SolidBrush{color_of(top.color)},
                                            z + 1);
      }
    } else if (const auto* text = morva::web::item_as<morva::web::TextRunItem>(item)) {
      for (const morva::web::PositionedTextFragment& line : text->runs) {
        painter.draw_text_run_plain({text->origin_x, text->origin_y + text->box_height * 0.8f}, line.text.str(), 16,
                                    400, {0, 0, 0, 1}, z + 2);
      }
    } else if (const auto* clip = morva::web::item_as<morva::web::OverflowClipItem>(item)) {
      // Clips of the page's scroll containers, closed at once: the stream gives no closing item.
      painter.push_clip_rect(rect_of(clip->rect));
      painter.pop_clip();
    } else if (const auto* hit = morva::web::item_as<morva::web::HitTestRegionItem>(item)) {
      if (hit->hit_testable) painter.add_hit_region(region++, rect_of(hit->rect), static_cast<std::uint32_t>(z + 10));
    }
  }
  painter.pop_clip();
  if (!scroll) return std::move(painter).finish();
  painter.end_scroll_layer();
  DisplayList list = std::move(painter).finish();
  list.commands.insert(list.commands.begin(), PushClip{{0, 0, kWidth, kHeight}});
  list.commands.emplace_back(PopClip{});
  return list;
}

// The layout the draw list is recorded from: the size and position passes over the styled page.
void BM_LayoutPage(benchmark::State& state) {
  morva::web::ViewDocument document = styled_page();
  const morva::web::testing::FixedAdvanceTextMeasurer measurer;
  for (auto _ : state) {
    const morva::web::ViewDocumentLayoutHost host =
        morva::web::build_whole_document_host(document.nodes, document.root);
    morva::web::compute_positions(document, morva::web::compute_sizes(host, kWidth, kHeight, measurer));
    benchmark::ClobberMemory();
  }
  std::size_t elements = 0;
  for (const auto& [id, node] : document.nodes) elements += node.kind.is_element() ? 1 : 0;
  state.counters["elements"] = static_cast<double>(elements);
}
BENCHMARK(BM_LayoutPage)->Unit(benchmark::kMillisecond);

void BM_RecordPage(benchmark::State& state) {
  const morva::web::PaintStream& stream = page_stream();
  std::size_t commands = 0;
  for (auto _ : state) {
    const DisplayList list = record_page(stream);
    commands = list.commands.size();
    benchmark::DoNotOptimize(list);
  }
  state.counters["stream_items"] = static_cast<double>(stream.items.size());
  state.counters["commands"] = static_cast<double>(commands);
}
BENCHMARK(BM_RecordPage)->Unit(benchmark::kMillisecond);

void BM_PlanPage(benchmark::State& state) {
  const DisplayList list = record_page(page_stream());
  for (auto _ : state) {
    auto plan = build_compositor_plan(list.commands);
    if (!plan) state.SkipWithError(plan.error().message().c_str());
    benchmark::DoNotOptimize(plan);
  }
  state.counters["commands"] = static_cast<double>(list.commands.size());
}
BENCHMARK(BM_PlanPage)->Unit(benchmark::kMillisecond);

void BM_TessellatePage(benchmark::State& state) {
  const DisplayList list = record_page(page_stream());
  std::size_t vertices = 0;
  std::size_t indices = 0;
  for (auto _ : state) {
    auto geometry = build_unified_geometry(list.commands, 1.0f);
    if (!geometry) {
      state.SkipWithError(geometry.error().message().c_str());
      break;
    }
    vertices = geometry->opaque.vertex_count() + geometry->translucent.vertex_count();
    indices = geometry->opaque.index_count() + geometry->translucent.index_count();
    benchmark::DoNotOptimize(geometry);
  }
  state.counters["commands"] = static_cast<double>(list.commands.size());
  state.counters["vertices"] = static_cast<double>(vertices);
  state.counters["indices"] = static_cast<double>(indices);
}
BENCHMARK(BM_TessellatePage)->Unit(benchmark::kMillisecond);

// Record, plan and tessellate together: the page's CPU drawing work for one frame.
void BM_RecordPlanTessellatePage(benchmark::State& state) {
  const morva::web::PaintStream& stream = page_stream();
  for (auto _ : state) {
    const DisplayList list = record_page(stream);
    auto geometry = build_unified_geometry(list.commands, 1.0f);
    benchmark::DoNotOptimize(geometry);
  }
}
BENCHMARK(BM_RecordPlanTessellatePage)->Unit(benchmark::kMillisecond);

void BM_HitIndexPage(benchmark::State& state) {
  const DisplayList list = record_page(page_stream());
  std::size_t regions = 0;
  for (auto _ : state) {
    const HitIndex index = HitIndex::build(list);
    regions = index.regions.size();
    benchmark::DoNotOptimize(index.hit_test({400, 300}));
  }
  state.counters["regions"] = static_cast<double>(regions);
}
BENCHMARK(BM_HitIndexPage)->Unit(benchmark::kMillisecond);

// A frame of the page's draw list rendered offscreen at 800 x 600 (on SwiftShader where no GPU exists): the CPU
// side (plan, tessellation, upload, encoding, submission) and the wait for the GPU. Each repetition is one frame
// after three warm-up frames; the median of 20 is the figure to read ("frames_per_second", "cpu_share").
void BM_RenderPageOffscreen(benchmark::State& state) {
  // Without a GPU driver of its own the machine renders on SwiftShader.
  if (std::getenv("VK_ICD_FILENAMES") == nullptr) {
    ::setenv("VK_ICD_FILENAMES", "/usr/lib/chromium/vk_swiftshader_icd.json", 1);
  }
  static auto renderer = HeadlessRenderer::create();
  if (!renderer) {
    state.SkipWithError(renderer.error().message().c_str());
    return;
  }
  const DisplayList list = record_page(page_stream());
  const auto frame = [&] {
    auto drawn = (*renderer)->draw(list.commands, static_cast<std::uint32_t>(kWidth),
                                   static_cast<std::uint32_t>(kHeight), 1.0f);
    if (!drawn) state.SkipWithError(drawn.error().message().c_str());
  };
  for (int i = 0; i < 3; ++i) {
    frame();
    (*renderer)->context().wait_for_queue();
  }
  double cpu_seconds = 0;
  double total_seconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    frame();
    const auto encoded = std::chrono::steady_clock::now();
    (*renderer)->context().wait_for_queue();
    const auto done = std::chrono::steady_clock::now();
    cpu_seconds += std::chrono::duration<double>(encoded - start).count();
    total_seconds += std::chrono::duration<double>(done - start).count();
  }
  state.counters["frames_per_second"] = benchmark::Counter(static_cast<double>(state.iterations()) / total_seconds);
  state.counters["cpu_share"] = cpu_seconds / total_seconds;
}
BENCHMARK(BM_RenderPageOffscreen)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(20)
    ->ReportAggregatesOnly(true);

// The page in a scroll container of the window's size, scrolled down by 10 pixels a frame through its first 1,000
// pixels and back to the top: drawn from scroll tiles (tiles:1), or in full every frame without the container
// (tiles:0, the page's commands under a scroll translation). One frame per iteration, including the wait for the GPU.
// The text runs are left out of both: without a text back end neither draws them, and a run without one has no
// bounds, so every tile of its group would have to replay it.
void BM_ScrollPageOffscreen(benchmark::State& state) {
  auto frames = bench::OffscreenFrames::create(state);
  if (!frames) return;
  const bool tiled = state.range(0) != 0;
  std::vector<DisplayList> positions;
  for (int step = 0; step < 100; ++step) {
    const float scroll = static_cast<float>(step * 10);
    if (tiled) {
      positions.push_back(record_page(page_stream(), scroll));
      continue;
    }
    DisplayList list = record_page(page_stream());
    list.commands.insert(list.commands.begin(), PushTransform{Transform2D{1, 0, 0, 1, 0, -scroll}});
    list.commands.insert(list.commands.begin(), PushClip{{0, 0, kWidth, kHeight}});
    for (DrawCmd& cmd : list.commands) {
      if (Transform2D* t = command_transform(cmd)) t->f -= scroll;
    }
    list.commands.emplace_back(PopTransform{});
    list.commands.emplace_back(PopClip{});
    positions.push_back(std::move(list));
  }
  for (DisplayList& list : positions) {
    std::erase_if(list.commands, [](const DrawCmd& c) { return std::holds_alternative<DrawText>(c); });
  }
  if (!frames->frame(state, positions[0].commands)) return;
  std::size_t at = 0;
  for (auto _ : state) {
    at = (at + 1) % positions.size();
    if (!frames->frame(state, positions[at].commands)) break;
  }
  frames->report(state);
  state.counters["page_commands"] = static_cast<double>(positions[0].commands.size());
}
BENCHMARK(BM_ScrollPageOffscreen)->ArgName("tiles")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
