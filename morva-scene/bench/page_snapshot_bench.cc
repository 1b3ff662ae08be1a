// The live page's element snapshot the developer tools read, made over the laid-out page of about 5,000 elements:
// what each commit costs while they are open.
#include <benchmark/benchmark.h>

#include <string>

#include "morva-base/text.h"
#include "morva-scene/window/input/scene_page_host.h"
#include "morva-web/runtime/commit/document_pipeline.h"
#include "morva-web/testing/fixed_advance_text_measurer.h"

namespace {

using namespace morva;

void BM_PageElementSnapshot(benchmark::State& state) {
  const std::string html = base::read_utf8_file(MORVA_PAGE_5K).value();
  const web::testing::FixedAdvanceTextMeasurer measurer;
  const web::DocumentPipelineOutput built =
      web::process_top_level_document(html, web::FetchedTexts{}, {800, 600}, measurer);
  std::size_t elements = 0;
  for (auto _ : state) {
    const scene::PageSnapshot snapshot = scene::snapshot_page_elements(built.document);
    elements = snapshot.elements.size();
    benchmark::DoNotOptimize(snapshot.rects.size());
  }
  state.counters["elements"] = static_cast<double>(elements);
}
BENCHMARK(BM_PageElementSnapshot)->Unit(benchmark::kMicrosecond);

}  // namespace
