// Generated content: the text nodes of ::before and ::after and their place in a parent's child list.
#include <string>
#include <vector>

#include "morva-web/dom/view_document.h"

namespace morva::web {
namespace {

// Makes the live ones of `ids` children of live `parent` and splices the whole list in at `at_front` or at
// the end. Nothing is taken out of any other children list.
void splice_children(ViewDocument& document, NodeId parent, std::span<const NodeId> ids, bool at_front) {
  if (!document.contains(parent)) return;
  for (NodeId id : ids) {
    if (ViewNode* live = document.node(id)) live->parent = parent;
  }
  std::vector<NodeId>& children = document.node(parent)->children;
  children.insert(at_front ? children.begin() : children.end(), ids.begin(), ids.end());
}

}  // namespace

void ViewDocument::prepend_children(NodeId parent, std::span<const NodeId> ids) {
  splice_children(*this, parent, ids, true);
}

void ViewDocument::append_children(NodeId parent, std::span<const NodeId> ids) {
  splice_children(*this, parent, ids, false);
}

NodeId ViewDocument::create_synthetic_text_node(std::string text, const css::ComputedStyle& style,
                                                std::string_view pseudo_element) {
  const NodeId id = allocate_node_id();
  ViewNode& created = emplace_node(id, NodeKind::text_node(std::move(text)), ElementTag::unknown("#text"));
  created.attributes.insert_or_assign(std::string(kGeneratedContentAttribute), std::string(pseudo_element));
  created.computed_style = style;
  return id;
}

}  // namespace morva::web
