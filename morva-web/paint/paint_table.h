// What the paint step leaves for painting, kept beside the document by node id: each node's render kind, the
// text runs it paints, and the records only some nodes have (a replaced element's geometry and source, a form
// control's record and shown text, a list item's marker, a paragraph's flow, the gradient area of text painted
// with `background-clip: text`, the paint records of a static iframe's document). Built after layout, read by
// painting and hit testing.
#pragma once

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "morva-web/dom/node_table.h"
#include "morva-web/dom/optional_string.h"
#include "morva-web/paint/paint_records.h"
#include "morva-web/util/boxed.h"

namespace morva::web {

class PaintTable;

// The records that only some nodes have; each stays empty unless the paint step (or a form control's
// rebuild) fills it.
struct NodePaint {
  Boxed<ReplacedPaintGeometry> replaced_paint;
  OptionalString replaced_paint_source;
  Boxed<TextGradientArea> text_gradient_paint_area;
  Boxed<ElementTextPaint> element_text_paint;
  Boxed<FormControlPaint> form_control_paint;
  Boxed<ListItemMarkerPaint> list_item_marker_paint;
  Boxed<ParagraphFlowPaint> paragraph_flow_paint;
  // The paint records of the document a static iframe shows.
  std::shared_ptr<const PaintTable> frame;

  friend bool operator==(const NodePaint&, const NodePaint&) = default;
};

class PaintTable {
 public:
  [[nodiscard]] RenderKind render_kind(NodeId id) const { return render_kinds_[id]; }
  void set_render_kind(NodeId id, RenderKind kind) {
    if (kind != RenderKind::None || id < render_kinds_.size()) render_kinds_.at(id) = kind;
  }

  // The node's text as painted: its text fragments with the spaces between them folded into the runs.
  [[nodiscard]] const std::vector<PositionedTextFragment>& text_paint_runs(NodeId id) const {
    return text_paint_runs_[id];
  }
  void set_text_paint_runs(NodeId id, std::vector<PositionedTextFragment> runs) {
    if (!runs.empty() || id < text_paint_runs_.size()) text_paint_runs_.at(id) = std::move(runs);
  }
  // The runs of `id` to rewrite in place, reusing their storage; none when the table holds no row for `id`
  // and `grow` is false (so that writing no runs does not grow the table).
  [[nodiscard]] std::vector<PositionedTextFragment>* text_paint_runs_to_write(NodeId id, bool grow) {
    return grow || id < text_paint_runs_.size() ? &text_paint_runs_.at(id) : nullptr;
  }

  // The node's records; null when it has none.
  [[nodiscard]] const NodePaint* find(NodeId id) const { return records_[id].get(); }
  // The node's records for writing, made empty when it had none.
  [[nodiscard]] NodePaint& records(NodeId id) {
    Boxed<NodePaint>& row = records_.at(id);
    return row ? *row : row.emplace();
  }

  // One field of a node's records; null when absent.
  [[nodiscard]] const ReplacedPaintGeometry* replaced_paint(NodeId id) const {
    return field(id, &NodePaint::replaced_paint);
  }
  [[nodiscard]] const ElementTextPaint* element_text_paint(NodeId id) const {
    return field(id, &NodePaint::element_text_paint);
  }
  [[nodiscard]] const FormControlPaint* form_control_paint(NodeId id) const {
    return field(id, &NodePaint::form_control_paint);
  }
  [[nodiscard]] const ListItemMarkerPaint* list_item_marker_paint(NodeId id) const {
    return field(id, &NodePaint::list_item_marker_paint);
  }
  [[nodiscard]] const ParagraphFlowPaint* paragraph_flow_paint(NodeId id) const {
    return field(id, &NodePaint::paragraph_flow_paint);
  }
  [[nodiscard]] const TextGradientArea* text_gradient_paint_area(NodeId id) const {
    return field(id, &NodePaint::text_gradient_paint_area);
  }
  [[nodiscard]] std::optional<std::string_view> replaced_paint_source(NodeId id) const {
    const NodePaint* row = find(id);
    if (row == nullptr || !row->replaced_paint_source) return std::nullopt;
    return std::string_view(*row->replaced_paint_source);
  }

  // Forgets the replaced geometry of every node: layout moved boxes, and the geometry is rebuilt from them.
  void drop_replaced_paint() {
    for (std::size_t id = 0; id < records_.size(); ++id) {
      if (records_[static_cast<NodeId>(id)]) records_.at(static_cast<NodeId>(id))->replaced_paint.reset();
    }
  }
  // Forgets every node's text paint runs.
  void drop_text_paint_runs() { text_paint_runs_.clear(); }
  // Forgets every paragraph's placed runs and atomic boxes: they hold the texts of the lines they were made from.
  void drop_paragraph_flow_paint() {
    for (std::size_t id = 0; id < records_.size(); ++id) {
      if (records_[static_cast<NodeId>(id)]) records_.at(static_cast<NodeId>(id))->paragraph_flow_paint.reset();
    }
  }
  // Room for the ids below `ids` in every column.
  void reserve(std::size_t ids) {
    render_kinds_.reserve(ids);
    text_paint_runs_.reserve(ids);
    records_.reserve(ids);
  }

 private:
  template <typename T>
  [[nodiscard]] const T* field(NodeId id, Boxed<T> NodePaint::*member) const {
    const NodePaint* row = find(id);
    return row != nullptr ? (row->*member).get() : nullptr;
  }

  NodeTable<RenderKind> render_kinds_;
  NodeTable<std::vector<PositionedTextFragment>> text_paint_runs_;
  NodeTable<Boxed<NodePaint>> records_;
};

}  // namespace morva::web
