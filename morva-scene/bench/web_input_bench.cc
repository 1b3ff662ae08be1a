// Pointer and wheel input over the generated page of about 5,000 elements, with a probe block put at its top:
// a move that keeps its target, a move that changes the hovered box under a :hover rule (restyle and paint
// refresh), a wheel step over a scroll container, a step of a text-selection drag, and the layout-read geometry
// one layout builds (time and the bytes its tables hold); on the card pages of about 1,000, 5,000 and 20,000
// elements, moves that keep their target, that change the hovered box, and over 20 scroll containers.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "morva-base/text.h"
#include "morva-scene/input/web_input.h"
#include "morva-scene/page/events/listener_side.h"
#include "morva-scene/page/runtime/page.h"
#include "morva-scene/page/services/document_geometry.h"
#include "morva-scene/paint/web_page_painting.h"
#include "morva-web/paint/paint_output.h"
#include "morva-web/runtime/commit/document_pipeline.h"
#include "morva-web/testing/commit_card_pages.h"
#include "morva-web/testing/fixed_advance_text_measurer.h"

namespace {

using namespace morva;

constexpr const char* kProbe =
    "<style>.hv:hover{background:#c00}</style>"
    "<div id=probe style='position:relative'>"
    "<div class=hv style='width:100px;height:40px'></div><div class=hv style='width:100px;height:40px'></div>"
    "<div id=scroller style='width:300px;height:100px;overflow:auto'><div style='height:5000px'></div></div>"
    "<p id=words style='margin:0'>lorem ipsum dolor sit amet consectetur adipiscing elit sed do eiusmod</p>"
    "</div>";

#ifdef MORVA_COMMIT_PAGE_1K
const char* const kCardPages[] = {MORVA_COMMIT_PAGE_1K, MORVA_COMMIT_PAGE_5K, MORVA_COMMIT_PAGE_20K};
#endif

// The probe at the top of the 5,000-element page, or of the card page of `size` (0, 1, 2: about 1,000, 5,000 and
// 20,000 elements).
std::string probe_page(int size = -1) {
  std::string html = base::read_utf8_file(MORVA_PAGE_5K).value();
#ifdef MORVA_COMMIT_PAGE_1K
  if (size >= 0) html = web::testing::commit_card_page_markup(kCardPages[size], kCardPages[0]);
#endif
  const std::size_t body = html.find("<body>");
  html.insert(body == std::string::npos ? 0 : body + 6, kProbe);
  return html;
}

class BenchHost final : public scene::WebInputHost {
 public:
  explicit BenchHost(scene::Page& page) : page_(page) {}
  scene::InputClock::time_point now() override { return scene::InputClock::time_point{} + elapsed; }
  scene::TickStats run_tick() override { return page_.input().tick(side_); }
  bool run_media_control(const std::string&, const scene::MediaControlAction&) override { return false; }
  void refresh_hit_geometry() override {}
  void request_frame() override {}
  void reset_caret_blink() override {}
  bool trace_enabled() override { return false; }
  void trace(std::string_view) override {}
  std::string flush_probes(std::string_view) override { return {}; }
  const web::TextMeasurer* text_measurer() override { return &measurer_; }
  bool page_scripts() override { return false; }

  scene::InputClock::duration elapsed{};

 private:
  scene::Page& page_;
  scene::NoListenerSide side_;
  web::testing::FixedAdvanceTextMeasurer measurer_;
};

struct Bench {
  explicit Bench(int size = -1) : Bench(probe_page(size)) {}
  explicit Bench(std::string markup) {
    html = std::move(markup);
    const web::testing::FixedAdvanceTextMeasurer measurer;
    web::DocumentPipelineOutput built =
        web::process_top_level_document(html, web::FetchedTexts{}, {800, 600}, measurer);
    elements = built.document.nodes.size();
    page = std::make_unique<scene::Page>("https://bench.test/", std::move(built.document), std::move(built.paint),
                                         std::move(built.form_controls));
    host = std::make_unique<BenchHost>(*page);
    input = std::make_unique<scene::WebInput>(*host);
    geometry.rebuild(*page->document().borrow(), *page->paint().borrow(), {});
    paint = page->paint_output(1);
  }
  scene::WebInputFrame frame() {
    scene::WebInputFrame f;
    f.page = page.get();
    f.viewport = {0, 0, 800, 600};
    f.geometry = &geometry;
    f.paint_output = paint;
    f.viewport_scroll = &page->scroll;
    f.content_size = {800, 100000};
    return f;
  }

  std::string html;
  std::size_t elements = 0;
  std::unique_ptr<scene::Page> page;
  std::unique_ptr<BenchHost> host;
  std::unique_ptr<scene::WebInput> input;
  scene::PageGeometry geometry;
  const web::PaintOutput* paint = nullptr;
};

// Moves that keep their target, over the 5,000-element page (`size` -1) or a card page.
void pointer_moves_same_target(benchmark::State& state, int size) {
  Bench bench(size);
  bench.input->cursor_moved(bench.frame(), 10, 10);
  float x = 10;
  for (auto _ : state) {
    x = x == 10 ? 20 : 10;
    bench.input->cursor_moved(bench.frame(), x, 10);
    // The coalesced move waits for a tick; one per move keeps the queue as a frame would.
    benchmark::DoNotOptimize(bench.host->run_tick().events);
  }
  state.counters["nodes"] = static_cast<double>(bench.elements);
}

// Moves from one :hover box to the other, over the same pages.
void pointer_moves_hover_restyle(benchmark::State& state, int size) {
  Bench bench(size);
  float y = 10;
  for (auto _ : state) {
    y = y == 10 ? 50 : 10;
    bench.input->cursor_moved(bench.frame(), 10, y);
    benchmark::DoNotOptimize(bench.page->hover_set.size());
  }
  state.counters["nodes"] = static_cast<double>(bench.elements);
}

void BM_PointerMoveSameTarget(benchmark::State& state) { pointer_moves_same_target(state, -1); }
BENCHMARK(BM_PointerMoveSameTarget)->Unit(benchmark::kMicrosecond);

void BM_PointerMoveHoverRestyle(benchmark::State& state) { pointer_moves_hover_restyle(state, -1); }
BENCHMARK(BM_PointerMoveHoverRestyle)->Unit(benchmark::kMicrosecond);

#ifdef MORVA_COMMIT_PAGE_1K
// The same moves over the probe at the top of the card pages of about 1,000, 5,000 and 20,000 elements: a move
// should cost the same on each.
void BM_PointerMoveSameTargetByPageSize(benchmark::State& state) {
  pointer_moves_same_target(state, static_cast<int>(state.range(0)));
}
BENCHMARK(BM_PointerMoveSameTargetByPageSize)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

void BM_PointerMoveHoverRestyleByPageSize(benchmark::State& state) {
  pointer_moves_hover_restyle(state, static_cast<int>(state.range(0)));
}
BENCHMARK(BM_PointerMoveHoverRestyleByPageSize)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

// Moves over the top of the card pages with 20 registered scroll containers there, as a page of panels has:
// each move asks, for every container, whether the pointer is over its scrollbar, where its box now sits.
void BM_PointerMoveOverScrollContainersByPageSize(benchmark::State& state) {
  std::string panels = "<div id=panels>";
  for (int i = 0; i < 20; ++i) {
    panels += "<div id=panel" + std::to_string(i) +
              " style='display:inline-block;width:30px;height:30px;overflow:auto'><div style='height:90px'></div>"
              "</div>";
  }
  panels += "</div>";
  std::string html = web::testing::commit_card_page_markup(kCardPages[state.range(0)], kCardPages[0]);
  const std::size_t body = html.find("<body>");
  html.insert(body == std::string::npos ? 0 : body + 6, panels);
  Bench bench(html);
  scene::WebScrollRegistry registry;
  {
    const auto document = bench.page->document().borrow();
    for (int i = 0; i < 20; ++i) {
      const auto found = document->id_index.find("panel" + std::to_string(i));
      if (found == document->id_index.end()) {
        state.SkipWithError("a panel is missing");
        return;
      }
      registry.view_scroll_states[std::to_string(found->second)] = {};
    }
  }
  scene::WebInputFrame frame = bench.frame();
  frame.scroll_registry = &registry;
  float x = 10;
  for (auto _ : state) {
    x = x == 10 ? 40 : 10;
    bench.input->cursor_moved(frame, x, 200);
    benchmark::DoNotOptimize(bench.host->run_tick().events);
  }
  state.counters["nodes"] = static_cast<double>(bench.elements);
}
BENCHMARK(BM_PointerMoveOverScrollContainersByPageSize)->Arg(0)->Arg(2)->Unit(benchmark::kMicrosecond);
#endif

void BM_WheelStep(benchmark::State& state) {
  Bench bench;
  bench.input->cursor_moved(bench.frame(), 50, 130);  // over the scroll container
  float notches = -1;
  int steps = 0;
  for (auto _ : state) {
    if (++steps % 40 == 0) notches = -notches;  // back and forth inside its 4,900 px of travel
    benchmark::DoNotOptimize(bench.input->mouse_wheel(bench.frame(), scene::wheel_step_from_notches(0, notches)));
  }
}
BENCHMARK(BM_WheelStep)->Unit(benchmark::kMicrosecond);

void BM_SelectionDragStep(benchmark::State& state) {
  Bench bench;
  bench.input->cursor_moved(bench.frame(), 2, 188);
  bench.input->mouse_input(bench.frame(), true, scene::WindowButton::Left);
  float x = 100;
  for (auto _ : state) {
    x = x == 100 ? 300 : 100;
    bench.input->cursor_moved(bench.frame(), x, 188);
  }
  bench.input->mouse_input(bench.frame(), false, scene::WindowButton::Left);
  state.counters["selected_bytes"] = static_cast<double>(bench.input->document_selection_text(bench.frame()).size());
}
BENCHMARK(BM_SelectionDragStep)->Unit(benchmark::kMicrosecond);

void BM_LayoutReadGeometryBuild(benchmark::State& state) {
  Bench bench;
  js::LayoutReadState layout(base::SharedCell<js::PageLocation>(js::PageLocation{}),
                             base::SharedCell<js::PageHistory>(js::PageHistory(js::HistoryEntry{})));
  std::size_t bytes = 0;
  std::uint64_t generation = 0;
  for (auto _ : state) {
    const auto document = bench.page->document().borrow();
    scene::WebDocumentGeometry built = scene::build_web_document_geometry(*document, layout, 0, 0, ++generation);
    bytes = layout.rect_cache.capacity_bytes() + built.nodes.capacity() * sizeof(scene::WebNodeGeometry);
    benchmark::DoNotOptimize(built.nodes.data());
  }
  state.counters["nodes"] = static_cast<double>(bench.elements);
  state.counters["bytes_per_layout"] = static_cast<double>(bytes);
}
BENCHMARK(BM_LayoutReadGeometryBuild)->Unit(benchmark::kMicrosecond);

}  // namespace
