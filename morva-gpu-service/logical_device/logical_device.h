// A page's logical device: its own resource table and budget account over the shared native device. Every page
// command runs inside a capture, which tags what the command creates with the acting page device, gathers the
// native errors and budget refusals it caused, and lets a failed command be rolled back.
#pragma once

#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "morva-gpu-service/device_service.h"
#include "morva-gpu-service/resource_table.h"

namespace morva::gpu {

class LogicalDevice {
 public:
  // Registers an owner with the service's governance; none when the page gets no GPU access (128 pages live).
  [[nodiscard]] static std::unique_ptr<LogicalDevice> create(std::shared_ptr<GpuDeviceService> service);
  // Over a governance alone, without a native device: for pure tests and tools that only count.
  [[nodiscard]] static std::unique_ptr<LogicalDevice> create_without_device(std::shared_ptr<GpuGovernance> governance,
                                                                            GpuFeatureSet features = {});
  LogicalDevice(const LogicalDevice&) = delete;
  LogicalDevice& operator=(const LogicalDevice&) = delete;
  // Clears the table, then closes the owner; work still in flight returns its budget when it completes.
  ~LogicalDevice();

  [[nodiscard]] ResourceTable& table() { return table_; }
  [[nodiscard]] const BudgetAccount& account() const { return account_; }
  [[nodiscard]] WGPUInstance instance() const { return raw(instance_); }
  [[nodiscard]] WGPUDevice device() const { return raw(device_); }
  [[nodiscard]] WGPUQueue queue() const { return raw(queue_); }
  [[nodiscard]] const NativeDevice& shared_device() const { return device_; }
  [[nodiscard]] const NativeInstance& shared_instance() const { return instance_; }
  [[nodiscard]] const DeviceLostState& lost() const { return lost_; }
  [[nodiscard]] const std::shared_ptr<CompletionSignal>& completion() const { return completion_; }
  [[nodiscard]] const GpuPolicy& policy() const { return account_.governance->policy(); }
  [[nodiscard]] GpuFeatureSet features() const { return features_; }
  [[nodiscard]] double timestamp_period() const { return timestamp_period_; }

  // The colour-conversion pipelines by (opaque, Display P3); emptied with the table.
  [[nodiscard]] std::map<std::pair<bool, bool>, NativeRenderPipeline>& conversion_pipelines() {
    return conversion_pipelines_;
  }

 private:
  LogicalDevice(std::shared_ptr<GpuDeviceService> service, std::shared_ptr<GpuGovernance> governance, uint64_t owner);

  std::shared_ptr<GpuDeviceService> service_;
  NativeInstance instance_;
  NativeDevice device_;
  NativeQueue queue_;
  BudgetAccount account_;
  DeviceLostState lost_;
  std::shared_ptr<CompletionSignal> completion_;
  GpuFeatureSet features_;
  double timestamp_period_ = 1.0;
  std::map<std::pair<bool, bool>, NativeRenderPipeline> conversion_pipelines_;
  // Last: cleared first at teardown.
  ResourceTable table_;
};

// ---------------------------------------------------------------------------------------------------------------
// Captures

struct CapturedError {
  std::string message;
  std::string kind;  // "validation", "internal" or "out-of-memory"
  friend bool operator==(const CapturedError&, const CapturedError&) = default;
};

// The three native error scopes pushed by begin_capture (out-of-memory, internal, validation).
struct CaptureScopes {
  bool pushed = false;
};

[[nodiscard]] CaptureScopes begin_capture(LogicalDevice& device, uint64_t device_token);
// Native errors in the order validation, internal, out-of-memory, then the budget refusal as "out-of-memory".
// The scopes are read with one wait that does not block: their results are ready once the scopes are popped.
[[nodiscard]] std::vector<CapturedError> end_capture(LogicalDevice& device, CaptureScopes scopes);
// Removes what the last capture created (after end_capture, so not restricted by owner).
void rollback_capture(LogicalDevice& device);

// A capture ended now and read later: the scopes are popped at once and their results polled without blocking.
class DeferredCapture {
 public:
  // The errors once every scope has answered (the budget refusal last); none while one is still pending.
  [[nodiscard]] std::optional<std::vector<CapturedError>> poll();

 private:
  friend DeferredCapture end_capture_deferred(LogicalDevice& device, CaptureScopes scopes);
  struct Pending;
  DeferredCapture(NativeInstance instance, std::shared_ptr<Pending> pending)
      : instance_(std::move(instance)), pending_(std::move(pending)) {}
  NativeInstance instance_;
  std::shared_ptr<Pending> pending_;
};
[[nodiscard]] DeferredCapture end_capture_deferred(LogicalDevice& device, CaptureScopes scopes);

// Pops the innermost native error scope and reads it without blocking: its error text, if it caught one.
std::optional<std::string> pop_error_scope_now(WGPUInstance instance, WGPUDevice device);

// ---------------------------------------------------------------------------------------------------------------
// Admission and charges

// One non-blocking poll: runs the callbacks of finished work. This library reports no poll errors.
[[nodiscard]] std::expected<void, std::string> poll_device(WGPUInstance instance);

[[nodiscard]] std::expected<GpuBudgetLease, GpuBudgetError> admit_with_retry(LogicalDevice& device,
                                                                             const GpuBudgetCounters& request);
[[nodiscard]] std::expected<GpuBudgetLease, std::string> admit_account(const BudgetAccount& account,
                                                                       WGPUInstance instance,
                                                                       const GpuBudgetCounters& request);

// The lease stays pending in the table for the insertion that follows.
[[nodiscard]] std::expected<void, GpuBudgetError> charge_object(LogicalDevice& device,
                                                                std::optional<BudgetCounter> kind, uint64_t bytes);
[[nodiscard]] std::expected<void, GpuBudgetError> charge_counters(LogicalDevice& device,
                                                                  const GpuBudgetCounters& counters, uint64_t bytes);
[[nodiscard]] std::expected<GpuBudgetLease, GpuBudgetError> charge_transfer(LogicalDevice& device, uint64_t bytes);
[[nodiscard]] std::expected<GpuBudgetLease, GpuBudgetError> charge_submission(LogicalDevice& device);
[[nodiscard]] std::expected<GpuBudgetLease, GpuBudgetError> charge_mapped_memory(LogicalDevice& device,
                                                                                 uint64_t size);
[[nodiscard]] std::expected<GpuBudgetLease, GpuBudgetError> charge_shader_compilation(LogicalDevice& device,
                                                                                      uint64_t source_length);
[[nodiscard]] std::expected<GpuBudgetLease, GpuBudgetError> charge_completion_callback(LogicalDevice& device);
// One recorded command: its lease joins `leases` and `work` the shader-work total ("shader work overflow").
[[nodiscard]] std::expected<void, std::string> charge_command(LogicalDevice& device,
                                                              std::vector<GpuBudgetLease>& leases,
                                                              uint64_t& work_total, uint64_t bytes, uint64_t work);

// ---------------------------------------------------------------------------------------------------------------
// Textures

struct TextureRequest {
  WGPUTextureDimension dimension = WGPUTextureDimension_2D;
  WGPUTextureFormat format = WGPUTextureFormat_RGBA8Unorm;
  uint32_t width = 1;
  uint32_t height = 1;
  uint32_t depth_or_array_layers = 1;
  uint32_t mip_level_count = 1;
  uint32_t sample_count = 1;
  WGPUTextureUsage usage = 0;
  std::vector<WGPUTextureFormat> view_formats;
};

// The GPU memory a texture is charged: every mip level's blocks × depth or layers × bytes per block × samples;
// the largest value on overflow or above 32 mip levels (the charge then fails).
[[nodiscard]] uint64_t texture_estimate(const TextureRequest& request);

// Charges, makes the native texture and inserts it; a refusal makes nothing.
[[nodiscard]] std::expected<ResourceHandle, GpuBudgetError> create_texture(LogicalDevice& device,
                                                                           const TextureRequest& request,
                                                                           std::string_view label);

// Objects already made and charged (the charge's lease is pending in the table): a query set with its bytes
// (8 per query), a bind group layout fetched from a pipeline.
ResourceHandle insert_query_set(LogicalDevice& device, QuerySet record, uint64_t bytes);
ResourceHandle insert_bind_group_layout(LogicalDevice& device, NativeBindGroupLayout layout);

}  // namespace morva::gpu
