// Per-node values of the paint walks that each derive from the parent's value (sticky translations, transforms,
// clip lists, depths), computed once per node. A chain is resolved on an explicit stack, top-down from the first
// ancestor already known, so documents nested far deeper than the call stack are walked safely.
#pragma once

#include <algorithm>
#include <cstddef>
#include <optional>
#include <unordered_map>
#include <vector>

#include "morva-web/dom/view_document.h"

namespace morva::web {

// One more than the largest id a node map holds or names as a child or parent; node ids are dense, so per-node
// working data lives in vectors of this size.
[[nodiscard]] inline std::size_t node_id_bound(const NodeMap& nodes) {
  NodeId largest = 0;
  for (const auto& [id, node] : nodes) {
    largest = std::max(largest, id);
    if (node.parent) largest = std::max(largest, *node.parent);
    for (NodeId child : node.children) largest = std::max(largest, child);
  }
  return nodes.empty() ? 0 : static_cast<std::size_t>(largest) + 1;
}

template <class Value>
class AncestorMemo {
 public:
  // `chain_limit` bounds a walk up where the memo keeps fewer ids than the document holds (0: the bound).
  explicit AncestorMemo(std::size_t bound, std::size_t chain_limit = 0)
      : values_(bound), chain_limit_(std::max(bound, chain_limit)) {}

  // The value of `id`. `parent(id)` gives the next node up (std::optional<NodeId>); `compute(id, above)` gives a
  // node's value from its parent's (`above` null at the top of the chain). Ids beyond the bound are kept by id
  // (a memo with no bound walks only the chains it is asked about).
  template <class Parent, class Compute>
  const Value& get(NodeId id, Parent&& parent, Compute&& compute) {
    if (const Value* known = find(id)) return *known;
    chain_.clear();
    std::optional<NodeId> current = id;
    // A chain longer than the number of ids can only be a cycle; its top is treated as a root.
    while (current && find(*current) == nullptr && chain_.size() <= chain_limit_) {
      chain_.push_back(*current);
      current = parent(*current);
    }
    const Value* above = current ? find(*current) : nullptr;
    for (auto it = chain_.rbegin(); it != chain_.rend(); ++it) {
      Value value = compute(*it, above);
      if (*it < values_.size()) {
        above = &values_[*it].emplace(std::move(value));
      } else {
        above = &spill_.insert_or_assign(*it, std::move(value)).first->second;
      }
    }
    return *above;
  }

  [[nodiscard]] const Value* find(NodeId id) const {
    if (id < values_.size()) return values_[id] ? &*values_[id] : nullptr;
    if (spill_.empty()) return nullptr;
    const auto found = spill_.find(id);
    return found == spill_.end() ? nullptr : &found->second;
  }

 private:
  std::vector<std::optional<Value>> values_;
  std::size_t chain_limit_ = 0;
  std::vector<NodeId> chain_;
  // Values of ids beyond the bound; a node's value stays put while others are added.
  std::unordered_map<NodeId, Value> spill_;
};

}  // namespace morva::web
