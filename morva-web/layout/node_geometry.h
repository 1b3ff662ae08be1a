// What layout leaves on each laid-out node, kept beside the document by node id rather than on the node: its
// border box, its fragment, its overflow, its paint order, its sticky record and the pieces of its text. The
// table travels with the document (`ViewDocument::layout_records`) and is emptied for a node whenever it
// enters or leaves the live node map, so a node that becomes live starts unplaced. Geometry is in CSS pixels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "morva-css/computed_style.h"
#include "morva-web/dom/node_id.h"
#include "morva-web/dom/node_table.h"
#include "morva-web/layout/fragment.h"
#include "morva-web/util/boxed.h"

namespace morva::web {

class ViewDocument;

// Where a node with position: sticky sticks: the scroll container whose scrollport it keeps within, and its
// insets in px (none where the inset is auto).
struct StickyRecord {
  NodeId scroll_container = 0;
  std::optional<float> top;
  std::optional<float> right;
  std::optional<float> bottom;
  std::optional<float> left;

  friend bool operator==(const StickyRecord&, const StickyRecord&) = default;
};

struct NodeGeometry {
  // The border box.
  float x = 0.0f;
  float y = 0.0f;
  float width = 0.0f;
  float height = 0.0f;
  std::int32_t paint_order = 0;
  css::OverflowKind overflow_x = css::OverflowKind::Visible;
  css::OverflowKind overflow_y = css::OverflowKind::Visible;
  std::optional<Fragment> layout_fragment;
  // Only sticky nodes have one, so it is kept off the row: every node of a document has a row.
  Boxed<StickyRecord> sticky;
  // How far the node is shifted from its box to keep within its scrollport; 0 for a node that does not stick.
  float sticky_translate_x = 0.0f;
  float sticky_translate_y = 0.0f;
  std::vector<PositionedTextFragment> text_fragments;

  friend bool operator==(const NodeGeometry&, const NodeGeometry&) = default;
};

// Whether a placed box clips its overflow on either axis: its content's reach stops at it.
[[nodiscard]] inline bool clips_overflow(const NodeGeometry& node) {
  return node.overflow_x != css::OverflowKind::Visible || node.overflow_y != css::OverflowKind::Visible;
}

class GeometryTable {
 public:
  // The geometry of `id`; the unplaced record for an id never written.
  [[nodiscard]] const NodeGeometry& operator[](NodeId id) const { return rows_[id]; }
  // The geometry of `id` for writing, the table grown to hold it.
  [[nodiscard]] NodeGeometry& at(NodeId id) { return rows_.at(id); }
  // Back to the unplaced record.
  void forget(NodeId id) { rows_.reset(id); }
  // Room for the ids below `ids`.
  void reserve(std::size_t ids) { rows_.reserve(ids); }
  // One more than the largest id written so far.
  [[nodiscard]] std::size_t size() const { return rows_.size(); }

 private:
  NodeTable<NodeGeometry> rows_;
};

// The document's table; an empty one when layout has not run.
[[nodiscard]] const GeometryTable& geometry_table(const ViewDocument& document);
// The same for writing, made on first use.
[[nodiscard]] GeometryTable& geometry_table(ViewDocument& document);

// One node's geometry: the unplaced record for an id layout never placed.
[[nodiscard]] inline const NodeGeometry& geometry(const ViewDocument& document, NodeId id) {
  return geometry_table(document)[id];
}
// The same for writing.
[[nodiscard]] inline NodeGeometry& mutable_geometry(ViewDocument& document, NodeId id) {
  return geometry_table(document).at(id);
}

}  // namespace morva::web
