// The resource table of one page's logical device: every GPU object the page's scripts create, in generational
// slots, each tagged with the page device that made it and holding the budget lease that paid for it. Stale,
// foreign and mistyped handles resolve to nothing; removing an object gives its budget back.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <variant>
#include <vector>

#include "morva-base/locked.h"
#include "morva-base/slot_table.h"
#include "morva-gpu-service/governance/governance.h"
#include "morva-gpu-service/native.h"

namespace morva::gpu {

// (table identity, slot index, generation): the table identity is the owner id of the logical device.
using ResourceHandle = base::SlotHandle;

// At most one mapped-memory lease per buffer; shared with the mapping's completion callback.
using BufferMapping = std::shared_ptr<base::Locked<GpuBudgetLease>>;

struct Buffer {
  NativeBuffer native;
  BufferMapping mapping = std::make_shared<base::Locked<GpuBudgetLease>>();
  uint64_t size = 0;
};
// Its size, mip count, sample count and format are read from the native texture.
struct Texture {
  NativeTexture native;
};
struct CanvasTexture {
  NativeTexture native;
  WGPUTextureFormat format = WGPUTextureFormat_Undefined;
  uint32_t width = 0;
  uint32_t height = 0;
};
struct TextureView {
  NativeTextureView native;
  WGPUTextureFormat format = WGPUTextureFormat_Undefined;
};
struct Sampler {
  NativeSampler native;
};
struct BindGroupLayout {
  NativeBindGroupLayout native;
};
struct PipelineLayout {
  NativePipelineLayout native;
};
// Holds the leases of the buffers, textures and samplers it references, so they stay paid for while it lives.
struct BindGroup {
  NativeBindGroup native;
  std::vector<GpuBudgetLease> leases;
};
struct ShaderModule {
  NativeShaderModule native;
};
struct RenderPipeline {
  NativeRenderPipeline native;
};
struct ComputePipeline {
  NativeComputePipeline native;
};
// A set created with zero queries has no native set.
struct QuerySet {
  NativeQuerySet native;
  uint32_t count = 0;
  bool timestamp = false;
};
struct EncoderState;  // logical_device/commands.h
struct CommandEncoder {
  std::shared_ptr<EncoderState> state;
};
struct BundleState;  // logical_device/render_resources.h
struct RenderBundle {
  std::shared_ptr<base::Locked<BundleState>> state;
};

using ResourceObject = std::variant<Buffer, Texture, CanvasTexture, TextureView, Sampler, BindGroupLayout,
                                    PipelineLayout, BindGroup, ShaderModule, RenderPipeline, ComputePipeline,
                                    QuerySet, CommandEncoder, RenderBundle>;

struct ResourceSlot {
  // The device token of the capture open at insertion; none outside captures.
  std::optional<uint64_t> capture_owner;
  ResourceObject object;
  GpuBudgetLease lease;
  uint64_t bytes = 0;
};

// Used on the UI thread only; it has no lock of its own.
class ResourceTable {
 public:
  ResourceTable(uint64_t identity, std::optional<uint64_t> byte_limit, std::optional<uint32_t> count_limit)
      : slots_(identity), byte_limit_(byte_limit), count_limit_(count_limit) {}

  [[nodiscard]] uint64_t identity() const { return slots_.identity(); }

  // Stores the object with the pending lease (taken) and `bytes`; tagged with the open capture's owner and listed
  // as created in it when one is open.
  ResourceHandle insert(ResourceObject object, uint64_t bytes);

  // The record of that kind, or none: foreign, out of range, stale, vacant, of another device token while a
  // capture is open (objects made outside captures are invisible then too), or of another kind.
  template <typename Kind>
  [[nodiscard]] Kind* get(const ResourceHandle& handle) {
    ResourceSlot* slot = visible_slot(handle);
    return slot ? std::get_if<Kind>(&slot->object) : nullptr;
  }

  // Removes the object when the handle resolves; nothing otherwise. A buffer's mapped memory and a texture's or
  // buffer's native memory go at once, even while other holders of the native object remain.
  void remove(const ResourceHandle& handle);
  // Lets the table's hold go without destroying the object: what still uses it (a bind group, a command buffer)
  // keeps it alive by its own reference. Its budget goes with the slot.
  void forget(const ResourceHandle& handle);
  // Removes every object at once; no handle minted before resolves again and the next insertion reuses index n−1.
  void clear();

  // A new holder of the lease kept in that slot (index, generation and occupancy only: the caller resolved the
  // handle before).
  [[nodiscard]] GpuBudgetLease lease(uint32_t index, uint32_t generation);
  // Undoes a charge whose object was never inserted.
  void cancel_charge(uint64_t bytes);
  // The occupied slots tagged with the device token, in index order.
  [[nodiscard]] std::vector<ResourceHandle> owner_slots(uint64_t device_token);
  // Takes a live slot out of the device token's objects (so removing that device's objects leaves it alone): true
  // when it was tagged with that token.
  bool detach_owner(const ResourceHandle& handle, uint64_t device_token);
  // Command encoders go before everything else when a page device's objects are removed.
  [[nodiscard]] bool destroy_order(const ResourceHandle& a, const ResourceHandle& b);

  // The open capture of a page device: its owner, what it created, the last charge refusal.
  void open_capture(uint64_t device_token);
  void close_capture() { capture_owner_.reset(); }
  [[nodiscard]] std::optional<uint64_t> capture_owner() const { return capture_owner_; }
  [[nodiscard]] std::vector<ResourceHandle> take_created_in_capture() { return std::exchange(created_in_capture_, {}); }
  [[nodiscard]] std::optional<GpuBudgetError> take_last_budget_error() { return std::exchange(last_budget_error_, {}); }
  void set_last_budget_error(GpuBudgetError error) { last_budget_error_ = std::move(error); }

  // Charging (governance) reads and moves these.
  [[nodiscard]] std::optional<uint64_t> byte_limit() const { return byte_limit_; }
  [[nodiscard]] std::optional<uint32_t> count_limit() const { return count_limit_; }
  [[nodiscard]] uint64_t live_bytes() const { return live_bytes_; }
  [[nodiscard]] uint32_t live_count() const { return live_count_; }
  void set_live(uint32_t count, uint64_t bytes) {
    live_count_ = count;
    live_bytes_ = bytes;
  }
  // An older pending lease is released.
  void set_pending_lease(GpuBudgetLease lease) { pending_lease_ = std::move(lease); }
  [[nodiscard]] bool has_pending_lease() const { return pending_lease_ != nullptr; }

  // Called by clear, after the objects are gone (the logical device empties its conversion pipelines).
  void on_clear(std::function<void()> emptied) { on_clear_ = std::move(emptied); }

  [[nodiscard]] std::size_t slot_count() const { return slots_.slot_count(); }

 private:
  [[nodiscard]] ResourceSlot* visible_slot(const ResourceHandle& handle);
  // Takes one object of `bytes` off the live counts, stopping at zero.
  void forget_live(uint64_t bytes);

  base::SlotTable<ResourceSlot> slots_;
  std::optional<uint64_t> capture_owner_;
  std::vector<ResourceHandle> created_in_capture_;
  GpuBudgetLease pending_lease_;
  std::optional<uint64_t> byte_limit_;
  std::optional<uint32_t> count_limit_;
  uint64_t live_bytes_ = 0;
  uint32_t live_count_ = 0;
  std::optional<GpuBudgetError> last_budget_error_;
  std::function<void()> on_clear_;
};

}  // namespace morva::gpu
