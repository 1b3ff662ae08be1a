// A page drag's ghost every frame (its slice of the paint commands and their replay) for a dragged element of 200
// nodes in a page of about 1,000; and one step of another program's drag over a page with a script runtime (its
// DataTransfer filled with the types, dragenter or dragover dispatched, the decision read back).
#include <benchmark/benchmark.h>

#include <string>

#include "morva-scene/bench/bench_runtime.h"
#include "morva-scene/page/runtime/web_page_runtime.h"
#include "morva-scene/page/tick/page_event_delivery.h"
#include "morva-scene/page/tick/script_listener_side.h"
#include "morva-scene/page/transfer/external_drag.h"
#include "morva-scene/paint/controls/drag_ghost.h"
#include "morva-web/paint/paint_output.h"
#include "morva-web/runtime/commit/document_pipeline.h"
#include "morva-web/testing/fixed_advance_text_measurer.h"
#include "zog-draw/painter/painter.h"

namespace {

using namespace morva;

// 100 spans with a text each (200 nodes) under the dragged div, beside 400 other boxes.
std::string drag_page() {
  std::string html = "<!doctype html><body>";
  for (int i = 0; i < 400; ++i) html += "<p style='margin:2px;background:#eee'>row " + std::to_string(i) + "</p>";
  html += "<div id=dragged draggable=true style='width:300px;background:#fc0;border:1px solid #333'>";
  for (int i = 0; i < 100; ++i) html += "<span style='background:#09f'>item " + std::to_string(i) + "</span>";
  return html + "</div></body>";
}

void BM_DragGhostFrame(benchmark::State& state) {
  const std::string html = drag_page();
  const web::testing::FixedAdvanceTextMeasurer measurer;
  web::DocumentPipelineOutput built = web::process_top_level_document(html, web::FetchedTexts{}, {800, 600}, measurer);
  const web::NodeId dragged = built.document.id_index.at("dragged");
  std::size_t subtree = 0;
  built.document.visit_live_subtree(dragged, true, [&](web::NodeId, const web::ViewNode&) { ++subtree; });
  const web::PaintOutput output = web::build_paint_output(built.document, built.paint, {});
  const web::NodeGeometry& box = web::geometry(built.document, dragged);
  const scene::DragGhostRecord record{.present = true, .node = dragged, .rx = 40, .ry = 60, .rw = box.width,
                                      .rh = box.height};
  std::size_t commands = 0;
  for (auto _ : state) {
    zog::draw::Painter painter(1.0f, 800, 600);
    commands = scene::find_drag_ghost_commands(*output.stream.commands, dragged).size();
    scene::paint_drag_ghost(painter, record, &output.stream, {0, 0, 800, 600}, nullptr, {}, {});
    benchmark::DoNotOptimize(painter.commands.size());
  }
  state.counters["subtree_nodes"] = static_cast<double>(subtree);
  state.counters["slice_commands"] = static_cast<double>(commands);
  state.counters["page_commands"] = static_cast<double>(output.stream.commands->size());
}
BENCHMARK(BM_DragGhostFrame)->Unit(benchmark::kMicrosecond);

void BM_ExternalDragOverStep(benchmark::State& state) {
  const std::string html = drag_page();
  base::Result<scene::bench::BenchRuntime> made = scene::bench::bench_runtime(html);
  if (!made) {
    state.SkipWithError(made.error().one_line().c_str());
    return;
  }
  const scene::SharedDocuments& documents = made->documents;
  scene::WebPageRuntime& runtime = *made->runtime;
  // A drop zone as pages write one: its dragover accepts a copy.
  (void)js::eval_to_string(runtime.engine,
                           "var z = document.getElementById('dragged');"
                           "z.addEventListener('dragover', function (e) { e.preventDefault();"
                           " e.dataTransfer.dropEffect = 'copy'; });");
  scene::ScriptListenerSide side(runtime);
  scene::RuntimeDeliveryHooks hooks(runtime, side);
  scene::ExternalDragPayload payload;
  payload.items = {{"text/plain", "dragged words"}, {"text/uri-list", "https://a.test/"}};
  payload.file_names = {"a.txt", "b.png"};
  scene::ExternalDragPoint point;
  point.target = std::to_string(documents.document.borrow()->id_index.at("dragged"));
  const scene::ExternalDragFlush flush = [&](std::string_view) { (void)runtime.input->tick(side, &hooks); };
  scene::CursorIcon cursor = scene::CursorIcon::Default;
  for (auto _ : state) {
    point.client_x += 1;
    cursor = scene::external_drag_over(*runtime.input, point, payload, flush);
    benchmark::DoNotOptimize(cursor);
  }
  state.counters["copy_cursor"] = cursor == scene::CursorIcon::Copy ? 1 : 0;
}
BENCHMARK(BM_ExternalDragOverStep)->Unit(benchmark::kMicrosecond);

}  // namespace
