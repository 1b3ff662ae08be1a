// The records of a document's nodes, indexed by node id. Ids are handed out densely from 0 and never reused, so
// the records sit in fixed pages of consecutive ids rather than in a hash map: a lookup is two indexings, a page
// holds many records in one allocation, and a record never moves while it is stored (references and pointers to
// it stay valid across other insertions and erasures, as they do in a node-based map). A page is freed when its
// last record leaves, so ids far apart (nodes a script made long after the page was built) cost a page each, never
// the whole range between them. Iteration visits the records in ascending id order.
//
// The interface is the part of `std::unordered_map` that the engine uses: find, contains, at, emplace, erase and
// iteration over (id, record) pairs.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <new>
#include <stdexcept>
#include <utility>
#include <vector>

#include "morva-web/dom/node_id.h"

namespace morva::web {

template <typename T>
class NodeStore {
 public:
  using key_type = NodeId;
  using mapped_type = T;
  using value_type = std::pair<const NodeId, T>;
  using size_type = std::size_t;

 private:
  static constexpr std::size_t kPageBits = 6;
  static constexpr std::size_t kPageSize = std::size_t{1} << kPageBits;
  static_assert(kPageSize == 64, "one 64-bit word marks a page's occupied slots");
  // Pages are reached through blocks of page pointers, so that the directory for a 32-bit id stays small
  // (at most 2^16 block pointers) however far apart the stored ids lie.
  static constexpr std::size_t kBlockBits = 10;
  static constexpr std::size_t kBlockSize = std::size_t{1} << kBlockBits;

  struct Page {
    Page() = default;
    Page(const Page&) = delete;
    Page& operator=(const Page&) = delete;
    ~Page() {
      for (std::uint64_t bits = occupied; bits != 0; bits &= bits - 1) {
        std::destroy_at(slot(static_cast<std::size_t>(std::countr_zero(bits))));
      }
    }
    [[nodiscard]] value_type* slot(std::size_t index) {
      return std::launder(reinterpret_cast<value_type*>(storage + index * sizeof(value_type)));
    }
    [[nodiscard]] const value_type* slot(std::size_t index) const {
      return std::launder(reinterpret_cast<const value_type*>(storage + index * sizeof(value_type)));
    }
    [[nodiscard]] bool holds(std::size_t index) const { return (occupied >> index) & 1U; }

    std::uint64_t occupied = 0;
    alignas(value_type) std::byte storage[kPageSize * sizeof(value_type)];
  };

  struct Block {
    std::array<std::unique_ptr<Page>, kBlockSize> pages;
    std::size_t live_pages = 0;
  };

  template <bool kConst>
  class Iterator {
    using Store = std::conditional_t<kConst, const NodeStore, NodeStore>;

   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = NodeStore::value_type;
    using difference_type = std::ptrdiff_t;
    using reference = std::conditional_t<kConst, const value_type&, value_type&>;
    using pointer = std::conditional_t<kConst, const value_type*, value_type*>;

    Iterator() = default;
    // A mutable iterator converts to a const one.
    operator Iterator<true>() const { return Iterator<true>(store_, position_); }  // NOLINT(google-explicit-constructor)

    reference operator*() const { return *store_->slot_at(position_); }
    pointer operator->() const { return store_->slot_at(position_); }
    Iterator& operator++() {
      position_ = store_->next_occupied(position_ + 1);
      return *this;
    }
    Iterator operator++(int) {
      Iterator before = *this;
      ++*this;
      return before;
    }
    friend bool operator==(const Iterator& a, const Iterator& b) { return a.position_ == b.position_; }

   private:
    friend class NodeStore;
    template <bool>
    friend class Iterator;
    Iterator(Store* store, std::size_t position) : store_(store), position_(position) {}

    Store* store_ = nullptr;
    std::size_t position_ = 0;  // an id, or the end position
  };

 public:
  using iterator = Iterator<false>;
  using const_iterator = Iterator<true>;

  NodeStore() = default;
  NodeStore(const NodeStore& other) { copy_from(other); }
  NodeStore(NodeStore&& other) noexcept : blocks_(std::move(other.blocks_)), size_(std::exchange(other.size_, 0)) {}
  NodeStore& operator=(const NodeStore& other) {
    if (this != &other) {
      clear();
      copy_from(other);
    }
    return *this;
  }
  NodeStore& operator=(NodeStore&& other) noexcept {
    if (this != &other) {
      blocks_ = std::move(other.blocks_);
      size_ = std::exchange(other.size_, 0);
    }
    return *this;
  }
  ~NodeStore() = default;

  [[nodiscard]] iterator begin() { return iterator(this, next_occupied(0)); }
  [[nodiscard]] iterator end() { return iterator(this, end_position()); }
  [[nodiscard]] const_iterator begin() const { return const_iterator(this, next_occupied(0)); }
  [[nodiscard]] const_iterator end() const { return const_iterator(this, end_position()); }
  [[nodiscard]] const_iterator cbegin() const { return begin(); }
  [[nodiscard]] const_iterator cend() const { return end(); }

  [[nodiscard]] std::size_t size() const { return size_; }
  [[nodiscard]] bool empty() const { return size_ == 0; }

  [[nodiscard]] iterator find(NodeId id) { return holds(id) ? iterator(this, id) : end(); }
  [[nodiscard]] const_iterator find(NodeId id) const { return holds(id) ? const_iterator(this, id) : end(); }
  [[nodiscard]] bool contains(NodeId id) const { return holds(id); }
  [[nodiscard]] std::size_t count(NodeId id) const { return holds(id) ? 1 : 0; }

  // The record of `id`; std::out_of_range when there is none, as a map's `at` throws.
  [[nodiscard]] T& at(NodeId id) {
    if (!holds(id)) throw std::out_of_range("NodeStore::at: no record for this id");
    return slot_at(id)->second;
  }
  [[nodiscard]] const T& at(NodeId id) const {
    if (!holds(id)) throw std::out_of_range("NodeStore::at: no record for this id");
    return slot_at(id)->second;
  }
  // The record of `id`; null when there is none.
  [[nodiscard]] T* get(NodeId id) { return holds(id) ? &slot_at(id)->second : nullptr; }
  [[nodiscard]] const T* get(NodeId id) const { return holds(id) ? &slot_at(id)->second : nullptr; }

  // A record made from `args` under `id`, unless one is stored there already (then nothing is made).
  template <typename... Args>
  std::pair<iterator, bool> try_emplace(NodeId id, Args&&... args) {
    if (holds(id)) return {iterator(this, id), false};
    Page& page = page_for(id);
    const std::size_t index = index_of(id);
    std::construct_at(page.slot(index), std::piecewise_construct, std::forward_as_tuple(id),
                      std::forward_as_tuple(std::forward<Args>(args)...));
    page.occupied |= std::uint64_t{1} << index;
    ++size_;
    return {iterator(this, id), true};
  }
  template <typename Value>
  std::pair<iterator, bool> emplace(NodeId id, Value&& value) {
    return try_emplace(id, std::forward<Value>(value));
  }
  std::pair<iterator, bool> insert_or_assign(NodeId id, T value) {
    if (T* stored = get(id)) {
      *stored = std::move(value);
      return {iterator(this, id), false};
    }
    return try_emplace(id, std::move(value));
  }

  // Drops the record of `id`; the number dropped (0 or 1).
  std::size_t erase(NodeId id) {
    if (!holds(id)) return 0;
    Page& page = *blocks_[block_of(id)]->pages[page_of(id)];
    const std::size_t index = index_of(id);
    std::destroy_at(page.slot(index));
    page.occupied &= ~(std::uint64_t{1} << index);
    --size_;
    if (page.occupied == 0) release_page(id);
    return 1;
  }
  // Drops the record at `at`; the iterator to the next record.
  iterator erase(const_iterator at) {
    const std::size_t id = at.position_;
    erase(static_cast<NodeId>(id));
    return iterator(this, next_occupied(id + 1));
  }
  iterator erase(iterator at) { return erase(const_iterator(at)); }

  // Drops every record for which `drop(record)` holds (as std::erase_if does for a map); the number dropped.
  template <typename Predicate>
  friend std::size_t erase_if(NodeStore& store, Predicate drop) {
    std::size_t dropped = 0;
    for (auto it = store.begin(); it != store.end();) {
      if (drop(std::as_const(*it))) {
        it = store.erase(it);
        ++dropped;
      } else {
        ++it;
      }
    }
    return dropped;
  }

  void clear() {
    blocks_.clear();
    size_ = 0;
  }
  // Kept for callers written against a hash map; pages are made as ids arrive.
  void reserve(std::size_t /*ids*/) {}

 private:
  [[nodiscard]] static std::size_t block_of(std::size_t id) { return id >> (kPageBits + kBlockBits); }
  [[nodiscard]] static std::size_t page_of(std::size_t id) { return (id >> kPageBits) & (kBlockSize - 1); }
  [[nodiscard]] static std::size_t index_of(std::size_t id) { return id & (kPageSize - 1); }

  [[nodiscard]] const Page* page_at(std::size_t id) const {
    const std::size_t block = block_of(id);
    return block < blocks_.size() && blocks_[block] != nullptr ? blocks_[block]->pages[page_of(id)].get() : nullptr;
  }
  [[nodiscard]] bool holds(NodeId id) const {
    const Page* page = page_at(id);
    return page != nullptr && page->holds(index_of(id));
  }
  [[nodiscard]] value_type* slot_at(std::size_t id) {
    return blocks_[block_of(id)]->pages[page_of(id)]->slot(index_of(id));
  }
  [[nodiscard]] const value_type* slot_at(std::size_t id) const {
    return blocks_[block_of(id)]->pages[page_of(id)]->slot(index_of(id));
  }
  // Past every id, whatever is stored later: an end iterator stays the end.
  [[nodiscard]] static constexpr std::size_t end_position() { return SIZE_MAX; }

  // The first stored id at or after `from`, else the end position.
  [[nodiscard]] std::size_t next_occupied(std::size_t from) const {
    for (std::size_t block = block_of(from); block < blocks_.size(); ++block) {
      const std::size_t block_start = block << (kPageBits + kBlockBits);
      if (blocks_[block] == nullptr) {
        from = block_start + (kBlockSize << kPageBits);
        continue;
      }
      for (std::size_t page = page_of(from); page < kBlockSize; ++page) {
        const Page* stored = blocks_[block]->pages[page].get();
        const std::size_t index = index_of(from);
        from = block_start + ((page + 1) << kPageBits);
        if (stored == nullptr) continue;
        const std::uint64_t bits = stored->occupied >> index;
        if (bits != 0) {
          return block_start + (page << kPageBits) + index + static_cast<std::size_t>(std::countr_zero(bits));
        }
      }
    }
    return end_position();
  }

  Page& page_for(NodeId id) {
    const std::size_t block = block_of(id);
    if (block >= blocks_.size()) blocks_.resize(block + 1);
    if (blocks_[block] == nullptr) blocks_[block] = std::make_unique<Block>();
    std::unique_ptr<Page>& page = blocks_[block]->pages[page_of(id)];
    if (page == nullptr) {
      // Default-initialised: the slots' storage is written only when a record is made in it.
      page = std::make_unique_for_overwrite<Page>();
      ++blocks_[block]->live_pages;
    }
    return *page;
  }

  // A page left empty is freed, and a block left without pages; empty blocks at the end leave the directory.
  void release_page(std::size_t id) {
    const std::size_t block = block_of(id);
    blocks_[block]->pages[page_of(id)].reset();
    if (--blocks_[block]->live_pages == 0) blocks_[block].reset();
    while (!blocks_.empty() && blocks_.back() == nullptr) blocks_.pop_back();
  }

  void copy_from(const NodeStore& other) {
    blocks_.resize(other.blocks_.size());
    for (std::size_t b = 0; b < other.blocks_.size(); ++b) {
      if (other.blocks_[b] == nullptr) continue;
      blocks_[b] = std::make_unique<Block>();
      blocks_[b]->live_pages = other.blocks_[b]->live_pages;
      for (std::size_t p = 0; p < kBlockSize; ++p) {
        const Page* source = other.blocks_[b]->pages[p].get();
        if (source == nullptr) continue;
        auto& page = blocks_[b]->pages[p];
        page = std::make_unique_for_overwrite<Page>();
        for (std::uint64_t bits = source->occupied; bits != 0; bits &= bits - 1) {
          const auto index = static_cast<std::size_t>(std::countr_zero(bits));
          std::construct_at(page->slot(index), *source->slot(index));
          page->occupied |= std::uint64_t{1} << index;
        }
      }
    }
    size_ = other.size_;
  }

  std::vector<std::unique_ptr<Block>> blocks_;
  std::size_t size_ = 0;
};

}  // namespace morva::web
