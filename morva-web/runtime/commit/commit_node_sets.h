// The node sets a document commit hands to frame painting (which nodes changed, their ancestors, which were
// removed), and the tree walks the commit shares: the live parent of a node and the (depth, id) order of
// node lists.
#pragma once

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "morva-web/dom/view_document.h"
#include "morva-web/runtime/node_id_set.h"

namespace morva::web {

// The parent of a live node when that parent is live too; nothing for the root, for nodes without a parent
// and for ids that are not live. Debug builds check that the parent's children list the node.
[[nodiscard]] std::optional<NodeId> live_parent(const ViewDocument& document, NodeId id);

// Depths already known during one sort, by node id.
using DepthMemo = std::unordered_map<NodeId, std::uint32_t>;

// The number of parent links from `id` up to a node without a live parent: 0 for the root and for ids that
// are not live. Stores the depth of every node passed on the way.
[[nodiscard]] std::uint32_t node_depth_cached(NodeId id, const ViewDocument& document, DepthMemo& memo);

// Orders `ids` shallowest first, ties by the smaller id; repeats stay.
void sort_by_depth_then_id(std::vector<NodeId>& ids, const ViewDocument& document, DepthMemo& memo);

// What one commit (or several, merged) asks frame painting to refresh.
struct CommitNodeSets {
  NodeIdSet changed;    // nodes whose own paint or layout changed
  NodeIdSet ancestors;  // the ancestors of changed nodes up to the root, none of them changed
  NodeIdSet removed;    // nodes taken out of the tree, none of them changed
  bool whole_document = false;  // everything changed; the three sets are then empty

  // Empty sets with the whole-document flag set.
  [[nodiscard]] static CommitNodeSets for_whole_document();

  // Adds `other` to these sets: a whole-document side makes the result whole, otherwise the sets are joined
  // and no changed node stays among the ancestors or the removed nodes.
  void merge(CommitNodeSets other);
};

// The ancestors of `nodes`, up to the document root, that are not in `nodes` themselves.
[[nodiscard]] NodeIdSet collect_ancestor_ids(const NodeIdSet& nodes, const ViewDocument& document);

}  // namespace morva::web
