// The one traversal of a parse tree that hands out node ids. The document builder creates the live nodes
// through it, and any later reader of the same parse (the cascade's selector matching over the parsed tree)
// numbers the nodes through it, so both agree on every id.
#pragma once

#include <optional>
#include <span>
#include <unordered_map>

#include "morva-web/dom/view_node.h"
#include "morva-web/html/parsed_html.h"

namespace morva::web {

class ParsedTreeVisitor {
 public:
  virtual ~ParsedTreeVisitor() = default;
  // A node that the document represents, in document order, right after it took its id and before any of its
  // descendants.
  virtual void enter(ParsedNode node, NodeId id) = 0;
  // The same node once its whole subtree has been left, with the ids of its represented children in order.
  virtual void leave(ParsedNode node, NodeId id, std::span<const NodeId> children) = 0;
};

// Text, comment and element nodes are represented; documents, fragments, doctypes and processing instructions
// are not (and neither is anything under them when the walk starts there).
[[nodiscard]] bool is_represented(ParsedNodeKind kind);

// Walks `start` and its subtree: every represented node takes the next id from `next_node_id` (an element
// before its descendants). Returns the id of `start`, or nothing when it is not represented.
std::optional<NodeId> walk_parsed_node(ParsedNode start, NodeId& next_node_id, ParsedTreeVisitor& visitor);

// Walks each child of a parsed document in order. Returns the id of the first top-level element whose local
// name is exactly "html": the document's root.
std::optional<NodeId> walk_parsed_document(ParsedNode document, NodeId& next_node_id, ParsedTreeVisitor& visitor);

// The ids that building a new document from this parse gives each represented node, keyed by
// `ParsedNode::identity`.
[[nodiscard]] std::unordered_map<const void*, NodeId> number_parsed_document(ParsedNode document);

}  // namespace morva::web
