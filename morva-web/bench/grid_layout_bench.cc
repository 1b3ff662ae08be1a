// Grid layout of one container holding many automatic items with a little text each, in sparse and dense row
// flow and in column flow: placement searches the grid for every item, so its cost per item must stay small.
#include <benchmark/benchmark.h>

#include <string>

#include "morva-web/layout/grid/grid_flow.h"
#include "morva-web/style/values/grid.h"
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

// Grids nested `depth` deep, each holding the next grid beside a taller item, with a text leaf at the bottom:
// every level sizes its items and stretches the inner grid again, so the cost must not double per level.
void BM_NestedGrids(benchmark::State& state) {
  FakeLayoutHost host;
  css::ComputedStyle grid = block_style(css::Display::Grid);
  grid.grid_template_columns = parse_grid_track_list("auto 1fr", 16.0f, {800.0f, 600.0f}).tracks;
  NodeId parent = host.add(std::nullopt, grid);
  for (int level = 1; level < state.range(0); ++level) {
    // Each side item is taller than the grid beside it, so that grid is stretched and laid out again.
    css::ComputedStyle side = block_style();
    side.height = css::LengthPercentageAuto::px(static_cast<float>(500 - 10 * level));
    host.add_text(host.add(parent, side), "side " + std::to_string(level));
    parent = host.add(parent, grid);
  }
  host.add_text(host.add(parent, block_style()), "leaf text");
  const testing::FixedAdvanceTextMeasurer measurer;
  for (auto _ : state) {
    LayoutMaps maps;
    const float height =
        layout_grid_container(host, ContainerFrame{0, 0.0f, 0.0f, 800.0f, 800.0f, 600.0f}, measurer, maps, std::nullopt);
    benchmark::DoNotOptimize(height);
  }
}
BENCHMARK(BM_NestedGrids)->DenseRange(1, 12, 1)->Unit(benchmark::kMicrosecond);

void BM_GridRowFlow(benchmark::State& state) { lay_out_grid(state, css::GridAutoFlow::Row); }
void BM_GridDenseFlow(benchmark::State& state) { lay_out_grid(state, css::GridAutoFlow::Dense); }
void BM_GridColumnFlow(benchmark::State& state) { lay_out_grid(state, css::GridAutoFlow::Column); }
BENCHMARK(BM_GridRowFlow)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GridDenseFlow)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GridColumnFlow)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace morva::web
