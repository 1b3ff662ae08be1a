// The detached arena: nodes that scripts created, cloned or took out of the live tree, linked into detached
// trees. Each node is listed by at most one detached parent, and an index from child to detached parent
// answers "who lists this node" without scanning the arena.
#include <algorithm>
#include <string>
#include <unordered_set>
#include <vector>

#include "morva-base/error.h"
#include "morva-web/dom/attribute_ingestion.h"
#include "morva-web/dom/view_document.h"

namespace morva::web {
namespace {

std::string id_text(NodeId id) { return std::to_string(id); }

}  // namespace

std::optional<NodeId> ViewDocument::detached_parent(NodeId id) const {
  auto it = detached_parents_.find(id);
  if (it == detached_parents_.end()) return std::nullopt;
  return it->second;
}

bool ViewDocument::is_detached_ancestor_or_self(NodeId ancestor, NodeId id) const {
  // The index holds one parent per node and linking never closes a cycle, so the walk ends at a root.
  for (std::optional<NodeId> current = id; current; current = detached_parent(*current)) {
    if (*current == ancestor) return true;
  }
  return false;
}

void ViewDocument::unlink_from_detached_parent(NodeId child) {
  auto it = detached_parents_.find(child);
  if (it == detached_parents_.end()) return;
  if (DetachedViewNode* parent = detached_node(it->second)) std::erase(parent->children, child);
  detached_parents_.erase(it);
}

void ViewDocument::adopt_detached_child(NodeId parent, NodeId child) {
  auto it = detached_parents_.find(child);
  if (it != detached_parents_.end() && it->second != parent) unlink_from_detached_parent(child);
  detached_parents_.insert_or_assign(child, parent);
}

void ViewDocument::forget_detached_children(const DetachedViewNode& record) {
  for (NodeId child : record.children) {
    auto it = detached_parents_.find(child);
    if (it != detached_parents_.end() && it->second == record.node_id) detached_parents_.erase(it);
  }
}

NodeId ViewDocument::create_element(std::string_view tag_name) {
  const NodeId id = allocate_node_id();
  detached.insert_or_assign(
      id, DetachedViewNode{.node_id = id, .kind = NodeKind::element(), .tag = ElementTag::from_name(tag_name)});
  return id;
}

void ViewDocument::insert_detached(DetachedViewNode record) {
  const NodeId id = record.node_id;
  for (NodeId child : record.children) {
    if (child == id || (detached_parent(id) && is_detached_ancestor_or_self(child, *detached_parent(id)))) {
      base::invariant_failed("insert_detached: child " + id_text(child) + " is " + id_text(id) +
                             " or one of its ancestors in the detached forest; would create a cycle");
    }
  }
  if (const DetachedViewNode* old = detached_node(id)) forget_detached_children(*old);
  std::unordered_set<NodeId> seen;
  std::erase_if(record.children, [&](NodeId child) { return !seen.insert(child).second; });
  for (NodeId child : record.children) adopt_detached_child(id, child);
  detached.insert_or_assign(id, std::move(record));
}

void ViewDocument::check_detached_link(std::string_view operation, NodeId parent, NodeId child) const {
  const std::string prefix = std::string(operation) + ": ";
  if (!is_detached(parent)) base::invariant_failed(prefix + "parent " + id_text(parent) + " is not detached");
  if (!is_detached(child)) base::invariant_failed(prefix + "child " + id_text(child) + " is not detached");
  if (parent == child) base::invariant_failed(prefix + "parent and child are the same node " + id_text(parent));
  if (is_detached_ancestor_or_self(child, parent)) {
    base::invariant_failed(prefix + "child " + id_text(child) + " is an ancestor of parent " + id_text(parent) +
                           " in the detached forest; would create a cycle");
  }
}

void ViewDocument::link_detached_child(NodeId parent, NodeId child) {
  check_detached_link("link_detached_child", parent, child);
  unlink_from_detached_parent(child);
  detached.at(parent).children.push_back(child);
  detached_parents_.insert_or_assign(child, parent);
}

void ViewDocument::link_detached_child_before(NodeId parent, NodeId child, NodeId before_id) {
  check_detached_link("link_detached_child_before", parent, child);
  // The child leaves its old parent first, so a child that is its own before_id is not found below. The
  // position is looked up before anything changes, so a missing before_id leaves the forest as it was.
  std::vector<NodeId>& children = detached.at(parent).children;
  std::size_t position = 0;
  bool found = false;
  for (std::size_t i = 0, kept = 0; i < children.size(); ++i) {
    if (children[i] == child) continue;
    if (children[i] == before_id) {
      position = kept;
      found = true;
      break;
    }
    ++kept;
  }
  if (!found) {
    base::invariant_failed("link_detached_child_before: before_id " + id_text(before_id) + " is not a child of " +
                           id_text(parent));
  }
  unlink_from_detached_parent(child);
  children.insert(children.begin() + static_cast<std::ptrdiff_t>(position), child);
  detached_parents_.insert_or_assign(child, parent);
}

void ViewDocument::remove_detached_subtree(NodeId id) {
  std::vector<NodeId> work{id};
  while (!work.empty()) {
    const NodeId current = work.back();
    work.pop_back();
    auto it = detached.find(current);
    if (it == detached.end()) continue;
    DetachedViewNode record = std::move(it->second);
    detached.erase(it);
    forget_detached_children(record);
    work.insert(work.end(), record.children.begin(), record.children.end());
  }
}

std::optional<NodeId> ViewDocument::clone_node(NodeId id, bool deep) {
  // Pre-order with an explicit stack: ids go to a parent before its children, and to children depth first
  // in child order; each copy is linked under its parent's copy as it is made, so children keep their order.
  struct Pending {
    NodeId source;
    std::optional<NodeId> parent_copy;
  };
  std::optional<NodeId> result;
  std::vector<NodeId> style_copies;
  std::vector<Pending> work{{id, std::nullopt}};
  while (!work.empty()) {
    const Pending pending = work.back();
    work.pop_back();
    const std::optional<NodeParts> source = node_parts(pending.source);
    if (!source) continue;
    DetachedViewNode copy{.kind = source->kind};
    const NodeId copy_id = allocate_node_id();
    if (source->kind.is_element()) {
      // The DOM's clone copies every attribute, the id among them; what derives from them is derived again.
      copy.tag = source->tag;
      copy.attributes = source->attributes;
      copy.element_data = element_data_from_attributes(copy.tag, copy.attributes);
      if (copy.tag == TagKind::Style) style_copies.push_back(copy_id);
    } else {
      copy.tag = ElementTag::unknown(source->kind.is_text() ? "#text" : "#comment");
    }
    copy.node_id = copy_id;
    if (deep) {
      // Generated content is the source's rendering; the copy gets its own when it is styled.
      for (auto child = source->children.rbegin(); child != source->children.rend(); ++child) {
        if (!is_generated_content(*child)) work.push_back({*child, copy_id});
      }
    }
    detached.insert_or_assign(copy_id, std::move(copy));
    if (pending.parent_copy) {
      // What linking does, without its ancestor walk: the copy is new, so it has no parent and no descendant.
      detached.at(*pending.parent_copy).children.push_back(copy_id);
      detached_parents_.insert_or_assign(copy_id, *pending.parent_copy);
    } else {
      result = copy_id;
    }
  }
  // A copied style element reads its sheet from its copied text.
  for (const NodeId style : style_copies) refresh_style_element(style);
  return result;
}

}  // namespace morva::web
