// The handle table of a realm's WebGPU state: every host-owned WebGPU object page scripts can name, with its
// label, in generational slots; objects of any kind, told apart by type on every typed lookup; and links from an
// object to a companion registered for it (a device's queue).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

#include "morva-base/slot_table.h"

namespace morva::webgpu {

using Handle = base::SlotHandle;

class HandleTable {
 public:
  // The next value of a process-wide counter: no two tables of the process share an identity.
  [[nodiscard]] static uint64_t next_identity();

  explicit HandleTable(uint64_t identity = next_identity()) : slots_(identity) {}

  [[nodiscard]] uint64_t identity() const { return slots_.identity(); }

  template <typename Kind>
  Handle insert(std::string label, Kind object) {
    return slots_.insert(Slot{std::move(label), std::make_unique<Held<Kind>>(std::move(object))});
  }

  // The slot's label, when the handle resolves.
  [[nodiscard]] const std::string* label(const Handle& handle) const {
    const Slot* slot = slots_.get(handle);
    return slot ? &slot->label : nullptr;
  }
  [[nodiscard]] bool contains(const Handle& handle) const { return slots_.get(handle) != nullptr; }

  // The object when the handle resolves and the object is of that kind.
  template <typename Kind>
  [[nodiscard]] Kind* get(const Handle& handle) {
    Slot* slot = slots_.get(handle);
    if (!slot) return nullptr;
    auto* held = dynamic_cast<Held<Kind>*>(slot->object.get());
    return held ? &held->object : nullptr;
  }

  bool remove(const Handle& handle) { return slots_.remove(handle).has_value(); }
  // Drops every object; the next insertions reuse indices n−1, n−2, …; links are emptied.
  void clear() {
    slots_.clear();
    links_.clear();
  }
  bool set_label(const Handle& handle, std::string label) {
    Slot* slot = slots_.get(handle);
    if (!slot) return false;
    slot->label = std::move(label);
    return true;
  }

  // The companion linked to (handle, sub-index) while it still resolves; otherwise `make` inserts one, which is
  // linked in its place. None when the handle is of another table.
  std::optional<Handle> link(const Handle& handle, uint32_t sub_index, const std::function<Handle(HandleTable&)>& make) {
    if (handle.table != identity()) return std::nullopt;
    const LinkKey key{handle, sub_index};
    if (const auto found = links_.find(key); found != links_.end() && contains(found->second)) return found->second;
    const Handle made = make(*this);
    links_[key] = made;
    return made;
  }

  [[nodiscard]] std::size_t slot_count() const { return slots_.slot_count(); }

 private:
  struct HeldBase {
    virtual ~HeldBase() = default;
  };
  template <typename Kind>
  struct Held final : HeldBase {
    explicit Held(Kind value) : object(std::move(value)) {}
    Kind object;
  };
  struct Slot {
    std::string label;
    std::unique_ptr<HeldBase> object;
  };
  struct LinkKey {
    Handle handle;
    uint32_t sub_index = 0;
    friend bool operator==(const LinkKey&, const LinkKey&) = default;
  };
  struct LinkHash {
    std::size_t operator()(const LinkKey& key) const {
      const uint64_t mixed = key.handle.table * 0x9E3779B97F4A7C15ull ^ (uint64_t{key.handle.index} << 32) ^
                             key.handle.generation ^ (uint64_t{key.sub_index} << 17);
      return std::hash<uint64_t>{}(mixed);
    }
  };

  base::SlotTable<Slot> slots_;
  std::unordered_map<LinkKey, Handle, LinkHash> links_;
};

}  // namespace morva::webgpu
