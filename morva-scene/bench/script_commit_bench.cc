// A page script's one-paragraph change in the window runner, on the card pages of about 1,000, 5,000 and 20,000
// elements (make_large_page.py at 4, 17 and 67 sections; each article a fixed-size card in a grid, the middle
// card the same on every page) in an 800 × 600 window under a private Xvfb with SwiftShader:
// - BM_ParagraphTextToFrame: the script replaces the middle card's first paragraph text, then the runner commits
//   it and draws and presents the next frame; the figure is the write to the presented frame, the counter
//   commit_us the commit alone (what the "commit" record's dur_us reports) and paint_us the paint output the
//   frame then draws, brought up to date with the write; commit_cpu_us and paint_cpu_us are the same steps in
//   the thread's CPU time, which a loaded machine disturbs less, and process_cpu_ms a whole turn's CPU time over
//   every thread of the process (the software GPU driver's drawing included);
// - BM_ParagraphTextOffsetHeight: the same write and, in the same script, the paragraph's offsetHeight, which lays
//   out what the write changed at once.
// Neither should grow with the page: the write changes one card.
#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "morva-base/env.h"
#include "morva-base/testing/xvfb_fixture.h"
#include "morva-base/text.h"
#include "morva-scene/page/runtime/page_runtime.h"
#include "morva-scene/window/startup/app_loop_init.h"
#include "morva-scene/bench/whole_window.h"
#include "morva-scene/window/runner/runner_state.h"
#include "morva-web/testing/commit_card_pages.h"

namespace {

using namespace morva::scene;
using morva::scene::bench::WholeWindowFactory;

constexpr const char* kPageUrl = "https://bench.test/cards.html";
const char* const kPages[] = {MORVA_COMMIT_PAGE_1K, MORVA_COMMIT_PAGE_5K, MORVA_COMMIT_PAGE_20K};

// The bench's write: the middle card's first paragraph gets one of two texts of different line counts.
constexpr const char* kPrepare =
    "(() => { const cards = document.querySelectorAll('article');"
    "const p = cards[cards.length >> 1].querySelector('p');"
    "const texts = ['a shorter text', 'a somewhat longer text that wraps onto a few more lines'];"
    "let turn = 0;"
    "globalThis.__write = () => { p.textContent = texts[turn++ % 2]; };"
    "globalThis.__write_and_read = () => { p.textContent = texts[turn++ % 2]; return p.offsetHeight; };"
    "return p ? 'ok' : 'no paragraph'; })()";

double cpu_seconds(clockid_t clock) {
  timespec now{};
  clock_gettime(clock, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

double thread_cpu_seconds() { return cpu_seconds(CLOCK_THREAD_CPUTIME_ID); }

std::string card_page(int index) {
  return morva::web::testing::commit_card_page_markup(kPages[index], kPages[0]);
}

// The window showing the card page with its runtime, its first frames drawn; an error text when it cannot.
std::unique_ptr<bench::ShownPage> show_card_page(int index) {
  auto shown = bench::show_in_window(card_page(index), kPageUrl);
  if (!shown->error.empty()) return shown;
  RunnerState& runner = *shown->loop->state;
  for (int i = 0; i < 3; ++i) {
    runner.frame_needed = true;
    runner.handle_redraw();
    runner.about_to_wait_js_tick();
  }
  const std::optional<std::string> prepared = runner.page_runtime->eval_to_string(kPrepare);
  if (prepared != "ok") shown->error = "the card page's paragraph: " + prepared.value_or("threw");
  (void)runner.commit_page_writes();
  runner.frame_needed = true;
  runner.handle_redraw();
  return shown;
}

void BM_ParagraphTextToFrame(benchmark::State& state) {
  const auto shown = show_card_page(static_cast<int>(state.range(0)));
  if (!shown->error.empty()) {
    state.SkipWithError(shown->error.c_str());
    return;
  }
  RunnerState& runner = *shown->loop->state;
  double commit_seconds = 0;
  double paint_seconds = 0;
  double commit_cpu = 0;
  double paint_cpu = 0;
  const double process_started = cpu_seconds(CLOCK_PROCESS_CPUTIME_ID);
  for (auto _ : state) {
    (void)runner.page_runtime->eval_to_string("__write()");
    const auto started = std::chrono::steady_clock::now();
    const double cpu_started = thread_cpu_seconds();
    const bool committed = runner.commit_page_writes();
    const auto committed_at = std::chrono::steady_clock::now();
    const double cpu_committed = thread_cpu_seconds();
    commit_seconds += std::chrono::duration<double>(committed_at - started).count();
    commit_cpu += cpu_committed - cpu_started;
    if (!committed || !runner.frame_needed) {
      state.SkipWithError("the write asked for no frame");
      return;
    }
    // The frame draws this output; it is not built again for it.
    (void)runner.page_paint_output();
    paint_seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - committed_at).count();
    paint_cpu += thread_cpu_seconds() - cpu_committed;
    runner.handle_redraw();
  }
  const auto iterations = static_cast<double>(state.iterations());
  state.counters["commit_us"] = benchmark::Counter(commit_seconds * 1e6 / iterations);
  state.counters["paint_us"] = benchmark::Counter(paint_seconds * 1e6 / iterations);
  state.counters["commit_cpu_us"] = benchmark::Counter(commit_cpu * 1e6 / iterations);
  state.counters["paint_cpu_us"] = benchmark::Counter(paint_cpu * 1e6 / iterations);
  state.counters["process_cpu_ms"] =
      benchmark::Counter((cpu_seconds(CLOCK_PROCESS_CPUTIME_ID) - process_started) * 1e3 / iterations);
}
BENCHMARK(BM_ParagraphTextToFrame)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_ParagraphTextOffsetHeight(benchmark::State& state) {
  const auto shown = show_card_page(static_cast<int>(state.range(0)));
  if (!shown->error.empty()) {
    state.SkipWithError(shown->error.c_str());
    return;
  }
  RunnerState& runner = *shown->loop->state;
  for (auto _ : state) {
    const std::optional<std::string> height = runner.page_runtime->eval_to_string("__write_and_read()");
    if (!height || *height == "0") {
      state.SkipWithError("the paragraph read no height");
      return;
    }
  }
}
BENCHMARK(BM_ParagraphTextOffsetHeight)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

}  // namespace
