/*
 * Moves budget leases in and out of slots and keeps the live counts in step. Charging raises the
 * counts and parks a lease before insertion, so insert takes that lease and leaves the counts
 * alone, while cancel_charge undoes both. Removal looks the handle up through visible_slot, which
 * an open capture narrows to one device token; lease, detach_owner and owner_slots skip that
 * filter.
 */
#include "morva-gpu-service/resource_table.h"

#include <algorithm>

namespace morva::gpu {

ResourceSlot* ResourceTable::visible_slot(const ResourceHandle& handle) {
  ResourceSlot* slot = slots_.get(handle);
  if (!slot) return nullptr;
  // An untagged slot differs from every token, so it is hidden during a capture; with none open,
  // no owner is compared.
  if (capture_owner_ && slot->capture_owner != capture_owner_) return nullptr;
  return slot;
}

ResourceHandle ResourceTable::insert(ResourceObject object, uint64_t bytes) {
  // The exchange leaves no pending lease, so an insertion without a new charge stores null instead
  // of sharing this one.
  GpuBudgetLease lease = std::exchange(pending_lease_, nullptr);
  const ResourceHandle handle =
      slots_.insert(ResourceSlot{capture_owner_, std::move(object), std::move(lease), bytes});
  if (capture_owner_) created_in_capture_.push_back(handle);
  return handle;
}

void ResourceTable::forget_live(uint64_t bytes) {
  live_count_ = live_count_ > 0 ? live_count_ - 1 : 0;
  // Unsigned subtraction would wrap: taking 150 from 100 must give 0.
  live_bytes_ = live_bytes_ > bytes ? live_bytes_ - bytes : 0;
}

void ResourceTable::remove(const ResourceHandle& handle) {
  ResourceSlot* slot = visible_slot(handle);
  if (!slot) return;
  if (Buffer* buffer = std::get_if<Buffer>(&slot->object)) {
    // Taken out under the mapping's lock, let go after it.
    GpuBudgetLease mapped = buffer->mapping->replace(nullptr);
    mapped.reset();
    if (buffer->native) wgpuBufferDestroy(buffer->native->get());
  } else if (Texture* texture = std::get_if<Texture>(&slot->object)) {
    if (texture->native) wgpuTextureDestroy(texture->native->get());
  }
  // Copied now because the slot must not be read once it is removed.
  const uint64_t bytes = slot->bytes;
  std::optional<ResourceSlot> removed = slots_.remove(handle);
  removed.reset();
  forget_live(bytes);
}

void ResourceTable::forget(const ResourceHandle& handle) {
  ResourceSlot* slot = visible_slot(handle);
  if (!slot) return;
  const uint64_t bytes = slot->bytes;
  std::optional<ResourceSlot> removed = slots_.remove(handle);
  removed.reset();
  forget_live(bytes);
}

void ResourceTable::clear() {
  pending_lease_.reset();
  capture_owner_.reset();
  created_in_capture_.clear();
  slots_.clear();
  if (on_clear_) on_clear_();
  // Zeroed after the callback, so count changes it makes do not survive.
  live_bytes_ = 0;
  live_count_ = 0;
}

GpuBudgetLease ResourceTable::lease(uint32_t index, uint32_t generation) {
  const ResourceSlot* slot = slots_.get(index, generation);
  return slot ? slot->lease : nullptr;
}

void ResourceTable::cancel_charge(uint64_t bytes) {
  pending_lease_.reset();
  forget_live(bytes);
}

bool ResourceTable::detach_owner(const ResourceHandle& handle, uint64_t device_token) {
  ResourceSlot* slot = slots_.get(handle);
  // An untagged slot matches no token, not even 0.
  if (!slot || slot->capture_owner != device_token) return false;
  slot->capture_owner.reset();
  return true;
}

std::vector<ResourceHandle> ResourceTable::owner_slots(uint64_t device_token) {
  std::vector<ResourceHandle> owned;
  slots_.for_each([&](const ResourceHandle& handle, const ResourceSlot& slot) {
    if (slot.capture_owner == device_token) owned.push_back(handle);
  });
  return owned;
}

bool ResourceTable::destroy_order(const ResourceHandle& a, const ResourceHandle& b) {
  return get<CommandEncoder>(a) != nullptr && get<CommandEncoder>(b) == nullptr;
}

void ResourceTable::open_capture(uint64_t device_token) {
  capture_owner_ = device_token;
  created_in_capture_.clear();
  last_budget_error_.reset();
}

}  // namespace morva::gpu
