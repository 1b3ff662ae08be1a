// The developer tools' cost per frame while open, and the cost of one copied node.
#include <string>

#include <benchmark/benchmark.h>

#include "morva-inspector/copied_node.h"
#include "morva-inspector/devtools_host.h"
#include "morva-inspector/panel.h"
#include "morva-scene/page/navigation/runtime_host.h"

namespace morva::inspector {
namespace {

void BM_ConsoleTab256Lines(benchmark::State& bench) {
  DevtoolsState state;
  state.active_tab = DevtoolsTab::Console;
  for (int i = 0; i < 256; ++i) {
    state.console_lines.push_back({i % 2 ? "js" : "layout", "console line number " + std::to_string(i),
                                   static_cast<ConsoleLine::Level>(i % 3)});
  }
  for (auto _ : bench) {
    zog::draw::Painter painter(1.0f, 1280, 900);
    build_devtools_panel(state, nullptr, nullptr, {}, painter, 1280, 200, 0);
    benchmark::DoNotOptimize(painter.commands.data());
  }
}
BENCHMARK(BM_ConsoleTab256Lines);

// A 5,000-node tree, every node expanded, with the last node selected: only the rows in view are built.
void BM_ElementsTab5000NodesExpanded(benchmark::State& bench) {
  ir::IrViewDocument doc;
  doc.root = "n0";
  DevtoolsState state;
  constexpr int kNodes = 5000;
  for (int i = 0; i < kNodes; ++i) {
    ir::IrViewNode node;
    node.id = "n" + std::to_string(i);
    node.kind = ir::ViewNodeKind::Box;
    for (int child = 4 * i + 1; child <= 4 * i + 4 && child < kNodes; ++child) {
      node.children.push_back("n" + std::to_string(child));
    }
    state.expanded_ids.insert(node.id);
    doc.nodes.push_back(std::move(node));
  }
  state.selected_id = "n4999";
  state.elements_scroll = 20 * 2500;
  for (auto _ : bench) {
    zog::draw::Painter painter(1.0f, 1280, 900);
    build_devtools_panel(state, &doc, nullptr, {}, painter, 1280, 200, 0);
    benchmark::DoNotOptimize(painter.commands.data());
  }
}
BENCHMARK(BM_ElementsTab5000NodesExpanded);

void BM_CopiedNodeWithStyle(benchmark::State& bench) {
  ir::IrViewNode node;
  node.id = "card";
  node.kind = ir::ViewNodeKind::Box;
  node.attrs.emplace("title", std::string("Hello"));
  node.attrs.emplace("ratio", 1.5);
  node.children = {"a", "b", "c"};
  node.computed_style.display = css::Display::Flex;
  node.computed_style.opacity = 0.5f;
  node.computed_style.font.size = 14.0f;
  for (auto _ : bench) benchmark::DoNotOptimize(copied_node_json(node));
}
BENCHMARK(BM_CopiedNodeWithStyle);

// Pointer moves over a shown view of 5,000 laid-out nodes while the panel is open: the scene's tables of boxes
// come from one layout and serve every event until the next.
void BM_PointerMoveOver5000LaidOutNodes(benchmark::State& bench) {
  std::unordered_map<std::string, morva::scene::ElementRect> rects;
  for (int i = 0; i < 5000; ++i) {
    rects.emplace("node-" + std::to_string(i),
                  morva::scene::ElementRect{0, 20.0f * static_cast<float>(i), 800, 20, i});
  }
  ir::IrViewDocument view;
  morva::scene::RuntimeHost::Parts parts;
  parts.viewport.rect = Rect{0, 0, 1280, 900};
  parts.scene.scene_view = &view;
  parts.element_rects = &rects;
  parts.element_rects_generation = 1;
  morva::scene::RuntimeHost runtime(std::move(parts));
  DevtoolsHost host(1280, 900, false);
  host.state().open = true;
  morva::scene::SceneEvent move{.kind = morva::scene::SceneEvent::Kind::Pointer,
                                .pointer_action = morva::scene::SceneEvent::kPointerMoved};
  float y = 0;
  for (auto _ : bench) {
    y = y >= 890 ? 0 : y + 1;
    move.position = std::pair{400.0f, y};
    benchmark::DoNotOptimize(host.handle_event(move, runtime));
  }
}
BENCHMARK(BM_PointerMoveOver5000LaidOutNodes);

}  // namespace
}  // namespace morva::inspector
