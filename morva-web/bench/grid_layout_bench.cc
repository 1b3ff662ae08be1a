// Grid layout of one container holding many automatic items with a little text each, in sparse and dense row
// flow and in column flow: placement searches the grid for every item, so its cost per item must stay small.
#include <benchmark/benchmark.h>

#include <string>

#include "morva-web/layout/step3_compute_size/grid_flow.h"
#include "morva-web/pipeline/resolve/grid/grid.h"
#include "morva-web/testing/fake_layout_host.h"
#include "morva-web/testing/fixed_advance_text_measurer.h"

namespace morva::web {
namespace {

using testing::block_style;
using testing::FakeLayoutHost;

// A grid of four auto columns; every fifth item spans two columns, so dense flow has holes to fill.
FakeLayoutHost grid_of(int items, css::GridAutoFlow flow) {
  FakeLayoutHost host;
  css::ComputedStyle grid = block_style(css::Display::Grid);
  grid.grid_template_columns = parse_grid_track_list("repeat(4, auto)", 16.0f, {800.0f, 600.0f}).tracks;
  grid.grid_auto_flow = flow;
  grid.column_gap = grid.row_gap = 4.0f;
  host.add(std::nullopt, grid);
  for (int i = 0; i < items; ++i) {
    css::ComputedStyle item = block_style();
    if (i % 5 == 0) item.grid_column_span = 2;
    const NodeId id = host.add(0, item);
    host.add_text(id, "cell " + std::to_string(i));
  }
  return host;
}

void lay_out_grid(benchmark::State& state, css::GridAutoFlow flow) {
  const FakeLayoutHost host = grid_of(static_cast<int>(state.range(0)), flow);
  const testing::FixedAdvanceTextMeasurer measurer;
  for (auto _ : state) {
    LayoutMaps maps;
    const float height = layout_grid_container(host, ContainerFrame{0, 0.0f, 0.0f, 800.0f, 800.0f, 600.0f}, measurer,
                                               maps, std::nullopt);
    benchmark::DoNotOptimize(height);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_GridRowFlow(benchmark::State& state) { lay_out_grid(state, css::GridAutoFlow::Row); }
void BM_GridDenseFlow(benchmark::State& state) { lay_out_grid(state, css::GridAutoFlow::Dense); }
void BM_GridColumnFlow(benchmark::State& state) { lay_out_grid(state, css::GridAutoFlow::Column); }
BENCHMARK(BM_GridRowFlow)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GridDenseFlow)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GridColumnFlow)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace morva::web
