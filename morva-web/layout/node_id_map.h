// A map from a small key (a node id, or a node id with the inputs of a memoised answer) to one record, for the
// working tables of a layout pass. Entries sit in fixed-size chunks in the order they were added, found through
// a flat open-addressing index: adding an entry allocates nothing once the table has held that many, and
// `clear` keeps the chunks and the index for the next pass. Entries never move, so a reference to one stays
// valid while others are added, as with a node-based map. Entries are not removed one by one; iteration runs in
// the order of insertion.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <new>
#include <tuple>
#include <utility>
#include <vector>

#include "morva-web/dom/node_id.h"

namespace morva::web {

// `Hash` gives a key's 64 bits; they are spread over the index by a multiplicative step, so a run of dense ids
// (or any hash that is the identity) fills the slots evenly.
template <typename K, typename V, typename Hash>
class ChunkedMap {
 public:
  using key_type = K;
  using mapped_type = V;
  using value_type = std::pair<K, V>;
  using size_type = std::size_t;

  template <bool Const>
  class Iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = ChunkedMap::value_type;
    using difference_type = std::ptrdiff_t;
    using reference = std::conditional_t<Const, const value_type&, value_type&>;
    using pointer = std::conditional_t<Const, const value_type*, value_type*>;
    using Map = std::conditional_t<Const, const ChunkedMap, ChunkedMap>;

    Iterator() = default;
    Iterator(Map* map, std::size_t position) : map_(map), position_(position) {}
    // An iterator converts to its const form.
    operator Iterator<true>() const { return Iterator<true>(map_, position_); }  // NOLINT(google-explicit-constructor)

    reference operator*() const { return map_->entry(position_); }
    pointer operator->() const { return &map_->entry(position_); }
    Iterator& operator++() {
      ++position_;
      return *this;
    }
    Iterator operator++(int) {
      Iterator before = *this;
      ++position_;
      return before;
    }
    friend bool operator==(const Iterator& a, const Iterator& b) { return a.position_ == b.position_; }

   private:
    Map* map_ = nullptr;
    std::size_t position_ = 0;
  };
  using iterator = Iterator<false>;
  using const_iterator = Iterator<true>;

  ChunkedMap() = default;
  ChunkedMap(std::initializer_list<value_type> entries) {
    for (const value_type& entry : entries) emplace(entry.first, entry.second);
  }
  ChunkedMap(const ChunkedMap& other) { *this = other; }
  ChunkedMap(ChunkedMap&& other) noexcept { swap(other); }
  ChunkedMap& operator=(const ChunkedMap& other) {
    if (this == &other) return *this;
    clear();
    reserve(other.size_);
    for (const value_type& entry : other) emplace(entry.first, entry.second);
    return *this;
  }
  // The storage of both maps changes hands, so a table moved into another keeps its room for a later pass.
  ChunkedMap& operator=(ChunkedMap&& other) noexcept {
    if (this != &other) {
      clear();
      swap(other);
    }
    return *this;
  }
  ~ChunkedMap() { clear(); }

  void swap(ChunkedMap& other) noexcept {
    std::swap(chunks_, other.chunks_);
    std::swap(index_, other.index_);
    std::swap(size_, other.size_);
  }

  [[nodiscard]] iterator begin() { return {this, 0}; }
  [[nodiscard]] iterator end() { return {this, size_}; }
  [[nodiscard]] const_iterator begin() const { return {this, 0}; }
  [[nodiscard]] const_iterator end() const { return {this, size_}; }
  [[nodiscard]] std::size_t size() const { return size_; }
  [[nodiscard]] bool empty() const { return size_ == 0; }

  [[nodiscard]] iterator find(const K& key) { return {this, position_of(key)}; }
  [[nodiscard]] const_iterator find(const K& key) const { return {this, position_of(key)}; }
  [[nodiscard]] bool contains(const K& key) const { return position_of(key) != size_; }
  [[nodiscard]] std::size_t count(const K& key) const { return contains(key) ? 1 : 0; }

  // The record of `key`; asking for one that is not there stops the program.
  [[nodiscard]] V& at(const K& key) { return checked(position_of(key)).second; }
  [[nodiscard]] const V& at(const K& key) const { return checked(position_of(key)).second; }

  V& operator[](const K& key) { return try_emplace(key).first->second; }

  template <typename... Args>
  std::pair<iterator, bool> try_emplace(const K& key, Args&&... args) {
    grow_index_for(size_ + 1);
    std::size_t slot = home_slot(key);
    for (; index_[slot] != 0; slot = (slot + 1) & (index_.size() - 1)) {
      const std::size_t position = index_[slot] - 1;
      if (entry(position).first == key) return {iterator(this, position), false};
    }
    const std::size_t position = size_;
    if (position / kChunk == chunks_.size()) chunks_.push_back(std::unique_ptr<Chunk>(new Chunk));
    new (chunks_[position / kChunk]->at(position % kChunk)) value_type(
        std::piecewise_construct, std::forward_as_tuple(key), std::forward_as_tuple(std::forward<Args>(args)...));
    index_[slot] = static_cast<std::uint32_t>(position + 1);
    ++size_;
    return {iterator(this, position), true};
  }
  template <typename... Args>
  std::pair<iterator, bool> emplace(const K& key, Args&&... args) {
    return try_emplace(key, std::forward<Args>(args)...);
  }
  std::pair<iterator, bool> insert(const value_type& entry) { return try_emplace(entry.first, entry.second); }
  template <typename T>
  std::pair<iterator, bool> insert_or_assign(const K& key, T&& value) {
    auto [at, added] = try_emplace(key, std::forward<T>(value));
    if (!added) at->second = std::forward<T>(value);
    return {at, added};
  }

  // Empties the map; its chunks and index stay for the entries of the next pass.
  void clear() {
    if (size_ * 8 < index_.size()) {
      // A few entries in a large index: their own slots are emptied, not the whole index.
      for (std::size_t position = 0; position < size_; ++position) {
        std::size_t slot = home_slot(entry(position).first);
        while (index_[slot] != position + 1) slot = (slot + 1) & (index_.size() - 1);
        index_[slot] = 0;
      }
    } else {
      std::fill(index_.begin(), index_.end(), 0u);
    }
    for (std::size_t position = 0; position < size_; ++position) entry(position).~value_type();
    size_ = 0;
  }
  // Room for `count` entries without growing the index or adding chunks.
  void reserve(std::size_t count) {
    grow_index_for(count);
    while (chunks_.size() * kChunk < count) chunks_.push_back(std::unique_ptr<Chunk>(new Chunk));
  }

  // Equal when both hold the same keys with equal records, in any order.
  friend bool operator==(const ChunkedMap& a, const ChunkedMap& b) {
    if (a.size_ != b.size_) return false;
    for (const value_type& entry : a) {
      const auto found = b.find(entry.first);
      if (found == b.end() || !(found->second == entry.second)) return false;
    }
    return true;
  }

 private:
  static constexpr std::size_t kChunk = 64;
  struct Chunk {
    alignas(value_type) std::byte bytes[kChunk * sizeof(value_type)];
    [[nodiscard]] void* at(std::size_t i) { return bytes + i * sizeof(value_type); }
  };

  [[nodiscard]] value_type& entry(std::size_t position) const {
    return *std::launder(reinterpret_cast<value_type*>(chunks_[position / kChunk]->at(position % kChunk)));
  }
  [[nodiscard]] value_type& checked(std::size_t position) const {
    if (position == size_) std::abort();
    return entry(position);
  }
  [[nodiscard]] std::size_t home_slot(const K& key) const {
    const int bits = std::countr_zero(index_.size());
    const auto hashed = static_cast<std::uint64_t>(Hash{}(key));
    return static_cast<std::size_t>((hashed * 0x9E37'79B9'7F4A'7C15ull) >> (64 - bits));
  }
  // The position of `key`'s entry; `size_` when there is none.
  [[nodiscard]] std::size_t position_of(const K& key) const {
    if (size_ == 0) return size_;
    for (std::size_t slot = home_slot(key); index_[slot] != 0; slot = (slot + 1) & (index_.size() - 1)) {
      const std::size_t position = index_[slot] - 1;
      if (entry(position).first == key) return position;
    }
    return size_;
  }
  // The index at most three quarters full with `count` entries. Ids are mostly dense, and the multiplicative
  // hash spreads a run of them evenly over the slots, so probes stay short at that load.
  void grow_index_for(std::size_t count) {
    if (count * 4 <= index_.size() * 3) return;
    std::size_t capacity = std::max<std::size_t>(index_.size(), 16);
    while (count * 4 > capacity * 3) capacity *= 2;
    index_.assign(capacity, 0u);
    for (std::size_t position = 0; position < size_; ++position) {
      std::size_t slot = home_slot(entry(position).first);
      while (index_[slot] != 0) slot = (slot + 1) & (capacity - 1);
      index_[slot] = static_cast<std::uint32_t>(position + 1);
    }
  }

  std::vector<std::unique_ptr<Chunk>> chunks_;
  std::vector<std::uint32_t> index_;  // entry position + 1 by slot, 0 for a free slot; a power of two in size
  std::size_t size_ = 0;
};

struct NodeIdHash {
  [[nodiscard]] std::uint64_t operator()(NodeId id) const { return id; }
};

// A map from node id to one record.
template <typename V>
using NodeIdMap = ChunkedMap<NodeId, V, NodeIdHash>;

}  // namespace morva::web
