/*
 * Reads what an adapter and its device offer pages and packs it into a GPU service. The adapter's
 * features and limits say what to ask of a new device, while the description takes its features
 * and limits from the device that was really made. A device can come in ready made, or the shared
 * bring-up gets these same functions as hooks, so both routes describe a device in the same way.
 */
#include "morva-webgpu/page_device.h"

#include <string>

#include "morva-webgpu/name_tables.h"

namespace morva::webgpu {


std::vector<WGPUFeatureName> page_device_features(WGPUAdapter adapter) {
  std::vector<WGPUFeatureName> features;
  // Casting the index is only right while the feature enumerators run from 0 to kGpuFeatureCount -
  // 1 without gaps.
  for (std::size_t i = 0; i < gpu::kGpuFeatureCount; ++i) {
    const auto native = gpu::native_feature(static_cast<gpu::GpuFeature>(i));
    if (native && wgpuAdapterHasFeature(adapter, *native)) features.push_back(*native);
  }
  return features;
}

std::optional<WGPULimits> page_device_limits(WGPUAdapter adapter) {
  WGPULimits limits{};
  if (wgpuAdapterGetLimits(adapter, &limits) != WGPUStatus_Success) return std::nullopt;
  limits.nextInChain = nullptr;
  return limits;
}

gpu::AdapterDescription describe_page_adapter(WGPUAdapter adapter, WGPUDevice device) {
  gpu::AdapterDescription description;
  WGPUAdapterInfo info{};
  if (wgpuAdapterGetInfo(adapter, &info) == WGPUStatus_Success) {
    description.vendor = gpu::text_of(info.vendor);
    description.architecture = gpu::text_of(info.architecture);
    description.device = gpu::text_of(info.device);
    description.description = gpu::text_of(info.description);
    // The info's strings belong to the implementation, so they are freed only after the texts
    // above have been read, and only when the call succeeded.
    wgpuAdapterInfoFreeMembers(info);
  }
  for (std::size_t i = 0; i < gpu::kGpuFeatureCount; ++i) {
    const auto feature = static_cast<gpu::GpuFeature>(i);
    const auto native = gpu::native_feature(feature);
    // The device is asked, not the adapter: a feature the adapter has but the device was made
    // without is left out.
    if (!native || !wgpuDeviceHasFeature(device, *native)) continue;
    description.features.insert(feature);
    description.feature_names.emplace_back(webgpu_feature_name(feature));
  }
  WGPULimits limits{};
  if (wgpuDeviceGetLimits(device, &limits) == WGPUStatus_Success) description.limits = limits_array(limits);
  description.is_fallback = false;
  return description;
}

std::shared_ptr<gpu::GpuDeviceService> make_page_gpu_service(gpu::NativeInstance instance, WGPUAdapter adapter,
                                                            gpu::NativeDevice device, gpu::DeviceLostState lost,
                                                            std::shared_ptr<gpu::CompletionSignal> signal) {
  gpu::GpuDeviceParts parts;
  // The description and the queue both need the raw device, so they are taken before `device` is
  // moved into the parts.
  parts.description = describe_page_adapter(adapter, gpu::raw(device));
  parts.queue = gpu::adopt_native<gpu::NativeQueue>(wgpuDeviceGetQueue(gpu::raw(device)));
  parts.instance = std::move(instance);
  parts.device = std::move(device);
  parts.lost = std::move(lost);
  parts.completion = std::move(signal);
  return std::make_shared<gpu::GpuDeviceService>(std::move(parts), gpu::selected_gpu_policy());
}

std::shared_ptr<gpu::GpuDeviceService> bring_up_page_gpu() {
  return gpu::bring_up_gpu_device_service({&page_device_features, &page_device_limits, &describe_page_adapter});
}

}  // namespace morva::webgpu
