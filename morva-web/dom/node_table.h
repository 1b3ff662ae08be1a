// A column of per-node records that a stage keeps beside the document rather than on its nodes. Node ids are
// handed out densely from 0 and never reused, so the rows are a vector indexed by id: a lookup is one bounds
// check, and an id never written reads as the empty record.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

#include "morva-web/dom/node_id.h"

namespace morva::web {

template <typename T>
class NodeTable {
 public:
  // The record of `id`; the empty record for an id never written.
  [[nodiscard]] const T& operator[](NodeId id) const { return id < rows_.size() ? rows_[id] : empty(); }

  // The record of `id` for writing, the table grown to hold it.
  [[nodiscard]] T& at(NodeId id) {
    if (id >= rows_.size()) rows_.resize(std::size_t{id} + 1);
    return rows_[id];
  }

  // Back to the empty record; nothing for an id never written.
  void reset(NodeId id) {
    if (id < rows_.size()) rows_[id] = T{};
  }

  void clear() { rows_.clear(); }
  // Room for the ids below `ids`, so that writing them does not grow the table step by step. Ids only grow, so
  // the room grows at least twofold: a table asked for room after every few new nodes is not copied whole each
  // time.
  void reserve(std::size_t ids) {
    if (ids > rows_.capacity()) rows_.reserve(std::max(ids, rows_.capacity() * 2));
  }
  // One more than the largest id written so far.
  [[nodiscard]] std::size_t size() const { return rows_.size(); }

  friend bool operator==(const NodeTable&, const NodeTable&) = default;

 private:
  static const T& empty() {
    static const T record{};
    return record;
  }

  std::vector<T> rows_;
};

}  // namespace morva::web
