// What the last paint-order ranking of a document left behind, so that a change inside one subtree can be
// ranked again without ranking the whole page. Ranks are ordered keys with room between them: a subtree that
// grows takes keys from the room after it, and only when that runs out are the keys of an enclosing subtree
// spread out again, so the rest of the page keeps its keys. Per node, by id: its key, the key of the node
// painted right after its unit (the node with all its descendants), how many nodes the unit holds and the keys
// that placed the node among its siblings. Layout keeps it together with the nodes' `paint_order`; anything
// else only copies it along with the document.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>

#include "morva-web/dom/mutation_record.h"
#include "morva-web/dom/node_table.h"

namespace morva::web {

struct PaintOrderIndex {
  // The end of a unit whose ranks are not one run from the node's own rank.
  static constexpr std::int32_t kScattered = -1;
  // Keys lie below this, so that painting can add offsets to them without overflowing.
  static constexpr std::int32_t kKeyLimit = std::int32_t{1} << 29;
  // The room a fresh ranking leaves between two keys: small, because painting draws a few things (control
  // popups, the drag ghost) at fixed orders above the page's keys.
  static constexpr std::int32_t kGap = 4;

  struct Entry {
    std::int32_t key = 0;
    // The key of the first node painted after the unit (`kKeyLimit` after the last), or `kScattered`.
    std::int32_t end = kScattered;
    // Nodes in the unit; 0 for a node the ranking never met.
    std::uint32_t count = 0;
    // The node's layer, whether it forms a stacking context and its z-index, packed.
    std::uint64_t keys = 0;
    friend bool operator==(const Entry&, const Entry&) = default;
  };

  NodeTable<Entry> by_id;
  std::size_t ranked = 0;  // nodes the ranking holds

  [[nodiscard]] bool empty() const { return ranked == 0; }
  void clear() {
    by_id.clear();
    ranked = 0;
  }
};

}  // namespace morva::web
