#include "morva-web/runtime/commit/commit_node_sets.h"

#include <algorithm>

#include "morva-base/error.h"

namespace morva::web {

std::optional<NodeId> live_parent(const ViewDocument& document, NodeId id) {
  const ViewNode* node = document.node(id);
  if (node == nullptr || !node->parent) return std::nullopt;
  const ViewNode* parent = document.node(*node->parent);
  if (parent == nullptr) return std::nullopt;
#ifndef NDEBUG
  if (std::ranges::find(parent->children, id) == parent->children.end()) {
    base::invariant_failed("live_parent: a node's parent does not list it among its children");
  }
#endif
  return *node->parent;
}

std::uint32_t node_depth_cached(NodeId id, const ViewDocument& document, DepthMemo& memo) {
  // Climb until a node of known depth or the top, then number the chain on the way back down.
  std::vector<NodeId> chain;
  std::uint32_t depth = 0;
  NodeId current = id;
  while (true) {
    if (auto known = memo.find(current); known != memo.end()) {
      depth = known->second;
      break;
    }
    chain.push_back(current);
    const std::optional<NodeId> parent = live_parent(document, current);
    if (!parent) {
      depth = 0;
      memo.emplace(current, 0);
      chain.pop_back();
      break;
    }
    current = *parent;
  }
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) memo.emplace(*it, ++depth);
  return memo.at(id);
}

void sort_by_depth_then_id(std::vector<NodeId>& ids, const ViewDocument& document, DepthMemo& memo) {
  std::vector<std::pair<std::uint32_t, NodeId>> keyed;
  keyed.reserve(ids.size());
  for (NodeId id : ids) keyed.emplace_back(node_depth_cached(id, document, memo), id);
  std::ranges::sort(keyed);
  for (std::size_t i = 0; i < ids.size(); ++i) ids[i] = keyed[i].second;
}

CommitNodeSets CommitNodeSets::for_whole_document() {
  CommitNodeSets sets;
  sets.whole_document = true;
  return sets;
}

void CommitNodeSets::merge(CommitNodeSets other) {
  if (other.whole_document) {
    *this = for_whole_document();
    return;
  }
  if (whole_document) return;
  changed.extend(std::move(other.changed));
  ancestors.extend(std::move(other.ancestors));
  removed.extend(std::move(other.removed));
  changed.for_each([this](NodeId id) {
    ancestors.erase(id);
    removed.erase(id);
  });
}

NodeIdSet collect_ancestor_ids(const NodeIdSet& nodes, const ViewDocument& document) {
  NodeIdSet result;
  nodes.for_each([&](NodeId id) {
    const ViewNode* node = document.node(id);
    while (node != nullptr && node->parent) {
      const NodeId parent = *node->parent;
      // A node of the set, or one already collected, has its own ancestors covered by another walk. Most
      // nodes of a commit's set are children of other nodes of it: the set is asked before the parent is
      // looked up.
      if (nodes.contains(parent)) break;
      const ViewNode* above = document.node(parent);
      if (above == nullptr) break;
      if (parent == document.root) {
        result.insert(parent);
        break;
      }
      if (result.insert(parent)) break;
      node = above;
    }
  });
  return result;
}

}  // namespace morva::web
