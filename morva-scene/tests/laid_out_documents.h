// A page's shared documents built and laid out at 800 x 600 with the fixed-advance measurer, as a page's load
// leaves them, with a dirty set counting the page's live nodes.
#pragma once

#include <string_view>

#include "morva-scene/page/input/page_input.h"
#include "morva-web/runtime/commit/document_pipeline.h"
#include "morva-web/testing/fixed_advance_text_measurer.h"

namespace morva::scene::testing {

inline SharedDocuments laid_out_documents(std::string_view html) {
  static const web::testing::FixedAdvanceTextMeasurer measurer;
  web::DocumentPipelineOutput built = web::process_top_level_document(html, {}, {800, 600}, measurer);
  const std::size_t live_nodes = built.document.nodes.size();
  return SharedDocuments{base::SharedCell<web::ViewDocument>(std::move(built.document)),
                         base::SharedCell<web::FormControlStates>(std::move(built.form_controls)),
                         base::SharedCell<web::PaintTable>(std::move(built.paint)),
                         base::SharedCell<web::DirtySet>(web::DirtySet(live_nodes))};
}

}  // namespace morva::scene::testing
