// A page built from HTML at 800 × 600 with fixed-advance text, and its script runtime, for the benchmarks that
// run input through a page's scripts.
#pragma once

#include <memory>
#include <string>

#include "morva-base/error.h"
#include "morva-scene/page/runtime/page_runtime_construction.h"
#include "morva-scene/page/runtime/web_page_runtime.h"
#include "morva-web/runtime/commit/document_pipeline.h"
#include "morva-web/testing/fixed_advance_text_measurer.h"

namespace morva::scene::bench {

// Members are destroyed in reverse order, so the runtime goes before the documents held beside it.
struct BenchRuntime {
  SharedDocuments documents;
  std::unique_ptr<WebPageRuntime> runtime;
};

// Builds the document first and then the runtime over it; a construction error is returned to the
// caller. The 800 × 600 given to the layout has to agree with the viewport in the runtime's
// inputs.
inline base::Result<BenchRuntime> bench_runtime(const std::string& html) {
  const web::testing::FixedAdvanceTextMeasurer measurer;
  web::DocumentPipelineOutput built = web::process_top_level_document(html, web::FetchedTexts{}, {800, 600}, measurer);
  // Counted before the document is moved from below, since the dirty set is sized by it.
  const std::size_t live_nodes = built.document.nodes.size();
  SharedDocuments documents{base::SharedCell<web::ViewDocument>(std::move(built.document)),
                            base::SharedCell<web::FormControlStates>(std::move(built.form_controls)),
                            base::SharedCell<web::PaintTable>(std::move(built.paint)),
                            base::SharedCell<web::DirtySet>(web::DirtySet(live_nodes))};
  PageRuntimeInputs inputs;
  inputs.viewport_width = 800;
  inputs.viewport_height = 600;
  inputs.page_url = "https://bench.test/";
  // Assigned as a copy, because `documents` itself is moved into the result at the end.
  inputs.shared_documents = documents;
  MORVA_TRY_ASSIGN(std::unique_ptr<WebPageRuntime> runtime, construct_web_page_runtime(inputs));
  return BenchRuntime{std::move(documents), std::move(runtime)};
}

}  // namespace morva::scene::bench
