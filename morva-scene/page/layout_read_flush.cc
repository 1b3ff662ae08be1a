#include "morva-scene/page/layout_read_flush.h"

#include <utility>

#include "morva-scene/page/document_geometry.h"
#include "morva-web/runtime/commit/document_commit.h"

namespace morva::scene {

void refill_layout_read_caches(const web::ViewDocument& document, js::LayoutReadState& state, float tx, float ty) {
  (void)build_web_document_geometry(document, state, tx, ty, 0);
}

js::LayoutFlush document_layout_flush(SharedDocuments documents, web::ViewportSize viewport,
                                      std::shared_ptr<const web::TextMeasurer> measurer) {
  return [documents = std::move(documents), viewport, measurer = std::move(measurer)](js::LayoutReadState& state) {
    // The commit takes the batch even when it is empty, and the set stays in its committing state until cleared.
    (void)web::document_commit(documents.document, documents.paint, documents.dirty, viewport, *measurer);
    documents.dirty.borrow_mut()->clear();
    float tx = 0;
    float ty = 0;
    if (const std::optional<web::ViewportWindow>& window = documents.document.borrow()->viewport_window) {
      tx = -window->scroll_x;
      ty = -window->scroll_y;
    }
    // A read asks for a node or a few: each record is worked out when it is first read.
    refill_layout_reads_on_demand(documents.document, state, tx, ty);
  };
}

js::ComputedStyleFill document_computed_style_fill(SharedDocuments documents) {
  return [document = std::move(documents.document)](js::LayoutReadState& state, js::NodeId node) {
    (void)cached_style_map(*document.borrow(), state, node);
  };
}

}  // namespace morva::scene
