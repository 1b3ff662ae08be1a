// The size pass over containers nested in one another: each level is a table whose cell holds a two-column grid,
// whose second cell is a flex row of a text item and the next level. Flex and grid layout each lay an item out
// more than once, so without reuse of identical subtree layouts the time would multiply with every level; the
// benchmark runs depths 1 to 12 so the growth per level can be read off.
#include <benchmark/benchmark.h>

#include "morva-web/layout/size_pass.h"
#include "morva-web/testing/fake_layout_host.h"
#include "morva-web/testing/fixed_advance_text_measurer.h"

namespace {

using morva::css::ComputedStyle;
using morva::css::Display;
using morva::web::NodeId;
using morva::web::testing::block_style;
using morva::web::testing::FakeLayoutHost;

constexpr const char* kLeafText = "lorem ipsum dolor sit amet";

// Adds one level under `parent` and returns the node the next level goes in.
NodeId add_level(FakeLayoutHost& host, NodeId parent) {
  ComputedStyle table = block_style(Display::Table);
  table.border_spacing = {2.0f, 2.0f};
  const NodeId table_id = host.add(parent, table, "table");
  const NodeId row = host.add(table_id, block_style(Display::TableRow), "tr");
  const NodeId cell = host.add(row, block_style(Display::TableCell), "td");

  ComputedStyle grid = block_style(Display::Grid);
  grid.grid_template_columns = {morva::css::GridTrackSize::fr(1), morva::css::GridTrackSize::fr(2)};
  grid.column_gap = 4.0f;
  const NodeId grid_id = host.add(cell, grid);
  host.add_text(host.add(grid_id, block_style()), kLeafText);

  ComputedStyle flex = block_style(Display::Flex);
  flex.column_gap = 4.0f;
  const NodeId flex_id = host.add(grid_id, flex);
  host.add_text(host.add(flex_id, block_style()), kLeafText);
  ComputedStyle deeper = block_style();
  deeper.flex_grow = 1.0f;
  return host.add(flex_id, deeper);
}

void BM_FlexInGridInTable(benchmark::State& state) {
  FakeLayoutHost host;
  NodeId at = host.add(std::nullopt, block_style(), "html");
  for (std::int64_t level = 0; level < state.range(0); ++level) at = add_level(host, at);
  host.add_text(at, kLeafText);
  const morva::web::testing::FixedAdvanceTextMeasurer measurer;
  std::size_t boxes = 0;
  for (auto _ : state) {
    const morva::web::SizePassOutput sizes = morva::web::compute_sizes(host, 1200.0f, 800.0f, measurer);
    boxes = sizes.box_rects.size();
    benchmark::DoNotOptimize(sizes);
  }
  state.counters["boxes"] = static_cast<double>(boxes);
}
BENCHMARK(BM_FlexInGridInTable)->DenseRange(1, 12)->Unit(benchmark::kMicrosecond);

}  // namespace
