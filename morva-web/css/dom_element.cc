/*
 * Gives the nodes of a parsed HTML tree their ids and steps from an element to its parent element,
 * looking up the parent's id and recorded interaction state by node.
 */
#include "morva-web/css/dom_element.h"

#include "morva-web/model/view_document/parsed_tree_walk.h"

namespace morva::web {

NumberedParsedTree::NumberedParsedTree(const ParsedHtml& html)
    : html_(&html), ids_(number_parsed_document(html.document())) {}

std::optional<NodeId> NumberedParsedTree::id_of(ParsedNode node) const {
  auto it = ids_.find(node.identity());
  if (it == ids_.end()) return std::nullopt;
  return it->second;
}

std::optional<DomElement> DomElement::parent_element() const {
  std::optional<ParsedNode> current = inner.node.parent();
  while (current && current->kind() != ParsedNodeKind::Element) current = current->parent();
  // The climb ran past the topmost element, for example from the root element to the document
  // node.
  if (!current) return std::nullopt;
  const std::optional<NodeId> id = inner.tree->id_of(*current);
  if (!id) return std::nullopt;  // not reached by the numbering

  DomElement parent{.inner = {inner.tree, *current, *id}, .ancestor_states = ancestor_states};
  if (ancestor_states) {
    // Without a recorded entry the parent keeps its default state.
    if (auto recorded = ancestor_states->find(*id); recorded != ancestor_states->end()) {
      parent.state = recorded->second;
    }
  }
  return parent;
}

}  // namespace morva::web
