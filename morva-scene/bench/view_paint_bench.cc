// One frame of a precompiled view: the styled layout tree built, laid out and painted, for a settings form of
// rows (a caption, a checkbox, a toggle and a select each), warm after the first frame as in the window.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "morva-scene/bench/bench_fonts.h"
#include "morva-scene/views/view_walk.h"
#include "zog-draw/painter/painter.h"
#include "zog-draw/text/system_text_provider.h"
#include "zog-text/testing/test_fonts.h"

namespace {

using morva::scene::bench::bench_fonts;

morva::ir::IrViewNode node(std::string id, morva::ir::ViewNodeKind kind) {
  morva::ir::IrViewNode n;
  n.id = std::move(id);
  n.kind = kind;
  return n;
}

// `rows` rows of four widgets under a column flex root.
morva::ir::IrViewDocument settings_form(std::int64_t rows) {
  using morva::ir::ViewNodeKind;
  morva::ir::IrViewDocument view;
  view.root = "root";
  auto root = node("root", ViewNodeKind::FlexContainer);
  root.computed_style.flex_direction = morva::css::FlexDirection::Column;
  view.nodes.push_back(root);
  for (std::int64_t i = 0; i < rows; ++i) {
    const std::string row = "row" + std::to_string(i);
    view.nodes.front().children.push_back(row);
    auto container = node(row, ViewNodeKind::FlexContainer);
    auto caption = node(row + "c", ViewNodeKind::Text);
    caption.attrs["text"] = std::string("Setting number ") + std::to_string(i);
    auto check = node(row + "k", ViewNodeKind::Checkbox);
    check.attrs["text"] = std::string("Enabled");
    auto toggle = node(row + "t", ViewNodeKind::ToggleSwitch);
    auto select = node(row + "s", ViewNodeKind::Select);
    select.attrs["option_labels"] = std::string("Low|Medium|High");
    container.children = {caption.id, check.id, toggle.id, select.id};
    view.nodes.push_back(container);
    for (auto* widget : {&caption, &check, &toggle, &select}) view.nodes.push_back(*widget);
  }
  return view;
}

void BM_ViewFrame(benchmark::State& state) {
  const morva::ir::IrViewDocument view = settings_form(state.range(0));
  const morva::ir::DataDocument data;
  morva::scene::ViewSceneState scene;
  std::size_t commands = 0;
  for (auto _ : state) {
    zog::draw::Painter painter(1, 1024, 768);
    auto size = morva::scene::paint_styled_tree(scene, painter, data, view, 1024, 768, 0, 0, *bench_fonts().provider);
    if (!size) state.SkipWithError("the view failed to paint");
    commands = painter.commands.size();
    benchmark::DoNotOptimize(painter.commands.data());
  }
  state.counters["nodes"] = static_cast<double>(view.nodes.size());
  state.counters["commands"] = static_cast<double>(commands);
}
BENCHMARK(BM_ViewFrame)->Arg(50)->Arg(500)->ArgNames({"rows"})->Unit(benchmark::kMillisecond);

}  // namespace
