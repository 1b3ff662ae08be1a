// The native device pages draw on: every feature of the WebGPU feature table the adapter has and the adapter's
// own limits (a page granted six bind groups must have them natively), the adapter description pages are shown,
// and a bring-up for programs that make the device only when a page first asks for it.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "morva-gpu-service/device_service.h"
#include "platform/webgpu/webgpu.h"

namespace morva::webgpu {

// The library's features of the table that the adapter has.
[[nodiscard]] std::vector<WGPUFeatureName> page_device_features(WGPUAdapter adapter);
// The adapter's limits, to be required as they stand; none when the adapter does not tell them.
[[nodiscard]] std::optional<WGPULimits> page_device_limits(WGPUAdapter adapter);

// The adapter's texts, the table's names of the features the device has (in table order) and their set, the 36
// limits read from the device, not a fallback.
[[nodiscard]] gpu::AdapterDescription describe_page_adapter(WGPUAdapter adapter, WGPUDevice device);

// A service over a device already made (with the lost state and signal its descriptor's lost callback holds).
[[nodiscard]] std::shared_ptr<gpu::GpuDeviceService> make_page_gpu_service(gpu::NativeInstance instance,
                                                                          WGPUAdapter adapter,
                                                                          gpu::NativeDevice device,
                                                                          gpu::DeviceLostState lost,
                                                                          std::shared_ptr<gpu::CompletionSignal> signal);

// Instance, adapter and device made here for pages, with the selected policy (gpu::bring_up_gpu_device_service).
[[nodiscard]] std::shared_ptr<gpu::GpuDeviceService> bring_up_page_gpu();

}  // namespace morva::webgpu
