#include "morva-web/runtime/commit/document_pipeline.h"

#include "morva-web/layout/document_layout_host.h"
#include "morva-web/layout/layout_host.h"
#include "morva-web/layout/position_pass.h"
#include "morva-web/layout/size_pass.h"
#include "morva-web/paint/render_payloads.h"
#include "morva-web/runtime/divergence_trace.h"
#include "morva-web/runtime/commit/iframe_documents.h"
#include "morva-web/runtime/commit/responsive_images.h"
#include "morva-web/style/cascade/cascade_pass.h"
#include "morva-web/style/cascade/style_stage.h"

namespace morva::web {

LayoutOutput run_layout_sequence(ViewDocument& document, PaintTable& paint, ViewportSize viewport,
                                 const TextMeasurer& measurer, std::uint32_t depth) {
  pick_responsive_images(document, viewport.width, viewport.height);
  // One host serves the size pass and the select labels; the passes between write node geometry only, never
  // the node map or child lists the host reads.
  ViewDocumentLayoutHost host = build_whole_document_host(document.nodes, document.root);
  host.set_shown_texts(shown_texts(paint));
  // Every node's lines are built anew: the old ones and the paint records made from them go first, so that a
  // long text is not held by its old lines and its new ones at once.
  drop_text_fragments(document);
  paint.drop_text_paint_runs();
  paint.drop_paragraph_flow_paint();
  SizePassOutput sizes = compute_sizes(host, viewport.width, viewport.height, measurer);
  // The position pass gives back the tables only it reads before the paint step grows the heap.
  compute_positions_taking_texts(document, sizes);
  // The paint step reads the viewport of the layout before this one (a select's popup is placed in it).
  build_paint_records(document, paint, &sizes.boxes.boxes);
  const ViewportWindow previous = document.viewport_window.value_or(ViewportWindow{});
  document.viewport_window = ViewportWindow{
      .scroll_x = previous.scroll_x, .scroll_y = previous.scroll_y, .width = viewport.width, .height = viewport.height};
  write_option_label_widths(paint, measure_select_option_widths(document, host, measurer));
  resolve_iframe_documents(document, paint, measurer, depth);
  sizes.boxes.boxes = {};
  return sizes;
}

namespace {

DocumentPipelineOutput style_and_lay_out(BuiltDocument built, ViewportSize viewport, const TextMeasurer& measurer,
                                         std::uint32_t depth) {
  run_style_stage(built.document, viewport.width, viewport.height);
  PaintTable paint;
  LayoutOutput layout = run_layout_sequence(built.document, paint, viewport, measurer, depth);
  return {std::move(built.document), std::move(layout), std::move(built.form_controls), std::move(paint)};
}

}  // namespace

DocumentPipelineOutput run_document_pipeline(std::string_view html, const FetchedTexts& fetched,
                                             ViewportSize viewport, const TextMeasurer& measurer,
                                             std::uint32_t depth) {
  return style_and_lay_out(build_view_document(html, fetched), viewport, measurer, depth);
}

DocumentPipelineOutput process_top_level_document(std::string_view html, const FetchedTexts& fetched,
                                                  ViewportSize viewport, const TextMeasurer& measurer) {
  return run_document_pipeline(html, fetched, viewport, measurer, 0);
}

DocumentPipelineOutput process_built_document(BuiltDocument built, ViewportSize viewport,
                                              const TextMeasurer& measurer) {
  return style_and_lay_out(std::move(built), viewport, measurer, 0);
}

LayoutOutput restyle_and_layout(ViewDocument& document, PaintTable& paint, ViewportSize viewport,
                                const TextMeasurer& measurer) {
  run_style_stage(document, viewport.width, viewport.height);
  return run_layout_sequence(document, paint, viewport, measurer, 0);
}

LayoutOutput relayout_document(ViewDocument& document, PaintTable& paint, ViewportSize viewport,
                               const TextMeasurer& measurer) {
  LayoutOutput layout = run_layout_sequence(document, paint, viewport, measurer, 0);
  check_layout_divergence(document, "layout-post");
  return layout;
}

}  // namespace morva::web
