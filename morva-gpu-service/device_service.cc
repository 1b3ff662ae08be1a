/*
 * Brings up the native WebGPU device and keeps the resulting service in one process-wide slot
 * behind a lock. Bring-up runs in a fixed order, instance, adapter, then device, and polls the
 * instance after each of the two requests until a callback has filled in a Request. The lost state
 * and completion signal are made before the device, because its lost callback shares them with the
 * service. A policy may be chosen before or after a service exists: the slot remembers it and
 * hands it on at installation.
 */
#include "morva-gpu-service/device_service.h"

#include <chrono>
#include <filesystem>
#include <thread>
#include <string_view>
#include <system_error>

#include "morva-base/env.h"
#include "morva-base/error.h"
#include "morva-base/log.h"
#include "morva-base/progress.h"

namespace morva::gpu {

namespace {

// Holds shared ownership of both objects, so the callback can still write to them after the
// service itself is gone.
struct LostWatch {
  DeviceLostState lost;
  std::shared_ptr<CompletionSignal> completion;
};

// The library calls it exactly once per device, so it owns its watch.
void on_device_lost(WGPUDevice const*, WGPUDeviceLostReason reason, WGPUStringView message, void* userdata, void*) {
  // Ownership is taken before the reason is looked at, so a cancelled callback frees the watch as
  // well.
  std::unique_ptr<LostWatch> watch(static_cast<LostWatch*>(userdata));
  if (reason == WGPUDeviceLostReason_CallbackCancelled) return;
  // Each reason other than Destroyed is reported as "Unknown", including a failed creation.
  const std::string_view why = reason == WGPUDeviceLostReason_Destroyed ? "Destroyed" : "Unknown";
  (void)watch->lost->replace(std::string(why) + ": " + text_of(message));
  // Signalled after the text is stored, so a notifier that reads the lost state already finds the
  // message.
  watch->completion->signal();
}

// A service and a bring_up may both be present: the service is then returned, and the bring_up
// waits until the service has been released.
struct ServiceSlot {
  std::optional<GpuPolicy> policy;
  std::shared_ptr<GpuDeviceService> service;
  std::function<std::shared_ptr<GpuDeviceService>()> bring_up;
};

// Never destroyed: the native device must not be released after the library's own state at exit.
base::Locked<ServiceSlot>& service_slot() {
  static auto* slot = new base::Locked<ServiceSlot>();
  return *slot;
}

// Where an asynchronous request leaves its result. `done` is separate from `handle` because a
// request can finish without a handle; wait_for then stops at once and `message` tells why.
template <typename Handle>
struct Request {
  bool done = false;
  Handle handle = nullptr;
  std::string message;
};

// The success value is a template parameter because adapter and device requests report different
// status enums. The callback runs inside wait_for's polling, on the waiting thread, so `done` is a
// plain bool.
template <typename Handle, typename Status, Status kSuccess>
void on_request_done(Status status, Handle handle, WGPUStringView message, void* userdata, void*) {
  auto* request = static_cast<Request<Handle>*>(userdata);
  if (status == kSuccess) request->handle = handle;
  request->message = text_of(message);
  request->done = true;
}

// Waits through wgpuInstanceProcessEvents: the instance allows no timed waits.
template <typename Handle>
bool wait_for(WGPUInstance instance, const Request<Handle>& request) {
  // The limit holds for each request, so a bring-up that waits for both an adapter and a device
  // can take up to 60 seconds.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!request.done && std::chrono::steady_clock::now() < deadline) {
    wgpuInstanceProcessEvents(instance);
    // Checked again because the poll may just have finished the request, which makes the sleep
    // needless.
    if (!request.done) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // False on a timeout and on a refusal alike. After a timeout the message is still empty, and the
  // callers then log their own default text.
  return request.done && request.handle;
}

std::shared_ptr<GpuDeviceService> no_adapter(const std::string& why) {
  base::diag("gpu", "no adapter: " + why);
  return nullptr;
}

}  // namespace

// Every failure leaves through no_adapter, which logs one line and returns null. The requirement
// hooks are optional: without them no features are requested, the limits are the defaults and the
// description stays empty.
std::shared_ptr<GpuDeviceService> bring_up_gpu_device_service(const DeviceRequirements& requirements) {
  NativeInstance instance = adopt_native<NativeInstance>(wgpuCreateInstance(nullptr));
  if (!instance) return no_adapter("the WebGPU instance could not be made");
  Request<WGPUAdapter> adapter_request;
  WGPURequestAdapterOptions options{};
  options.powerPreference = WGPUPowerPreference_HighPerformance;
  WGPURequestAdapterCallbackInfo adapter_callback{};
  adapter_callback.mode = WGPUCallbackMode_AllowProcessEvents;
  adapter_callback.callback =
      &on_request_done<WGPUAdapter, WGPURequestAdapterStatus, WGPURequestAdapterStatus_Success>;
  adapter_callback.userdata1 = &adapter_request;
  (void)wgpuInstanceRequestAdapter(instance->get(), &options, adapter_callback);
  if (!wait_for(instance->get(), adapter_request)) {
    return no_adapter(adapter_request.message.empty() ? "none found" : adapter_request.message);
  }
  const platform::webgpu::Owned<WGPUAdapter, wgpuAdapterRelease> adapter(adapter_request.handle);

  // The descriptor below only points into `features` and `limits`, so both must stay alive and
  // unchanged until the device has been requested.
  const std::vector<WGPUFeatureName> features =
      requirements.features ? requirements.features(adapter.get()) : std::vector<WGPUFeatureName>{};
  const std::optional<WGPULimits> limits = requirements.limits ? requirements.limits(adapter.get()) : std::nullopt;
  GpuDeviceParts parts;
  // The same two objects go to the lost callback and, through `parts`, to the service, so a loss
  // reported by the library shows up in the service's lost().
  parts.lost = make_device_lost_state();
  parts.completion = std::make_shared<CompletionSignal>();
  WGPUDeviceDescriptor descriptor{};
  descriptor.requiredFeatureCount = features.size();
  descriptor.requiredFeatures = features.data();
  descriptor.requiredLimits = limits ? &*limits : nullptr;
  descriptor.deviceLostCallbackInfo = device_lost_callback_info(parts.lost, parts.completion);
  Request<WGPUDevice> device_request;
  WGPURequestDeviceCallbackInfo device_callback{};
  device_callback.mode = WGPUCallbackMode_AllowProcessEvents;
  device_callback.callback = &on_request_done<WGPUDevice, WGPURequestDeviceStatus, WGPURequestDeviceStatus_Success>;
  device_callback.userdata1 = &device_request;
  (void)wgpuAdapterRequestDevice(adapter.get(), &descriptor, device_callback);
  if (!wait_for(instance->get(), device_request)) {
    return no_adapter(device_request.message.empty() ? "the device request failed" : device_request.message);
  }
  parts.device = adopt_native<NativeDevice>(device_request.handle);
  parts.queue = adopt_native<NativeQueue>(wgpuDeviceGetQueue(device_request.handle));
  // Moved only now, because both waits above poll the instance through this local.
  parts.instance = std::move(instance);
  if (requirements.describe) parts.description = requirements.describe(adapter.get(), device_request.handle);
  WGPUAdapterInfo info{};
  std::string name = "unnamed";
  if (wgpuAdapterGetInfo(adapter.get(), &info) == WGPUStatus_Success) {
    // The text is copied into `name` before the next call frees the strings that `info` points to.
    name = text_of(info.device);
    wgpuAdapterInfoFreeMembers(info);
  }
  base::progress("gpu", "device: " + name);
  return std::make_shared<GpuDeviceService>(std::move(parts), selected_gpu_policy());
}

void CompletionSignal::signal() {
  // Counted before the notifier runs, so a notifier that reads count() sees this completion
  // included.
  count_.fetch_add(1);
  notifier_.with([](const std::function<void()>& notifier) {
    if (notifier) notifier();
  });
}

// Members are initialised in the order the class declares them, so description_ is already filled
// when features_ copies its set from it. A missing lost state or completion signal is replaced by
// a new one, so neither starts out null.
GpuDeviceService::GpuDeviceService(GpuDeviceParts parts, const GpuPolicy& policy)
    : instance_(std::move(parts.instance)),
      device_(std::move(parts.device)),
      queue_(std::move(parts.queue)),
      governance_(GpuGovernance::create(policy)),
      lost_(parts.lost ? std::move(parts.lost) : make_device_lost_state()),
      completion_(parts.completion ? std::move(parts.completion) : std::make_shared<CompletionSignal>()),
      description_(std::move(parts.description)),
      features_(description_.features) {
  if (timestamp_period() != 1.0) features_.erase(GpuFeature::TimestampQuery);
}

// has_owners also counts closed owners whose leases are still out, so a closed page can block the
// change too. The governance is replaced as a whole, so a pointer fetched earlier through
// governance() keeps the old policy.
void GpuDeviceService::select_policy(const GpuPolicy& policy) {
  governance_.with([&](std::shared_ptr<GpuGovernance>& governance) {
    if (governance->has_owners()) base::invariant_failed("GPU policy must be selected before page creation");
    governance = GpuGovernance::create(policy);
  });
}

DeviceLostState make_device_lost_state() { return std::make_shared<base::Locked<std::optional<std::string>>>(); }

WGPUDeviceLostCallbackInfo device_lost_callback_info(DeviceLostState lost,
                                                     std::shared_ptr<CompletionSignal> completion) {
  WGPUDeviceLostCallbackInfo info{};
  info.mode = WGPUCallbackMode_AllowProcessEvents;
  info.callback = &on_device_lost;
  // The raw pointer is freed by on_device_lost, so one returned info must serve one device only: a
  // second device would free the same watch again.
  info.userdata1 = new LostWatch{std::move(lost), std::move(completion)};
  return info;
}

std::optional<std::string> device_lost_message(const DeviceLostState& lost) { return lost->get(); }

void use_software_vulkan_when_unset() {
  constexpr const char* kSwiftShaderIcd = "/usr/lib/chromium/vk_swiftshader_icd.json";
  if (base::env_present("VK_ICD_FILENAMES")) return;
  // With an error code, a path that can't be examined counts as absent instead of throwing.
  std::error_code ec;
  if (std::filesystem::is_regular_file(kSwiftShaderIcd, ec)) base::env_set("VK_ICD_FILENAMES", kSwiftShaderIcd);
}

void select_gpu_policy(const GpuPolicy& policy) {
  service_slot().with([&](ServiceSlot& slot) {
    if (slot.service) slot.service->select_policy(policy);
    slot.policy = policy;
  });
}

GpuPolicy selected_gpu_policy() {
  // The standard policy is returned but not stored, so the slot still counts as having no chosen
  // policy, and installation leaves a service's governance alone.
  return service_slot().with([](const ServiceSlot& slot) { return slot.policy.value_or(GpuPolicy::standard()); });
}

void install_gpu_device_service(std::shared_ptr<GpuDeviceService> service) {
  service_slot().with([&](ServiceSlot& slot) {
    // Also applied after a deferred bring-up: a policy chosen while that was running found no
    // service in the slot and reaches the new one here.
    if (slot.policy && service) service->select_policy(*slot.policy);
    slot.service = std::move(service);
    slot.bring_up = nullptr;
  });
}

void defer_gpu_device_service(std::function<std::shared_ptr<GpuDeviceService>()> bring_up) {
  service_slot().with([&](ServiceSlot& slot) { slot.bring_up = std::move(bring_up); });
}

std::shared_ptr<GpuDeviceService> gpu_device_service() {
  std::function<std::shared_ptr<GpuDeviceService>()> bring_up;
  {
    auto slot = service_slot().lock();
    if (slot->service || !slot->bring_up) return slot->service;
    // Taking the function out makes it run at most once. If it fails, later calls return null
    // until another service is installed or deferred.
    bring_up = std::exchange(slot->bring_up, nullptr);
  }
  // Brought up outside the slot's lock: it takes seconds and selects the policy itself.
  std::shared_ptr<GpuDeviceService> service = bring_up();
  if (service) install_gpu_device_service(service);
  return service;
}

void reset_gpu_device_service() {
  // Moves everything out, the chosen policy included; the old contents are destroyed when `old`
  // goes out of scope, after the lock is released.
  ServiceSlot old = service_slot().with([](ServiceSlot& slot) { return std::exchange(slot, ServiceSlot{}); });
}

void release_gpu_device_service_of(WGPUDevice device) {
  // Taken out under the lock, destroyed after it: the device's release may call back into the slot.
  std::shared_ptr<GpuDeviceService> old = service_slot().with([device](ServiceSlot& slot) {
    // The explicit empty pointer gives both returns the same type, which the lambda's deduced
    // return type needs.
    if (!slot.service || slot.service->device() != device) return std::shared_ptr<GpuDeviceService>{};
    return std::exchange(slot.service, nullptr);
  });
}

}  // namespace morva::gpu
