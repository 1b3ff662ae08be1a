/*
 * Stores ids in a linear-probed table in which one id value marks free slots; that id is tracked
 * by a flag and still counted in size_. Lookups end at the id or at a free slot, so insertion
 * grows the table before it fills and erasure closes the gap it makes.
 */
#include "morva-web/runtime/node_id_set.h"

#include <algorithm>
#include <bit>

namespace morva::web {
namespace {

// Fibonacci hashing spreads the dense ids of one document over the whole table.
std::size_t hash_id(std::uint32_t id) { return static_cast<std::size_t>(id * 0x9E37'79B9u); }

}  // namespace

// Needs a table that is not empty: with no slots the mask would wrap and the index would be out of
// range. Callers grow the table or return first.
std::size_t NodeIdSet::slot_of(std::uint32_t id) const {
  const std::size_t mask = slots_.size() - 1;
  std::size_t at = hash_id(id) & mask;
  while (slots_[at] != kEmpty && slots_[at] != id) at = (at + 1) & mask;
  return at;
}

void NodeIdSet::grow(std::size_t capacity) {
  std::vector<std::uint32_t> old = std::move(slots_);
  slots_.assign(capacity, kEmpty);
  for (std::uint32_t id : old) {
    if (id != kEmpty) slots_[slot_of(id)] = id;
  }
}

bool NodeIdSet::insert(std::uint32_t id) {
  if (id == kEmpty) {
    const bool present = has_empty_marker_;
    if (!present) ++size_;
    has_empty_marker_ = true;
    return present;
  }
  // Sixteen slots take 12 ids; the next insert doubles the table, even if its id is already
  // present.
  if ((size_ + 1) * 4 > slots_.size() * 3) grow(std::max<std::size_t>(16, slots_.size() * 2));
  const std::size_t at = slot_of(id);
  if (slots_[at] == id) return true;
  slots_[at] = id;
  ++size_;
  return false;
}

void NodeIdSet::insert_all(const NodeIdSet& other) {
  reserve(size_ + other.size_);
  other.for_each([this](std::uint32_t id) { insert(id); });
}

void NodeIdSet::extend(NodeIdSet&& other) {
  if (size_ == 0) {
    *this = std::move(other);
  } else {
    insert_all(other);
  }
  // The default move copies size_ and the marker flag, so other must be reset to be truly empty.
  other = NodeIdSet{};
}

bool NodeIdSet::erase(std::uint32_t id) {
  if (id == kEmpty) {
    if (!has_empty_marker_) return false;
    has_empty_marker_ = false;
    --size_;
    return true;
  }
  if (slots_.empty()) return false;
  const std::size_t mask = slots_.size() - 1;
  std::size_t hole = slot_of(id);
  if (slots_[hole] != id) return false;
  // Backward-shift deletion: every later id of the same probe run whose home slot does not lie between the
  // hole and itself moves into the hole, so that no lookup stops early at a freed slot.
  std::size_t next = (hole + 1) & mask;
  while (slots_[next] != kEmpty) {
    const std::size_t home = hash_id(slots_[next]) & mask;
    // The second form handles a run that wraps. With 16 slots, hole 14 and next 1, an id with home
    // 15 stays and one with home 14 moves.
    const bool stays = hole <= next ? (hole < home && home <= next) : (hole < home || home <= next);
    if (!stays) {
      slots_[hole] = slots_[next];
      hole = next;
    }
    next = (next + 1) & mask;
  }
  slots_[hole] = kEmpty;
  --size_;
  return true;
}

bool NodeIdSet::contains(std::uint32_t id) const {
  if (id == kEmpty) return has_empty_marker_;
  if (slots_.empty()) return false;
  return slots_[slot_of(id)] == id;
}

void NodeIdSet::clear() {
  std::ranges::fill(slots_, kEmpty);
  size_ = 0;
  has_empty_marker_ = false;
}

void NodeIdSet::reserve(std::size_t count) {
  // The extra third matches the load limit: 11 ids need 15, so 16 slots, while 12 need 17, so 32.
  const std::size_t wanted = std::bit_ceil(std::max<std::size_t>(16, count + count / 3 + 1));
  if (wanted > slots_.size()) grow(wanted);
}

std::vector<std::uint32_t> NodeIdSet::sorted() const {
  std::vector<std::uint32_t> ids;
  ids.reserve(size_);
  for_each([&](std::uint32_t id) { ids.push_back(id); });
  std::ranges::sort(ids);
  return ids;
}

bool operator==(const NodeIdSet& a, const NodeIdSet& b) {
  if (a.size_ != b.size_) return false;
  bool same = true;
  // With equal sizes and no duplicates, one-way containment proves equality.
  a.for_each([&](std::uint32_t id) { same = same && b.contains(id); });
  return same;
}

}  // namespace morva::web
