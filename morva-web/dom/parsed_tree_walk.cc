/*
 * Numbers a parse tree depth first, calling the visitor's `enter` before a node's children and
 * `leave` after them. The document walk runs the node walk on each top-level child with one shared
 * counter, and `number_parsed_document` runs that from 0 with a visitor that only records ids.
 */
#include "morva-web/dom/parsed_tree_walk.h"

#include <vector>

#include "morva-web/dom/view_document.h"

namespace morva::web {

bool is_represented(ParsedNodeKind kind) {
  return kind == ParsedNodeKind::Text || kind == ParsedNodeKind::Comment || kind == ParsedNodeKind::Element;
}

std::optional<NodeId> walk_parsed_node(ParsedNode start, NodeId& next_node_id, ParsedTreeVisitor& visitor) {
  if (!is_represented(start.kind())) return std::nullopt;
  struct Frame {
    ParsedNode node;
    NodeId id;
    std::size_t next_child;
    std::size_t children_start;  // where this node's child ids begin in `child_ids`
  };
  // Iterative, so that very deep markup cannot exhaust the stack. The child ids of every open node share one
  // list: a node's own children always follow its parent's entries.
  std::vector<Frame> frames;
  std::vector<NodeId> child_ids;
  const NodeId start_id = take_node_id(next_node_id);
  visitor.enter(start, start_id);
  frames.push_back({start, start_id, 0, 0});
  while (!frames.empty()) {
    Frame& top = frames.back();
    if (top.node.kind() == ParsedNodeKind::Element && top.next_child < top.node.child_count()) {
      const ParsedNode child = top.node.child(top.next_child++);
      // `next_child` has already moved on, so the skipped child takes no id and its subtree is not
      // visited.
      if (!is_represented(child.kind())) continue;
      const NodeId id = take_node_id(next_node_id);
      child_ids.push_back(id);
      visitor.enter(child, id);
      // The start is taken after the child's own id went in: under element 0, children 1 and 2
      // start at 1 and 2, and 0 is left with [1, 2]. The push may reallocate `frames`, so `top` is
      // not used after it.
      frames.push_back({child, id, 0, child_ids.size()});
      continue;
    }
    const Frame done = top;
    visitor.leave(done.node, done.id,
                  std::span<const NodeId>(child_ids.data() + done.children_start, child_ids.size() - done.children_start));
    // Drops this node's children but keeps its own id, which its parent's `leave` still needs.
    child_ids.resize(done.children_start);
    frames.pop_back();
  }
  return start_id;
}

std::optional<NodeId> walk_parsed_document(ParsedNode document, NodeId& next_node_id, ParsedTreeVisitor& visitor) {
  std::optional<NodeId> root;
  for (std::size_t i = 0; i < document.child_count(); ++i) {
    const ParsedNode child = document.child(i);
    const std::optional<NodeId> id = walk_parsed_node(child, next_node_id, visitor);
    // Later matches are still walked and numbered, but the first stays the root.
    if (id && !root && child.kind() == ParsedNodeKind::Element && child.local_name() == "html") root = id;
  }
  return root;
}

std::unordered_map<const void*, NodeId> number_parsed_document(ParsedNode document) {
  class Numbering final : public ParsedTreeVisitor {
   public:
    std::unordered_map<const void*, NodeId> ids;
    void enter(ParsedNode node, NodeId id) override { ids.emplace(node.identity(), id); }
    void leave(ParsedNode, NodeId, std::span<const NodeId>) override {}
  } numbering;
  NodeId next_node_id = 0;
  walk_parsed_document(document, next_node_id, numbering);
  return std::move(numbering.ids);
}

}  // namespace morva::web
