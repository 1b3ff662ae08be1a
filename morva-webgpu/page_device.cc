#include "morva-webgpu/page_device.h"

#include <chrono>
#include <string>
#include <thread>

#include "morva-base/log.h"
#include "morva-webgpu/name_tables.h"

namespace morva::webgpu {

namespace {

std::string view_text(WGPUStringView view) {
  if (!view.data) return {};
  return view.length == WGPU_STRLEN ? std::string(view.data) : std::string(view.data, view.length);
}

template <typename Handle>
struct Request {
  bool done = false;
  Handle handle = nullptr;
  std::string message;
};

// Waits for a request through wgpuInstanceProcessEvents: the instance is made without timed waits.
template <typename Handle>
bool wait_for(WGPUInstance instance, const Request<Handle>& request) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!request.done && std::chrono::steady_clock::now() < deadline) {
    wgpuInstanceProcessEvents(instance);
    if (!request.done) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return request.done && request.handle;
}

}  // namespace

std::vector<WGPUFeatureName> page_device_features(WGPUAdapter adapter) {
  std::vector<WGPUFeatureName> features;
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
    description.vendor = view_text(info.vendor);
    description.architecture = view_text(info.architecture);
    description.device = view_text(info.device);
    description.description = view_text(info.description);
    wgpuAdapterInfoFreeMembers(info);
  }
  for (std::size_t i = 0; i < gpu::kGpuFeatureCount; ++i) {
    const auto feature = static_cast<gpu::GpuFeature>(i);
    const auto native = gpu::native_feature(feature);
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
  parts.description = describe_page_adapter(adapter, gpu::raw(device));
  parts.queue = gpu::adopt_native<gpu::NativeQueue>(wgpuDeviceGetQueue(gpu::raw(device)));
  parts.instance = std::move(instance);
  parts.device = std::move(device);
  parts.lost = std::move(lost);
  parts.completion = std::move(signal);
  return std::make_shared<gpu::GpuDeviceService>(std::move(parts), gpu::selected_gpu_policy());
}

std::shared_ptr<gpu::GpuDeviceService> bring_up_page_gpu() {
  gpu::NativeInstance instance = gpu::adopt_native<gpu::NativeInstance>(wgpuCreateInstance(nullptr));
  if (!instance) {
    base::diag("gpu", "no adapter: the WebGPU instance could not be made");
    return nullptr;
  }
  Request<WGPUAdapter> adapter_request;
  WGPURequestAdapterOptions options{};
  options.powerPreference = WGPUPowerPreference_HighPerformance;
  WGPURequestAdapterCallbackInfo adapter_callback{};
  adapter_callback.mode = WGPUCallbackMode_AllowProcessEvents;
  adapter_callback.callback = [](WGPURequestAdapterStatus status, WGPUAdapter adapter, WGPUStringView message,
                                 void* userdata, void*) {
    auto* request = static_cast<Request<WGPUAdapter>*>(userdata);
    if (status == WGPURequestAdapterStatus_Success) request->handle = adapter;
    request->message = view_text(message);
    request->done = true;
  };
  adapter_callback.userdata1 = &adapter_request;
  (void)wgpuInstanceRequestAdapter(instance->get(), &options, adapter_callback);
  if (!wait_for(instance->get(), adapter_request)) {
    base::diag("gpu", "no adapter: " + (adapter_request.message.empty() ? std::string("none found")
                                                                        : adapter_request.message));
    return nullptr;
  }
  const platform::webgpu::Owned<WGPUAdapter, wgpuAdapterRelease> adapter(adapter_request.handle);

  const std::vector<WGPUFeatureName> features = page_device_features(adapter.get());
  const std::optional<WGPULimits> limits = page_device_limits(adapter.get());
  gpu::DeviceLostState lost = gpu::make_device_lost_state();
  auto signal = std::make_shared<gpu::CompletionSignal>();
  WGPUDeviceDescriptor descriptor{};
  descriptor.requiredFeatureCount = features.size();
  descriptor.requiredFeatures = features.data();
  descriptor.requiredLimits = limits ? &*limits : nullptr;
  descriptor.deviceLostCallbackInfo = gpu::device_lost_callback_info(lost, signal);
  Request<WGPUDevice> device_request;
  WGPURequestDeviceCallbackInfo device_callback{};
  device_callback.mode = WGPUCallbackMode_AllowProcessEvents;
  device_callback.callback = [](WGPURequestDeviceStatus status, WGPUDevice device, WGPUStringView message,
                                void* userdata, void*) {
    auto* request = static_cast<Request<WGPUDevice>*>(userdata);
    if (status == WGPURequestDeviceStatus_Success) request->handle = device;
    request->message = view_text(message);
    request->done = true;
  };
  device_callback.userdata1 = &device_request;
  (void)wgpuAdapterRequestDevice(adapter.get(), &descriptor, device_callback);
  if (!wait_for(instance->get(), device_request)) {
    base::diag("gpu", "no adapter: " + (device_request.message.empty() ? std::string("the device request failed")
                                                                       : device_request.message));
    return nullptr;
  }
  auto service = make_page_gpu_service(std::move(instance), adapter.get(),
                                       gpu::adopt_native<gpu::NativeDevice>(device_request.handle), std::move(lost),
                                       std::move(signal));
  base::diag("gpu", "page device: " + service->description().device);
  return service;
}

}  // namespace morva::webgpu
