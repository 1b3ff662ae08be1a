// The layout records of one page by node id, held densely: node ids are handed out from 0 and never reused, so a
// record is found by indexing, and a build that fills every node keeps the room of the last one. Node ids become
// decimal text only where a script asks. The map-like surface (find and end, emplace, at, iteration over the
// present records in id order) lets readers treat it as any keyed store. Iteration and clearing cover only the
// span of ids set since the last clear, so a cache that holds a few records of a large page costs those few.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

namespace morva::js {

using NodeId = std::uint32_t;

template <class Record>
class DenseNodeCache {
 public:
  template <bool Const>
  class Iterator {
   public:
    using Value = std::conditional_t<Const, const Record, Record>;
    using Owner = std::conditional_t<Const, const DenseNodeCache, DenseNodeCache>;
    // What a dereference gives: the id and a reference to the record, as a map's pair does.
    struct Entry {
      NodeId first;
      Value& second;
    };
    struct Arrow {
      Entry entry;
      const Entry* operator->() const { return &entry; }
    };

    Iterator() = default;
    Iterator(Owner* owner, std::size_t at) : owner_(owner), at_(at) { skip(); }
    Entry operator*() const { return Entry{static_cast<NodeId>(at_), *owner_->slots_[at_]}; }
    Arrow operator->() const { return Arrow{**this}; }
    Iterator& operator++() {
      ++at_;
      skip();
      return *this;
    }
    friend bool operator==(const Iterator& a, const Iterator& b) { return a.at_ == b.at_; }

   private:
    void skip() {
      if (owner_ == nullptr) return;
      while (at_ < owner_->high_ && !owner_->slots_[at_]) ++at_;
      if (at_ >= owner_->high_) at_ = owner_->slots_.size();
    }
    Owner* owner_ = nullptr;
    std::size_t at_ = 0;
  };
  using iterator = Iterator<false>;
  using const_iterator = Iterator<true>;

  [[nodiscard]] iterator begin() { return iterator(this, low_); }
  [[nodiscard]] iterator end() { return iterator(this, slots_.size()); }
  [[nodiscard]] const_iterator begin() const { return const_iterator(this, low_); }
  [[nodiscard]] const_iterator end() const { return const_iterator(this, slots_.size()); }

  [[nodiscard]] iterator find(NodeId id) { return contains(id) ? iterator(this, id) : end(); }
  [[nodiscard]] const_iterator find(NodeId id) const { return contains(id) ? const_iterator(this, id) : end(); }
  [[nodiscard]] bool contains(NodeId id) const { return id < slots_.size() && slots_[id].has_value(); }
  // The record of `id`, or null.
  [[nodiscard]] Record* get(NodeId id) { return contains(id) ? &*slots_[id] : nullptr; }
  [[nodiscard]] const Record* get(NodeId id) const { return contains(id) ? &*slots_[id] : nullptr; }
  // The record of `id`, which must be present.
  [[nodiscard]] Record& at(NodeId id) { return *slots_.at(id); }
  [[nodiscard]] const Record& at(NodeId id) const { return *slots_.at(id); }

  // Stores a record unless one is present; the record and whether it was stored.
  std::pair<iterator, bool> emplace(NodeId id, Record record) {
    if (contains(id)) return {iterator(this, id), false};
    set(id, std::move(record));
    return {iterator(this, id), true};
  }
  // Stores or replaces the record of `id`.
  Record& set(NodeId id, Record record) {
    if (id >= slots_.size()) slots_.resize(std::size_t{id} + 1);
    if (low_ == high_) {
      low_ = id;
      high_ = std::size_t{id} + 1;
    } else {
      low_ = std::min<std::size_t>(low_, id);
      high_ = std::max<std::size_t>(high_, std::size_t{id} + 1);
    }
    if (!slots_[id]) ++count_;
    slots_[id] = std::move(record);
    return *slots_[id];
  }
  // The record of `id`, a default one stored first when absent.
  Record& operator[](NodeId id) {
    if (Record* found = get(id)) return *found;
    return set(id, Record{});
  }
  bool erase(NodeId id) {
    if (!contains(id)) return false;
    slots_[id].reset();
    if (--count_ == 0) low_ = high_ = 0;
    return true;
  }
  // Every record goes; the room stays for the next build.
  void clear() {
    for (std::size_t at = low_; at < high_; ++at) slots_[at].reset();
    count_ = 0;
    low_ = high_ = 0;
  }
  void reserve(std::size_t ids) { slots_.reserve(ids); }
  [[nodiscard]] std::size_t size() const { return count_; }
  [[nodiscard]] bool empty() const { return count_ == 0; }
  // The bytes the slots take, present or not.
  [[nodiscard]] std::size_t capacity_bytes() const { return slots_.capacity() * sizeof(std::optional<Record>); }

 private:
  std::vector<std::optional<Record>> slots_;
  std::size_t count_ = 0;
  // The span [low_, high_) of slots set since the last clear; every present record lies in it.
  std::size_t low_ = 0;
  std::size_t high_ = 0;
};

}  // namespace morva::js
