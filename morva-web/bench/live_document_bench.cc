// Script-driven changes of the live document: building elements the way a page script does, cloning them,
// pushing a viewport into a page with sticky nodes, and attribute writes on an element with many attributes.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "morva-web/dom/view_document.h"
#include "morva-web/layout/node_geometry.h"
#include "morva-web/layout/sticky_position.h"

namespace {

using morva::web::NodeId;
using morva::web::ViewDocument;

constexpr int kElements = 5'000;

// A live html > body tree; returns the body.
NodeId live_body(ViewDocument& document) {
  document.root = document.allocate_node_id();
  document.emplace_node(document.root, morva::web::NodeKind::element(),
                        morva::web::ElementTag(morva::web::TagKind::Html));
  const NodeId body = document.create_element("body");
  document.attach_child(document.root, body);
  return body;
}

// What a script building a list does: create each element, link it under a detached container, then attach
// the container once.
NodeId build_as_script(ViewDocument& document, NodeId body) {
  const NodeId container = document.create_element("ul");
  for (int i = 0; i < kElements; ++i) {
    const NodeId item = document.create_element("li");
    document.link_detached_child(container, item);
  }
  document.attach_child(body, container);
  return container;
}

void BM_BuildElementsAsAScript(benchmark::State& state) {
  for (auto _ : state) {
    auto document = std::make_unique<ViewDocument>();
    const NodeId body = live_body(*document);
    benchmark::DoNotOptimize(build_as_script(*document, body));
    // Freeing the 5,000 live nodes (each holds its computed style) is not part of building them.
    state.PauseTiming();
    document.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kElements);
}
BENCHMARK(BM_BuildElementsAsAScript)->Unit(benchmark::kMillisecond);

void BM_DeepCloneOfTheElements(benchmark::State& state) {
  ViewDocument document;
  const NodeId container = build_as_script(document, live_body(document));
  for (auto _ : state) {
    state.PauseTiming();
    ViewDocument copy = document;
    state.ResumeTiming();
    benchmark::DoNotOptimize(copy.clone_node(container, true));
  }
  state.SetItemsProcessed(state.iterations() * (kElements + 1));
}
BENCHMARK(BM_DeepCloneOfTheElements)->Unit(benchmark::kMillisecond);

void BM_SetViewportWindowWithStickyNodes(benchmark::State& state) {
  ViewDocument document;
  const NodeId container = build_as_script(document, live_body(document));
  const std::vector<NodeId> items = document.node(container)->children;
  for (std::size_t i = 0; i < items.size(); ++i) {
    morva::web::NodeGeometry& item = morva::web::mutable_geometry(document, items[i]);
    item.y = static_cast<float>(i) * 20.0f;
    item.width = 300.0f;
    item.height = 20.0f;
    if (i % 100 == 0) {  // 50 sticky headers
      item.sticky = morva::web::StickyRecord{.scroll_container = document.root, .top = 0.0f};
    }
  }
  float scroll = 0.0f;
  for (auto _ : state) {
    scroll = scroll > 90'000.0f ? 0.0f : scroll + 7.0f;
    benchmark::DoNotOptimize(set_viewport_window_unscrolled(document, 0.0f, scroll, 1280.0f, 800.0f));
  }
  state.counters["nodes"] = static_cast<double>(document.nodes.size());
}
BENCHMARK(BM_SetViewportWindowWithStickyNodes)->Unit(benchmark::kMicrosecond);

// A class or data- write on an element carrying 64 attributes, in the document (argument 1) or outside it (0).
void BM_AttributeWriteOnAManyAttributeElement(benchmark::State& state) {
  ViewDocument document;
  const NodeId body = live_body(document);
  const NodeId element = document.create_element("input");
  for (int i = 0; i < 60; ++i) document.set_attribute(element, "data-field-" + std::to_string(i), "value " + std::to_string(i));
  for (const char* name : {"type", "name", "placeholder", "value"}) document.set_attribute(element, name, "text");
  if (state.range(0) == 1) document.attach_child(body, element);
  const std::string classes[2] = {"card selected", "card"};
  std::size_t iteration = 0;
  for (auto _ : state) {
    const std::string& value = classes[iteration++ % 2];
    benchmark::DoNotOptimize(document.set_attribute(element, "class", value));
    benchmark::DoNotOptimize(document.set_attribute(element, "data-field-7", value));
  }
  state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_AttributeWriteOnAManyAttributeElement)->Arg(0)->Arg(1)->Unit(benchmark::kNanosecond);

}  // namespace
