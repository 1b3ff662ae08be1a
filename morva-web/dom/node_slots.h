// Slots for the nodes one pass works on, so that its per-node working data sits in a table rather than a hash
// map. Ids close together (most of a subtree) index the table directly; the few that lie far from the rest
// (nodes a script made after the page was built take ids above all others) are found in a short sorted list.
// The table grows with the number of nodes, never with the size of the page around them.
#pragma once

#include <algorithm>
#include <cstddef>
#include <optional>
#include <vector>

#include "morva-web/dom/node_id.h"

namespace morva::web {

class NodeSlots {
 public:
  NodeSlots() = default;

  // Slots for every id from `first` to `last`.
  [[nodiscard]] static NodeSlots range(NodeId first, NodeId last) {
    NodeSlots slots;
    slots.first_ = first;
    slots.window_ = last >= first ? static_cast<std::size_t>(last - first) + 1 : 0;
    return slots;
  }

  // Slots for `ids` (in any order, repeats allowed): a window of ids at most about twice as wide as there are
  // ids, the widest such, and the ids outside it one by one. Ids in the window that are not listed get slots
  // too.
  [[nodiscard]] static NodeSlots covering(std::vector<NodeId> ids) {
    NodeSlots slots;
    std::ranges::sort(ids);
    const auto repeats = std::ranges::unique(ids);
    ids.erase(repeats.begin(), repeats.end());
    if (ids.empty()) return slots;
    const std::size_t limit = 2 * ids.size() + 64;
    std::size_t best_first = 0;
    std::size_t best_last = 0;
    for (std::size_t first = 0, last = 0; last < ids.size(); ++last) {
      while (static_cast<std::size_t>(ids[last] - ids[first]) >= limit) ++first;
      if (last - first > best_last - best_first) {
        best_first = first;
        best_last = last;
      }
    }
    slots.first_ = ids[best_first];
    slots.window_ = static_cast<std::size_t>(ids[best_last] - slots.first_) + 1;
    for (std::size_t i = 0; i < ids.size(); ++i) {
      if (i < best_first || i > best_last) slots.far_.push_back(ids[i]);
    }
    return slots;
  }

  // The slot of `id`, below `size()`; none for an id without one.
  [[nodiscard]] std::optional<std::size_t> slot(NodeId id) const {
    if (id >= first_ && id - first_ < window_) return static_cast<std::size_t>(id - first_);
    if (far_.empty()) return std::nullopt;
    const auto found = std::ranges::lower_bound(far_, id);
    if (found == far_.end() || *found != id) return std::nullopt;
    return window_ + static_cast<std::size_t>(found - far_.begin());
  }
  [[nodiscard]] std::size_t size() const { return window_ + far_.size(); }

 private:
  NodeId first_ = 0;
  std::size_t window_ = 0;
  std::vector<NodeId> far_;  // sorted
};

}  // namespace morva::web
