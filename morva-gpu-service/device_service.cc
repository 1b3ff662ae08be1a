#include "morva-gpu-service/device_service.h"

#include <filesystem>
#include <string_view>
#include <system_error>

#include "morva-base/env.h"
#include "morva-base/error.h"

namespace morva::gpu {

namespace {

std::string view_text(WGPUStringView view) {
  if (!view.data) return {};
  return view.length == WGPU_STRLEN ? std::string(view.data) : std::string(view.data, view.length);
}

struct LostWatch {
  DeviceLostState lost;
  std::shared_ptr<CompletionSignal> completion;
};

// The library calls it exactly once per device, so it owns its watch.
void on_device_lost(WGPUDevice const*, WGPUDeviceLostReason reason, WGPUStringView message, void* userdata, void*) {
  std::unique_ptr<LostWatch> watch(static_cast<LostWatch*>(userdata));
  if (reason == WGPUDeviceLostReason_CallbackCancelled) return;
  const std::string_view why = reason == WGPUDeviceLostReason_Destroyed ? "Destroyed" : "Unknown";
  (void)watch->lost->replace(std::string(why) + ": " + view_text(message));
  watch->completion->signal();
}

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

}  // namespace

void CompletionSignal::signal() {
  count_.fetch_add(1);
  notifier_.with([](const std::function<void()>& notifier) {
    if (notifier) notifier();
  });
}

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
  info.userdata1 = new LostWatch{std::move(lost), std::move(completion)};
  return info;
}

std::optional<std::string> device_lost_message(const DeviceLostState& lost) { return lost->get(); }

void use_software_vulkan_when_unset() {
  constexpr const char* kSwiftShaderIcd = "/usr/lib/chromium/vk_swiftshader_icd.json";
  if (base::env_present("VK_ICD_FILENAMES")) return;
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
  return service_slot().with([](const ServiceSlot& slot) { return slot.policy.value_or(GpuPolicy::standard()); });
}

void install_gpu_device_service(std::shared_ptr<GpuDeviceService> service) {
  service_slot().with([&](ServiceSlot& slot) {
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
    bring_up = std::exchange(slot->bring_up, nullptr);
  }
  // Brought up outside the slot's lock: it takes seconds and selects the policy itself.
  std::shared_ptr<GpuDeviceService> service = bring_up();
  if (service) install_gpu_device_service(service);
  return service;
}

void reset_gpu_device_service() {
  ServiceSlot old = service_slot().with([](ServiceSlot& slot) { return std::exchange(slot, ServiceSlot{}); });
}

}  // namespace morva::gpu
