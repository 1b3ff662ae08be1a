// A document nested far deeper than the call stack allows recursion, for the tests of every walk that must run
// on an explicit stack.
#pragma once

#include <optional>
#include <string>
#include <utility>

#include "morva-web/dom/view_document.h"

namespace morva::web::testing {

// A root element of `root_tag` over a chain of `depth` elements of `tag`, each the only child of the one above,
// ending in a text node when `leaf_text` is given. Built through the document API from the bottom up, so that
// no record is listed before it exists; the chain's top is the root's only child, with ids counting up by level.
inline ViewDocument deep_chain_document(NodeId depth, const ElementTag& root_tag = ElementTag(TagKind::Div),
                                        const ElementTag& tag = ElementTag(TagKind::Div),
                                        std::optional<std::string> leaf_text = std::nullopt) {
  ViewDocument document;
  document.root = document.allocate_node_id();
  document.emplace_node(document.root, NodeKind::element(), root_tag);
  const NodeId top = document.next_node_id;
  document.next_node_id += depth + (leaf_text ? 1 : 0);
  if (leaf_text) {
    document.insert_detached(DetachedViewNode{.node_id = top + depth, .kind = NodeKind::text_node(*leaf_text)});
  }
  for (NodeId level = depth; level-- > 0;) {
    DetachedViewNode node{.node_id = top + level, .kind = NodeKind::element(), .tag = tag};
    if (level + 1 < depth || leaf_text) node.children = {top + level + 1};
    document.insert_detached(std::move(node));
  }
  document.attach_child(document.root, top);
  return document;
}

}  // namespace morva::web::testing
