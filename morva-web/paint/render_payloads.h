// The paint step, run after the position pass: every node of the document gets its render kind, its text paint
// runs and the paint records frame painting reads (a paragraph's flow, a list item's marker, a replaced
// element's geometry and source, a form control's record, the gradient area of text painted with
// `background-clip: text`), written to the document's paint table. Payloads whose records fall short of what
// their render kind promises are logged; they are written all the same.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "morva-css/computed_style.h"
#include "morva-web/dom/view_document.h"
#include "morva-web/layout/document_layout_host.h"
#include "morva-web/layout/size_pass_output.h"
#include "morva-web/paint/paint_table.h"

namespace morva::web {

// The logger the payload contract violations are written to.
inline constexpr std::string_view kRenderPayloadsLogger = "morva_web::layout::step4_compute_position::render_payloads";

// What one node is given; each optional member stays empty unless its step fills it.
struct RenderPayload {
  NodeId node_id = 0;
  RenderKind render_kind = RenderKind::None;
  std::optional<ElementTextPaint> element_text_paint;
  std::optional<ReplacedPaintGeometry> replaced_paint;
  std::optional<std::string> replaced_paint_source;
  std::optional<std::pair<TextGradientArea, std::vector<css::BackgroundImage>>> text_gradient;
  std::optional<FormControlPaint> form_control_paint;
  std::optional<ListItemMarkerPaint> list_item_marker_paint;
  std::optional<ParagraphFlowPaint> paragraph_flow_paint;
};

// Builds, checks and writes the payload of every node under the document root, then rebuilds every list
// item's marker with the size pass's measured records (`measured`; none after a subtree relayout).
void check_render_payloads(ViewDocument& document, PaintTable& paint,
                           const NodeIdMap<LayoutBox>* measured);
// The paint step after a whole-document position pass, which placed every box anew: every node's replaced
// geometry and text paint runs are dropped (nodes outside the document's tree keep none), then
// `check_render_payloads` over the document.
void build_paint_records(ViewDocument& document, PaintTable& paint,
                         const NodeIdMap<LayoutBox>* measured);
// The same for the nodes of `ids` alone, markers without measured records. A payload reads only its node, the
// node's ancestors and its descendants, so after a change inside a subtree the subtree and its ancestors are
// all that can change.
void check_render_payloads(ViewDocument& document, PaintTable& paint, std::span<const NodeId> ids);

// The payload of one live node, with its paragraph flow built from the render kinds and text paint runs its
// descendants hold in `paint`; none for an id without a live node.
[[nodiscard]] std::optional<RenderPayload> build_render_payload(const ViewDocument& document,
                                                                const PaintTable& paint, NodeId id);

// The texts the controls of `paint` show, for a layout host to measure them by; `paint` must outlive it.
[[nodiscard]] ShownTextSource shown_texts(const PaintTable& paint);

// Gives each select that paints a select record the width of its widest option label, as layout measured it
// (`measure_select_option_widths`); other ids are passed over.
void write_option_label_widths(PaintTable& paint, std::span<const std::pair<NodeId, std::optional<float>>> widths);

// Logs, in order, every payload whose records fall short of what its render kind promises: an image without
// its source or geometry, a paragraph without its flow, a list item without its marker. Never stops anything.
void log_payload_contract_violations(const ViewDocument& document, std::span<const RenderPayload> payloads);

// Gives a live text node what the payloads give it for `background-clip: text` on an ancestor: the nearest
// such ancestor's gradient area, and in its own style that clip and the ancestor's gradient; a text node
// under no such ancestor loses all three. Lets a restyle, which computes the text's style afresh, keep what
// layout wrote into it. Does nothing for other nodes.
void refresh_text_gradient(ViewDocument& document, PaintTable& paint, NodeId id);

// `Paragraph` for a `p`, `None` for a comment, otherwise `FlexBox` for display flex and inline-flex and `Box`.
[[nodiscard]] RenderKind default_render_kind(const ViewNode& node);

// The text of a text node, nothing for a comment, the concatenated text of an element's descendants.
[[nodiscard]] std::string text_content(const ViewDocument& document, NodeId id);

}  // namespace morva::web
