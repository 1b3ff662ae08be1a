// Moves between the live tree and the detached arena, and the appendChild- and removeChild-style moves that
// scripts make.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "morva-base/error.h"
#include "morva-web/dom/view_document.h"

namespace morva::web {
namespace {

std::string id_text(NodeId id) { return std::to_string(id); }

bool lists(const std::vector<NodeId>& children, NodeId child) {
  return std::find(children.begin(), children.end(), child) != children.end();
}

}  // namespace

void ViewDocument::move_detached_subtree_live(NodeId child, NodeId parent) {
  // The child leaves its detached parent first, so no node of the live tree is also listed in the arena.
  unlink_from_detached_parent(child);
  // Each node is handled before its descendants, and siblings from last to first: when several nodes of the
  // subtree carry one id value, the one handled last holds the index entry.
  std::vector<std::pair<NodeId, NodeId>> work{{child, parent}};
  while (!work.empty()) {
    const auto [id, parent_id] = work.back();
    work.pop_back();
    auto it = detached.find(id);
    if (it == detached.end()) continue;
    DetachedViewNode record = std::move(it->second);
    detached.erase(it);
    forget_detached_children(record);
    // A listed id that is not in the arena is live elsewhere or gone; keeping it would list one node twice.
    std::erase_if(record.children, [this](NodeId listed) { return !is_detached(listed); });
    for (NodeId listed : record.children) work.emplace_back(listed, id);
    if (const std::string* id_value = record.attributes.find("id"); id_value != nullptr && record.kind.is_element()) {
      index_element_id(*id_value, id);
    }

    ViewNode& created = emplace_node(id, std::move(record.kind), std::move(record.tag));
    created.attributes = std::move(record.attributes);
    created.children = std::move(record.children);
    created.parent = parent_id;
    created.data_node_id = std::move(record.data_node_id);
    created.script = std::move(record.script);
    created.style = std::move(record.style);
    created.svg = std::move(record.svg);
    created.element_data = std::move(record.element_data);
  }
}

void ViewDocument::attach_child(NodeId parent, NodeId child) {
  if (!contains(parent)) base::invariant_failed("attach_child: parent " + id_text(parent) + " is not live");
  if (!is_detached(child)) base::invariant_failed("attach_child: child " + id_text(child) + " is not detached");
  move_detached_subtree_live(child, parent);
  node(parent)->children.push_back(child);
}

void ViewDocument::attach_child_before(NodeId parent, NodeId child, NodeId before_id) {
  if (!contains(parent)) base::invariant_failed("attach_child_before: parent " + id_text(parent) + " is not live");
  if (!is_detached(child)) {
    base::invariant_failed("attach_child_before: child " + id_text(child) + " is not detached");
  }
  const std::vector<NodeId>& children = node(parent)->children;
  const auto before = std::find(children.begin(), children.end(), before_id);
  if (before == children.end()) {
    base::invariant_failed("attach_child_before: before_id " + id_text(before_id) + " is not a child of " +
                           id_text(parent));
  }
  const auto position = before - children.begin();
  move_detached_subtree_live(child, parent);
  std::vector<NodeId>& updated = node(parent)->children;
  updated.insert(updated.begin() + position, child);
}

void ViewDocument::detach_child(NodeId child) {
  const ViewNode* moving = node(child);
  if (moving == nullptr) base::invariant_failed("detach_child: child " + id_text(child) + " is not live");
  if (moving->parent) {
    if (ViewNode* parent = node(*moving->parent)) std::erase(parent->children, child);
  }
  std::vector<NodeId> work{child};
  while (!work.empty()) {
    const NodeId id = work.back();
    work.pop_back();
    auto it = nodes.find(id);
    if (it == nodes.end()) continue;
    ViewNode live = std::move(it->second);
    note_not_live(id, live.kind, live.tag);
    nodes.erase(it);
    work.insert(work.end(), live.children.begin(), live.children.end());
    // Unindexed as the index does for any element that loses its id: another live element carrying the same
    // value keeps or inherits the entry.
    if (const std::string* id_value = live.attributes.find("id"); id_value != nullptr && live.kind.is_element()) {
      unindex_element_id(*id_value, id);
    }

    DetachedViewNode record{
        .node_id = id,
        .kind = std::move(live.kind),
        .tag = std::move(live.tag),
        .attributes = std::move(live.attributes),
        .text_content = std::string(),
        .children = std::move(live.children),
        .data_node_id = std::move(live.data_node_id),
        .script = std::move(live.script),
        .style = std::move(live.style),
        .svg = std::move(live.svg),
        .element_data = std::move(live.element_data),
    };
    for (NodeId listed : record.children) adopt_detached_child(id, listed);
    detached.insert_or_assign(id, std::move(record));
  }
}

bool ViewDocument::reparent_child(NodeId new_parent, NodeId child) {
  if (new_parent == child) return false;
  if (contains(new_parent)) {
    if (is_detached(child)) {
      attach_child(new_parent, child);
      return true;
    }
    ViewNode* moving = node(child);
    if (moving == nullptr) return false;
    for (NodeId ancestor : ancestors(new_parent)) {
      if (ancestor == child) return false;
    }
    if (moving->parent) {
      if (ViewNode* old_parent = node(*moving->parent)) std::erase(old_parent->children, child);
    }
    moving->parent = new_parent;
    node(new_parent)->children.push_back(child);
    return true;
  }
  if (is_detached(new_parent)) {
    if (contains(child)) {
      if (child == root) return false;
      detach_child(child);
      link_detached_child(new_parent, child);
      return true;
    }
    if (!is_detached(child) || is_detached_ancestor_or_self(child, new_parent)) return false;
    link_detached_child(new_parent, child);
    return true;
  }
  return false;
}

bool remove_node(ViewDocument& document, NodeId parent, NodeId child) {
  if (ViewNode* live_parent = document.node(parent)) {
    if (!lists(live_parent->children, child)) return false;
    if (document.contains(child)) document.detach_child(child);
    // A listed id that is not the child's own parent link (or not live at all) leaves this list too.
    std::erase(document.node(parent)->children, child);
    return true;
  }
  if (const DetachedViewNode* held = document.detached_node(parent)) {
    if (!lists(held->children, child)) return false;
    document.unlink_from_detached_parent(child);
    return true;
  }
  return false;
}

}  // namespace morva::web
