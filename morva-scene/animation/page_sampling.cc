/*
 * Plays two animation frames over a laid-out page, one at time zero and one `at_ms` later, and
 * builds the paint output while the values are in place; the overload taking a pipeline wraps its
 * parts in cells and hands them back afterwards.
 */
#include "morva-scene/animation/page_sampling.h"

#include <utility>

namespace morva::scene {

web::PaintOutput sample_page_animations(const base::SharedCell<web::ViewDocument>& document,
                                        const base::SharedCell<web::PaintTable>& paint, PageAnimations& animations,
                                        float at_ms, web::ViewportSize viewport, const web::TextMeasurer& measurer) {
  base::SharedCell<web::DirtySet> dirty(web::DirtySet(document.borrow()->nodes.size()));
  // The first frame starts what the styles name; the frame `at_ms` later samples it.
  animations.advance(0.0f, *document.borrow());
  (void)animations.apply(document, paint, dirty, viewport, measurer);
  animations.advance(at_ms, *document.borrow());
  (void)animations.apply(document, paint, dirty, viewport, measurer);
  auto doc = document.borrow_mut();
  // Must outlive the paint build: the frames' animated styles are in place only while this lives.
  // Declared after `doc`, it is destroyed first, while the document is still borrowed.
  const FrameOverlaysInPlace frames_in_place = animations.frame_overlays_in_place(*doc);
  return web::build_paint_output(*doc, *paint.borrow(), animations.overlay(), {});
}

web::PaintOutput sample_page_animations(web::DocumentPipelineOutput& pipeline, PageAnimations& animations,
                                        float at_ms, web::ViewportSize viewport, const web::TextMeasurer& measurer) {
  base::SharedCell<web::ViewDocument> document(std::move(pipeline.document));
  base::SharedCell<web::PaintTable> paint(std::move(pipeline.paint));
  web::PaintOutput output = sample_page_animations(document, paint, animations, at_ms, viewport, measurer);
  // Until here `pipeline` holds moved-from parts.
  pipeline.document = std::move(*document.borrow_mut());
  pipeline.paint = std::move(*paint.borrow_mut());
  return output;
}

}  // namespace morva::scene
