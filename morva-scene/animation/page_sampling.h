// A laid-out page as a window shows it `at_ms` after it was first painted, without scripts: the CSS animations its
// styles name start at the first frame and run `at_ms`, and their values are laid over the document (layout
// values committed, paint values in the overlay the paint output is built with).
#pragma once

#include "morva-base/shared_cell.h"
#include "morva-scene/animation/page_animations.h"
#include "morva-web/paint/paint_output.h"
#include "morva-web/runtime/commit/document_pipeline.h"

namespace morva::scene {

// Moves `pipeline`'s document to `at_ms` with `animations` (which keeps the values) and gives the paint output
// built with them.
[[nodiscard]] web::PaintOutput sample_page_animations(web::DocumentPipelineOutput& pipeline, PageAnimations& animations,
                                                      float at_ms, web::ViewportSize viewport,
                                                      const web::TextMeasurer& measurer);

// The same over a document and its paint records held in cells (a live page's, left in place).
[[nodiscard]] web::PaintOutput sample_page_animations(const base::SharedCell<web::ViewDocument>& document,
                                                      const base::SharedCell<web::PaintTable>& paint,
                                                      PageAnimations& animations, float at_ms,
                                                      web::ViewportSize viewport, const web::TextMeasurer& measurer);

}  // namespace morva::scene
