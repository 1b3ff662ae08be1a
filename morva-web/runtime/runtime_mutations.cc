/*
 * Applies script-driven tree edits to the shared document and turns the records they yield into
 * notes in the dirty set. An edit runs in two steps: under a write borrow of the document the tree
 * changes and the svgs and form controls that depend on it are refreshed, then, with that borrow
 * ended by the inner scope, the records are noted. A refused edit skips the refresh, but whatever
 * records came back still go through the second step.
 */
#include "morva-web/runtime/runtime_mutations.h"

#include <tuple>

#include "morva-web/paint/form_control_paint.h"
#include "morva-web/style/cascade/inline_svg.h"

namespace morva::web {

// Parameters and members share names: inside the parentheses a name means the parameter, which is
// moved from and must not be read afterwards.
RuntimeMutationLayer::RuntimeMutationLayer(base::SharedCell<ViewDocument> document,
                                           base::SharedCell<FormControlStates> form_controls,
                                           base::SharedCell<PaintTable> paint, base::SharedCell<DirtySet> dirty,
                                           std::shared_ptr<std::uint64_t> stamp_source)
    : document(std::move(document)),
      form_controls(std::move(form_controls)),
      paint(std::move(paint)),
      dirty(std::move(dirty)),
      stamp_source(std::move(stamp_source)),
      canvas_backings(std::unordered_map<NodeId, std::uint64_t>{}) {}

bool RuntimeMutationLayer::insert_child(NodeId parent, NodeId child) {
  bool moved = false;
  std::vector<MutationRecord> records;
  {
    auto doc = document.borrow_mut();
    // Read before the insert, which replaces the child's parent; afterwards the old place could no
    // longer be found.
    const std::optional<NodeId> previous_parent = doc->parent(child);
    std::tie(moved, records) = doc->insert_child_records(parent, child);
    if (moved) refresh_after_move(*doc, parent, child, previous_parent);
  }
  record_mutations(std::move(records));
  return moved;
}

bool RuntimeMutationLayer::insert_child_before(NodeId parent, NodeId child, NodeId reference) {
  bool moved = false;
  std::vector<MutationRecord> records;
  {
    auto doc = document.borrow_mut();
    const std::optional<NodeId> previous_parent = doc->parent(child);
    std::tie(moved, records) = doc->insert_before_records(parent, child, reference);
    if (moved) refresh_after_move(*doc, parent, child, previous_parent);
  }
  record_mutations(std::move(records));
  return moved;
}

bool RuntimeMutationLayer::remove_child(NodeId parent, NodeId child) {
  bool removed = false;
  std::vector<MutationRecord> records;
  {
    auto doc = document.borrow_mut();
    std::tie(removed, records) = doc->remove_child_records(parent, child);
    if (removed) refresh_enclosing_inline_svg(*doc, parent);
  }
  record_mutations(std::move(records));
  return removed;
}

std::optional<NodeId> RuntimeMutationLayer::remove_from_parent(NodeId id) {
  std::optional<NodeId> parent;
  std::vector<MutationRecord> records;
  {
    auto doc = document.borrow_mut();
    parent = doc->parent(id);
    bool removed = false;
    if (parent) std::tie(removed, records) = doc->remove_child_records(*parent, id);
    if (removed) {
      refresh_enclosing_inline_svg(*doc, *parent);
    } else {
      // A parent was found but did not give the node up, so the result is cleared: a returned id
      // means the node really left.
      parent.reset();
    }
  }
  record_mutations(std::move(records));
  return parent;
}

void RuntimeMutationLayer::refresh_after_move(ViewDocument& doc, NodeId parent, NodeId child,
                                              std::optional<NodeId> previous_parent) {
  // Both write borrows are temporaries that end with this statement.
  refresh_form_controls_in_subtree(doc, *paint.borrow_mut(), *form_controls.borrow_mut(), child);
  refresh_inline_svgs_in_subtree(doc, child);
  refresh_enclosing_inline_svg(doc, parent);
  // Moving from parent 7 to 9 refreshes around 9, then 7; a reorder within 9 refreshes once.
  if (previous_parent && *previous_parent != parent) refresh_enclosing_inline_svg(doc, *previous_parent);
}

void RuntimeMutationLayer::record_mutations(std::vector<MutationRecord> records) {
  // Read once, so the notes of one write share a stamp.
  const std::uint64_t stamp = *stamp_source;
  auto set = dirty.borrow_mut();
  for (MutationRecord& record : records) {
    set->note_mutation(MutationNote{
        .kind = std::move(record.kind), .stamp = stamp, .node = record.target, .flags = record.flags});
  }
}

}  // namespace morva::web
