// What the last paint-order ranking of a document left behind, so that a change inside one subtree can be
// ranked again without ranking the whole page: the nodes in rank order and, per rank, where the node's unit
// (the node with all its descendants) ends and the keys that placed the node among its siblings. Layout keeps
// it together with the nodes' `paint_order`; anything else only copies it along with the document.
#pragma once

#include <cstdint>
#include <limits>
#include <vector>

#include "morva-web/dom/mutation_record.h"

namespace morva::web {

struct PaintOrderIndex {
  // A unit whose ranks are not one run from the node's own rank.
  static constexpr std::uint32_t kScattered = std::numeric_limits<std::uint32_t>::max();

  std::vector<NodeId> by_rank;
  // One past the last rank of the unit of the node at each rank, or `kScattered`.
  std::vector<std::uint32_t> unit_end;
  // The node's layer, whether it forms a stacking context and its z-index, packed, at each rank.
  std::vector<std::uint64_t> keys;

  [[nodiscard]] bool empty() const { return by_rank.empty(); }
  void clear() {
    by_rank.clear();
    unit_end.clear();
    keys.clear();
  }
};

}  // namespace morva::web
