// A generational slot table: values in reusable slots, named by handles that carry the table's identity, the
// slot's index and the slot's generation when the value went in. Removing a value moves the slot's generation
// on, so a handle minted earlier never resolves again, even after its index is reused.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace morva::base {

// 16 bytes, copied freely.
struct SlotHandle {
  uint64_t table = 0;
  uint32_t index = 0;
  uint32_t generation = 0;

  friend bool operator==(const SlotHandle&, const SlotHandle&) = default;
};
static_assert(sizeof(SlotHandle) == 16);

// Single-threaded. Vacated indices go on a stack and the most recently vacated is reused first; the slot array
// never shrinks, so a loop that makes and drops values keeps the table at its peak size.
template <typename T>
class SlotTable {
 public:
  explicit SlotTable(uint64_t identity) : identity_(identity) {}

  [[nodiscard]] uint64_t identity() const { return identity_; }
  [[nodiscard]] std::size_t slot_count() const { return slots_.size(); }
  [[nodiscard]] std::size_t occupied_count() const { return slots_.size() - free_.size(); }

  // Stores `value` in the most recently vacated slot (keeping its generation), else in a new slot of generation 0.
  SlotHandle insert(T value) {
    uint32_t index = 0;
    if (!free_.empty()) {
      index = free_.back();
      free_.pop_back();
      slots_[index].value.emplace(std::move(value));
    } else {
      index = static_cast<uint32_t>(slots_.size());
      slots_.push_back(Slot{std::move(value), 0});
    }
    return SlotHandle{identity_, index, slots_[index].generation};
  }

  // The value, when the handle's identity, index, generation and the slot's occupancy all match, in that order.
  [[nodiscard]] T* get(const SlotHandle& handle) {
    if (handle.table != identity_) return nullptr;
    return get(handle.index, handle.generation);
  }
  [[nodiscard]] const T* get(const SlotHandle& handle) const { return const_cast<SlotTable*>(this)->get(handle); }
  // The same without the identity check, for callers that resolved the handle before.
  [[nodiscard]] T* get(uint32_t index, uint32_t generation) {
    if (index >= slots_.size()) return nullptr;
    Slot& slot = slots_[index];
    if (slot.generation != generation || !slot.value) return nullptr;
    return &*slot.value;
  }

  // Takes the value out when the handle resolves: the slot is vacated, its generation raised by one (wrapping)
  // and its index pushed on the free stack. Nothing otherwise.
  std::optional<T> remove(const SlotHandle& handle) {
    if (!get(handle)) return std::nullopt;
    Slot& slot = slots_[handle.index];
    std::optional<T> taken = std::exchange(slot.value, std::nullopt);
    ++slot.generation;
    free_.push_back(handle.index);
    return taken;
  }

  // Drops every value in index order, raising the generation of each slot that held one; then every index 0 … n−1
  // goes on the free stack in ascending order, so the next insertion reuses index n−1.
  void clear() {
    for (Slot& slot : slots_) {
      if (!slot.value) continue;
      slot.value.reset();
      ++slot.generation;
    }
    free_.clear();
    for (uint32_t index = 0; index < slots_.size(); ++index) free_.push_back(index);
  }

  // Calls `visit(handle, value)` for every occupied slot in index order.
  template <typename Visit>
  void for_each(Visit&& visit) {
    for (uint32_t index = 0; index < slots_.size(); ++index) {
      if (slots_[index].value) visit(SlotHandle{identity_, index, slots_[index].generation}, *slots_[index].value);
    }
  }

 private:
  struct Slot {
    std::optional<T> value;
    uint32_t generation = 0;
  };
  uint64_t identity_;
  std::vector<Slot> slots_;
  std::vector<uint32_t> free_;
};

}  // namespace morva::base
