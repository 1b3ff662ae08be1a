// The shared value readers over the colour and length tables of their tests: items_per_second is calls per
// second (ns per call = 1e9 / items_per_second), allocs_per_call the heap allocations each call makes (the
// common path should make none).
#include <benchmark/benchmark.h>

#include "heap_allocations.h"
#include "morva-web/style/values/calc.h"
#include "morva-web/style/values/color_parse.h"

namespace {

constexpr const char* kColors[] = {
    "rgb(255 0 0 / 50%)", "rgba(0, 128, 255, .25)", "rgb(300 -20 0)", "#0f08", "RebeccaPurple",
    "hsl(210 50% 40%)", "hsla(120, 100%, 25%, 0.4)", "hsl(0.5turn 100% 50%)", "hsl(-120deg 100% 50%)",
    "hwb(150 25% 25%)", "lab(29.2345% 39.3825 20.0664)", "lch(52.2345% 72.2 56.2)",
    "oklch(62.8% 0.2577 29.23)", "oklch(70% 0.1 200)", "color(srgb-linear 0.5 0.5 0.5)",
    "color(display-p3 0.6 0.6 0.6)", "color(a98-rgb 1 0 0)", "rgb(255, 0 0)", "rgb(10%, 20, 30)",
    "rgb(none, 0, 0)", "#12345",
};

constexpr const char* kMixes[] = {
    "color-mix(in srgb, red 25%, blue)", "color-mix(in srgb, red, blue 75%)",
    "color-mix(in srgb, white 20%, black)", "color-mix(in srgb, red 30%, blue 30%)",
    "color-mix(in srgb, red 70%, blue 50%)", "color-mix(in srgb, blue 40%, transparent)",
    "color-mix(in srgb, rgb(255 0 0 / 50%), blue)", "color-mix(in oklab, red, blue)",
};

// The single-token lengths: the common path, which builds no tree.
constexpr const char* kLengths[] = {"2.54cm", "1e1px", "+.5rem", "10Px", "50%", "0", "100dvh", "12pt"};

// calc() and clamp() forms; a tree that survives simplification allocates its nodes.
constexpr const char* kCalcs[] = {
    "calc(100vh - 64px)",      "calc(100dvh - 1rem)",  "calc(1.5 * 1rem)",   "calc((100% - 2rem) / 3)",
    "calc(100% / 3)",          "calc(2*3px)",          "calc(1in - 1cm)",    "calc(-1 * 10px)",
    "calc(1px /* c */ + 2px)", "calc(1px+ 2px)",       "calc(100%-20px)",    "calc(1px + 1ch)",
    "calc(min(1px, 2%))",
};

template <typename Reader, std::size_t N>
void run_table(benchmark::State& state, const char* const (&table)[N], Reader read) {
  const std::size_t before = morva::web::bench::heap_allocations();
  std::size_t calls = 0;
  for (auto _ : state) {
    for (const char* text : table) benchmark::DoNotOptimize(read(text));
    calls += N;
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(calls));
  state.counters["allocs_per_call"] = static_cast<double>(morva::web::bench::heap_allocations() - before) / static_cast<double>(calls);
}

void BM_ParseColor(benchmark::State& state) { run_table(state, kColors, morva::web::parse_color); }
void BM_ParseColorMix(benchmark::State& state) { run_table(state, kMixes, morva::web::parse_color); }
void BM_ReadLengthPercentage(benchmark::State& state) {
  run_table(state, kLengths, morva::web::read_length_percentage);
}
void BM_ReadLengthPercentageCalc(benchmark::State& state) {
  run_table(state, kCalcs, morva::web::read_length_percentage);
}
void BM_ParseClamp(benchmark::State& state) {
  static constexpr const char* kClamps[] = {"clamp(1rem, 2.5vw, 2rem)", "clamp(1rem, 1rem + 2vw, 3rem)"};
  run_table(state, kClamps, morva::web::parse_clamp);
}

BENCHMARK(BM_ParseColor);
BENCHMARK(BM_ParseColorMix);
BENCHMARK(BM_ReadLengthPercentage);
BENCHMARK(BM_ReadLengthPercentageCalc);
BENCHMARK(BM_ParseClamp);

}  // namespace
