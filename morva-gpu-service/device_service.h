// The GPU device service: the process's one native device that every page draws on, with its queue, the budget
// governance, the device-lost state, the completion signal and the adapter description pages are shown. It lives
// in one process slot; the window, the render tool and the script runner each put it there their own way.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "morva-base/locked.h"
#include "morva-gpu-service/features.h"
#include "morva-gpu-service/governance/governance.h"
#include "morva-gpu-service/native.h"

namespace morva::gpu {

// Counts completions of GPU work and calls the installed notifier, under its lock, after each one. Signalled from
// completion callbacks inside device polls: the notifier must not wait for GPU work.
class CompletionSignal {
 public:
  void signal();
  [[nodiscard]] uint64_t count() const { return count_.load(); }
  void set_notifier(std::function<void()> notifier) { (void)notifier_.replace(std::move(notifier)); }

 private:
  std::atomic<uint64_t> count_{0};
  base::Locked<std::function<void()>> notifier_;
};

// None until the native device reports a loss, then "Destroyed: …" or "Unknown: …".
using DeviceLostState = std::shared_ptr<base::Locked<std::optional<std::string>>>;

inline constexpr std::size_t kWebGpuLimitCount = 36;

// What page WebGPU reports as the adapter: its texts, the WebGPU names of the features the device has (in the
// name table's order) and their set, the 36 limits of the limit table read from the device, and whether the
// adapter is a fallback (never, here).
struct AdapterDescription {
  std::string vendor;
  std::string architecture;
  std::string device;
  std::string description;
  std::vector<std::string> feature_names;
  GpuFeatureSet features;
  std::array<uint64_t, kWebGpuLimitCount> limits{};
  bool is_fallback = false;
};

struct GpuDeviceParts {
  NativeInstance instance;
  NativeDevice device;
  NativeQueue queue;
  DeviceLostState lost;
  std::shared_ptr<CompletionSignal> completion;
  AdapterDescription description;
};

class GpuDeviceService {
 public:
  // The governance is made with `policy`; the timestamp feature is dropped from the features when the queue's
  // timestamp period is not exactly 1.0 (the library has none: one nanosecond per tick).
  GpuDeviceService(GpuDeviceParts parts, const GpuPolicy& policy);

  [[nodiscard]] WGPUInstance instance() const { return raw(instance_); }
  [[nodiscard]] WGPUDevice device() const { return raw(device_); }
  [[nodiscard]] WGPUQueue queue() const { return raw(queue_); }
  [[nodiscard]] const NativeInstance& shared_instance() const { return instance_; }
  [[nodiscard]] const NativeDevice& shared_device() const { return device_; }
  [[nodiscard]] const NativeQueue& shared_queue() const { return queue_; }
  [[nodiscard]] std::shared_ptr<GpuGovernance> governance() const { return governance_.get(); }
  [[nodiscard]] const DeviceLostState& lost() const { return lost_; }
  [[nodiscard]] const std::shared_ptr<CompletionSignal>& completion() const { return completion_; }
  [[nodiscard]] const AdapterDescription& description() const { return description_; }
  [[nodiscard]] GpuFeatureSet features() const { return features_; }
  [[nodiscard]] double timestamp_period() const { return 1.0; }

  // Replaces the governance by a new one (no owners, zero counters). A page that exists already stops the program
  // with "GPU policy must be selected before page creation".
  void select_policy(const GpuPolicy& policy);

 private:
  NativeInstance instance_;
  NativeDevice device_;
  NativeQueue queue_;
  base::Locked<std::shared_ptr<GpuGovernance>> governance_;
  DeviceLostState lost_;
  std::shared_ptr<CompletionSignal> completion_;
  AdapterDescription description_;
  GpuFeatureSet features_;
};

[[nodiscard]] DeviceLostState make_device_lost_state();

// The device-lost callback for a device descriptor (called by the library during polls): stores "Destroyed: x"
// when the reason is destroyed and "Unknown: x" otherwise, then signals completion. A callback cancelled at the
// library's shutdown stores nothing.
[[nodiscard]] WGPUDeviceLostCallbackInfo device_lost_callback_info(DeviceLostState lost,
                                                                   std::shared_ptr<CompletionSignal> completion);
// A copy of the lost text.
[[nodiscard]] std::optional<std::string> device_lost_message(const DeviceLostState& lost);

// What a bring-up asks of the device beyond the defaults, and how it describes the adapter.
struct DeviceRequirements {
  std::function<std::vector<WGPUFeatureName>(WGPUAdapter)> features;
  std::function<std::optional<WGPULimits>(WGPUAdapter)> limits;
  std::function<AdapterDescription(WGPUAdapter, WGPUDevice)> describe;
};
// An instance (without timed waits), a high-performance adapter and its device with the lost callback, under the
// selected policy. None when there is no adapter or device, with one "[gpu] no adapter: …" line on standard
// error; one "[gpu] device: …" line when it is up.
[[nodiscard]] std::shared_ptr<GpuDeviceService> bring_up_gpu_device_service(const DeviceRequirements& requirements = {});

// Points the Vulkan loader at SwiftShader (Debian's chromium package ships it) unless VK_ICD_FILENAMES names a
// driver already; a machine without a GPU then still has one. Must run before the first instance is made.
void use_software_vulkan_when_unset();

// The process slot. The policy chosen at start-up applies to the service in the slot, or to the one installed or
// brought up later; choosing it after a page exists stops the program.
void select_gpu_policy(const GpuPolicy& policy);
[[nodiscard]] GpuPolicy selected_gpu_policy();
void install_gpu_device_service(std::shared_ptr<GpuDeviceService> service);
// The service is made by `bring_up` when it is first asked for (none when that fails), so runs that never use
// WebGPU make no device.
void defer_gpu_device_service(std::function<std::shared_ptr<GpuDeviceService>()> bring_up);
// The service in the slot, bringing a deferred one up now; none when there is none.
[[nodiscard]] std::shared_ptr<GpuDeviceService> gpu_device_service();
// Empties the slot (tests).
void reset_gpu_device_service();
// Empties the slot when its service draws on `device`, so that a window ending takes its device with it while the
// display it presents to is still open; a deferred or other service stays.
void release_gpu_device_service_of(WGPUDevice device);

}  // namespace morva::gpu
