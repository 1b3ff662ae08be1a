// The layer through which page scripts change the live document: every write's records become notes in the
// page's dirty set for the next commit.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "morva-base/shared_cell.h"
#include "morva-web/dom/dirty_set.h"
#include "morva-web/dom/form_controls/form_control_state.h"
#include "morva-web/dom/view_document.h"
#include "morva-web/paint/paint_table.h"

namespace morva::web {

class RuntimeMutationLayer {
 public:
  // The page's shared document, form-control states, paint records and dirty set, and the stamp cell made
  // with the layer.
  RuntimeMutationLayer(base::SharedCell<ViewDocument> document, base::SharedCell<FormControlStates> form_controls,
                       base::SharedCell<PaintTable> paint, base::SharedCell<DirtySet> dirty,
                       std::shared_ptr<std::uint64_t> stamp_source);

  base::SharedCell<ViewDocument> document;
  base::SharedCell<FormControlStates> form_controls;
  base::SharedCell<PaintTable> paint;
  base::SharedCell<DirtySet> dirty;
  // The stamp every note carries. Nothing changes it after the page's script runtime creates it.
  std::shared_ptr<std::uint64_t> stamp_source;
  // Per canvas node, how many times its backing size was written or removed.
  base::SharedCell<std::unordered_map<NodeId, std::uint64_t>> canvas_backings;

  // A script's appendChild (and insertBefore without a reference node): moves `child` with its subtree to the
  // end of `parent`'s children, refreshes the form controls, inline svgs and style sheets that depend on it,
  // and records the mutations. False when the move is refused.
  bool insert_child(NodeId parent, NodeId child);
  // A script's insertBefore: `child` before `reference` among `parent`'s children (the document's placement
  // rules), with the refreshes and records of `insert_child`. False when the move is refused.
  bool insert_child_before(NodeId parent, NodeId child, NodeId reference);
  // A script's removeChild: `child` leaves `parent` (live or detached) for the arena; the inline svg that
  // enclosed it is rebuilt and the removal recorded. False when `parent` does not list `child`.
  bool remove_child(NodeId parent, NodeId child);
  // A script's remove(): a live node leaves its live parent as `remove_child` does. The parent it left; nothing
  // (and no change) for a node that is not live or has no parent.
  std::optional<NodeId> remove_from_parent(NodeId id);

  // A script's or the event dispatch's setAttribute: writes the attribute, keeps the control's paint, the
  // enclosing inline svg and a canvas's backing revision in step, and records the change. True when the
  // attribute changed.
  bool set_attribute(NodeId id, std::string_view name, std::string_view value);
  // removeAttribute: true when the attribute was there and was removed.
  bool remove_attribute(NodeId id, std::string_view name);
  // How many times the canvas's `width` or `height` was written or removed; 0 when never.
  [[nodiscard]] std::uint64_t canvas_backing_revision(NodeId id) const;

  // Turns the records of one write into notes, in order, under one write borrow of the dirty set. Callers
  // release their borrow of the document first.
  void record_mutations(std::vector<MutationRecord> records);

 private:
  // After a move of `child` under `parent` (from live `previous_parent`, if any): the form controls and inline
  // svgs of the moved subtree, and the svgs enclosing the new and the old place.
  void refresh_after_move(ViewDocument& doc, NodeId parent, NodeId child, std::optional<NodeId> previous_parent);
};

}  // namespace morva::web
