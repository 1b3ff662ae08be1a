// A set of node ids as the document commit gathers them: the nodes a commit or a relayout touched. It is a flat
// open-addressing table, so that sets of thousands of ids cost one allocation and no node per entry.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace morva::web {

class NodeIdSet {
 public:
  NodeIdSet() = default;

  // Adds `id`; true when it was already present.
  bool insert(std::uint32_t id);
  // Adds every id of `other`.
  void insert_all(const NodeIdSet& other);
  // Adds every id of `other` and leaves `other` empty, its table freed.
  void extend(NodeIdSet&& other);
  // Takes `id` out; true when it was present.
  bool erase(std::uint32_t id);
  [[nodiscard]] bool contains(std::uint32_t id) const;
  [[nodiscard]] std::size_t size() const { return size_; }
  [[nodiscard]] bool empty() const { return size_ == 0; }
  void clear();
  // Room for `count` ids without growing the table again.
  void reserve(std::size_t count);
  // The ids in ascending order.
  [[nodiscard]] std::vector<std::uint32_t> sorted() const;

  // Calls `visit(id)` once for every id, in no particular order.
  template <class Visit>
  void for_each(Visit&& visit) const {
    for (std::uint32_t slot : slots_) {
      if (slot != kEmpty) visit(slot);
    }
    if (has_empty_marker_) visit(kEmpty);
  }

  friend bool operator==(const NodeIdSet& a, const NodeIdSet& b);

 private:
  // The value that marks a free slot; the set still holds it, beside the table.
  static constexpr std::uint32_t kEmpty = 0xFFFF'FFFFu;

  [[nodiscard]] std::size_t slot_of(std::uint32_t id) const;
  void grow(std::size_t capacity);

  std::vector<std::uint32_t> slots_;  // a power of two in size, at most three quarters full
  std::size_t size_ = 0;
  bool has_empty_marker_ = false;
};

}  // namespace morva::web
