// Which ids page script holds (and lets go of), and the removal of a node's whole children list that textContent and innerHTML
// writes make.
#include <vector>

#include "morva-web/dom/view_document.h"

namespace morva::web {

void ViewDocument::note_handed_to_script(NodeId id) const {
  // Grows to cover the id, with the new flags false: marking id 7 when there are 3 flags makes 8.
  if (id >= handed_to_script_.size()) handed_to_script_.resize(std::size_t{id} + 1);
  handed_to_script_[id] = true;
}

bool ViewDocument::handed_to_script(NodeId id) const {
  return id < handed_to_script_.size() && handed_to_script_[id];
}

// One held node anywhere below, or `id` itself, is enough.
bool ViewDocument::subtree_handed_to_script(NodeId id) const {
  std::vector<NodeId> work{id};
  while (!work.empty()) {
    const NodeId current = work.back();
    work.pop_back();
    if (handed_to_script(current)) return true;
    if (const std::optional<NodeParts> parts = node_parts(current)) {
      work.insert(work.end(), parts->children.begin(), parts->children.end());
    }
  }
  return false;
}

std::size_t ViewDocument::release_from_script(NodeId id) {
  // Cleared before the subtree test, or the node's own mark would keep its tree alive.
  if (id < handed_to_script_.size()) handed_to_script_[id] = false;
  if (!is_detached(id)) return 0;
  // The tree is kept or dropped as a whole, so the test starts from its root. If B under A is
  // released and A's other child C is still held, nothing goes; otherwise all three do and the
  // result is 3.
  NodeId root = id;
  while (const std::optional<NodeId> up = detached_parent(root)) root = *up;
  if (subtree_handed_to_script(root)) return 0;
  const std::size_t before = detached.size();
  remove_detached_subtree(root);
  return before - detached.size();
}

ViewDocument::ChildrenRemoval ViewDocument::remove_all_children(NodeId id) {
  ChildrenRemoval removal;
  const bool live = contains(id);
  if (!live && !is_detached(id)) return removal;
  // A copy, because detaching children edits the node's own list during the loop.
  removal.children = live ? node(id)->children : detached_node(id)->children;
  for (const NodeId child : removal.children) {
    // Asked while the child is still in the live tree; once detached it would be too late.
    const bool held_style = live && subtree_contains_style(child);
    if (contains(child)) {
      detach_child(child);
    } else if (detached_parent(child) == id) {
      unlink_from_detached_parent(child);
    }
    if (held_style) removal.records.push_back(style_sheet_record("stylesheet-detach", child));
  }
  // Ids listed without being linked (neither live nor detached children of this node) go with the list.
  if (ViewNode* still_live = node(id)) still_live->children.clear();
  if (DetachedViewNode* still_held = detached_node(id)) still_held->children.clear();
  // Runs after every child is unlinked. `removal.children` still lists the ids dropped here, so a
  // caller must not assume that each one names a node.
  for (const NodeId child : removal.children) {
    if (is_detached(child) && !detached_parent(child) && !subtree_handed_to_script(child)) {
      remove_detached_subtree(child);
    }
  }
  return removal;
}

}  // namespace morva::web
