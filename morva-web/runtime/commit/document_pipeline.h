// The whole-document pipeline: HTML text to a styled, laid-out document, and the layout sequence that every
// whole-document layout runs (a page built from scratch, a restyle, a relayout, a static iframe document).
#pragma once

#include <cstdint>
#include <string_view>

#include "morva-web/dom/build.h"
#include "morva-web/dom/form_controls/form_control_state.h"
#include "morva-web/dom/view_document.h"
#include "morva-web/layout/size_pass_output.h"
#include "morva-web/layout/text_measurer.h"
#include "morva-web/paint/paint_table.h"

namespace morva::web {

// What a whole-document layout leaves the caller: the size pass's record once the position pass has used it,
// without the working tables (box records with their flex and grid plans, and the fragments and text
// fragments, which now sit on the nodes).
using LayoutOutput = SizePassOutput;

// A viewport in CSS pixels.
struct ViewportSize {
  float width = 0.0f;
  float height = 0.0f;
};

// A built page: the styled and laid-out document, its layout output, the form-control states seeded while it
// was built, and the paint records the paint step built after layout. The page owns the stages' per-node
// tables; the document holds only its nodes.
struct DocumentPipelineOutput {
  ViewDocument document;
  LayoutOutput layout;
  FormControlStates form_controls;
  PaintTable paint;
};

// Static iframe documents nest at most this many levels below a top-level document.
inline constexpr std::uint32_t kMaxStaticFrameDepth = 3;

// Builds the document from `html` (external scripts and sheets from `fetched`), runs the style stage over it,
// then the layout sequence at `viewport`. `depth` is 0 for a page and one more than the enclosing document's
// for a static iframe document. Never fails: bad markup is repaired and bad sheets are dropped.
[[nodiscard]] DocumentPipelineOutput run_document_pipeline(std::string_view html, const FetchedTexts& fetched,
                                                           ViewportSize viewport, const TextMeasurer& measurer,
                                                           std::uint32_t depth);

// `run_document_pipeline` at depth 0.
[[nodiscard]] DocumentPipelineOutput process_top_level_document(std::string_view html, const FetchedTexts& fetched,
                                                                ViewportSize viewport,
                                                                const TextMeasurer& measurer);

// The style stage and the layout sequence at depth 0 over a top-level document built already, so that the
// caller can build it from a page it parsed before and drop the parse tree first.
[[nodiscard]] DocumentPipelineOutput process_built_document(BuiltDocument built, ViewportSize viewport,
                                                            const TextMeasurer& measurer);

// Runs the style stage again over the live tree and then the layout sequence at depth 0. Node ids, the
// detached arena and the scroll offsets stay; styles, geometry, paint records, picture sources and static
// iframe documents are replaced.
[[nodiscard]] LayoutOutput restyle_and_layout(ViewDocument& document, PaintTable& paint, ViewportSize viewport,
                                              const TextMeasurer& measurer);

// Lays an already styled document out again from scratch (the layout sequence at depth 0, no cascade), then
// writes the divergence trace under "layout-post".
[[nodiscard]] LayoutOutput relayout_document(ViewDocument& document, PaintTable& paint, ViewportSize viewport,
                                             const TextMeasurer& measurer);

// The layout sequence on a styled document: responsive images for the viewport, the size pass over a host
// built for this run (controls measured by the text `paint` shows), the position pass, the paint step into
// `paint`, the viewport window (scroll offsets kept, 0, 0 when there was none), select option widths, and the
// static iframe documents at `depth`.
[[nodiscard]] LayoutOutput run_layout_sequence(ViewDocument& document, PaintTable& paint, ViewportSize viewport,
                                               const TextMeasurer& measurer, std::uint32_t depth);

}  // namespace morva::web
