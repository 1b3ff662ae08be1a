/*
 * Brings up WebGPU in strict order: instance, adapter, device, then queue, each obtained from the
 * one before. The requests are asynchronous, so each is paired with a blocking wait, and its
 * callback writes the outcome through a user-data pointer. Errors raised later by the device are
 * printed and collected in a list that the context owns.
 */
#include "zog-draw/gpu/gpu_context.h"

#include <cstdio>

namespace zog::draw {

std::string to_std_string(WGPUStringView view) {
  if (view.data == nullptr) return {};
  // This length is a marker for null-terminated text; any other length is exact, and the text may
  // then lack a terminator.
  if (view.length == WGPU_STRLEN) return std::string(view.data);
  return std::string(view.data, view.length);
}

bool GpuContext::wait(WGPUFuture future) const {
  WGPUFutureWaitInfo info{future, WGPU_FALSE};
  // The largest timeout value means waiting without a limit. Success of the call is checked
  // together with the future's own completion flag.
  const WGPUWaitStatus status = wgpuInstanceWaitAny(instance_.get(), 1, &info, UINT64_MAX);
  return status == WGPUWaitStatus_Success && info.completed;
}

void GpuContext::wait_for_queue() const {
  WGPUQueueWorkDoneCallbackInfo callback{};
  callback.mode = WGPUCallbackMode_WaitAnyOnly;
  // The callback has nothing to do, since completion of the future is the signal.
  callback.callback = [](WGPUQueueWorkDoneStatus, WGPUStringView, void*, void*) {};
  (void)wait(wgpuQueueOnSubmittedWorkDone(queue_.get(), callback));
}

morva::base::Result<GpuContext> GpuContext::create(WGPUSurface compatible_surface, const DeviceChoice& choice) {
  GpuContext context;
  WGPUInstanceDescriptor instance_descriptor{};
  // Blocking on a future needs timed waits.
  instance_descriptor.capabilities.timedWaitAnyEnable = WGPU_TRUE;
  // One is enough because the wait helper passes a single future at a time.
  instance_descriptor.capabilities.timedWaitAnyMaxCount = 1;
  context.instance_ = GpuInstance(wgpuCreateInstance(&instance_descriptor));
  if (!context.instance_) return morva::base::fail("No suitable GPU adapters found");

  WGPURequestAdapterOptions options{};
  options.powerPreference = WGPUPowerPreference_HighPerformance;
  options.compatibleSurface = compatible_surface;
  WGPURequestAdapterCallbackInfo adapter_callback{};
  // In this mode the callback runs only inside the wait call, so it can write to objects on this
  // function's stack.
  adapter_callback.mode = WGPUCallbackMode_WaitAnyOnly;
  adapter_callback.callback = [](WGPURequestAdapterStatus status, WGPUAdapter adapter, WGPUStringView, void* out,
                                 void*) {
    // On any other status the adapter stays empty, which the check after the wait turns into an
    // error.
    if (status == WGPURequestAdapterStatus_Success) *static_cast<GpuAdapter*>(out) = GpuAdapter(adapter);
  };
  adapter_callback.userdata1 = &context.adapter_;
  if (!context.wait(wgpuInstanceRequestAdapter(context.instance(), &options, adapter_callback)) ||
      !context.adapter_) {
    return morva::base::fail("No suitable GPU adapters found");
  }

  // Carries either the device or the reason for its refusal out of the callback, which captures
  // nothing.
  struct DeviceOutcome {
    GpuDevice device;
    std::string message;
  } outcome;
  WGPUDeviceDescriptor device_descriptor{};
  // An unset chooser asks for no extra features. This vector and the limits below are named locals
  // because the descriptor keeps pointers to them until the request is made.
  const std::vector<WGPUFeatureName> features =
      choice.features ? choice.features(context.adapter()) : std::vector<WGPUFeatureName>{};
  const std::optional<WGPULimits> limits = choice.limits ? choice.limits(context.adapter()) : std::nullopt;
  device_descriptor.requiredFeatureCount = features.size();
  device_descriptor.requiredFeatures = features.data();
  // Null asks for the default limits.
  device_descriptor.requiredLimits = limits ? &*limits : nullptr;
  device_descriptor.deviceLostCallbackInfo = choice.lost;
  device_descriptor.uncapturedErrorCallbackInfo.callback = [](WGPUDevice const*, WGPUErrorType,
                                                              WGPUStringView message, void* errors, void*) {
    const std::string text = to_std_string(message);
    std::fprintf(stderr, "[zog-draw] GPU error: %s\n", text.c_str());
    static_cast<std::vector<std::string>*>(errors)->push_back(text);
  };
  // The list lives on the heap so that this address stays valid when the context is moved out to
  // the caller; a vector held directly in the context would change address.
  device_descriptor.uncapturedErrorCallbackInfo.userdata1 = context.uncaptured_errors_.get();
  WGPURequestDeviceCallbackInfo device_callback{};
  device_callback.mode = WGPUCallbackMode_WaitAnyOnly;
  device_callback.callback = [](WGPURequestDeviceStatus status, WGPUDevice device, WGPUStringView message,
                                void* out, void*) {
    auto* result = static_cast<DeviceOutcome*>(out);
    if (status == WGPURequestDeviceStatus_Success) {
      result->device = GpuDevice(device);
    } else {
      result->message = to_std_string(message);
    }
  };
  device_callback.userdata1 = &outcome;
  if (!context.wait(wgpuAdapterRequestDevice(context.adapter(), &device_descriptor, device_callback)) ||
      !outcome.device) {
    // The fallback text covers a failed wait or a refusal that came without a message.
    return morva::base::fail(outcome.message.empty() ? std::string("the GPU device request failed")
                                                     : outcome.message);
  }
  context.device_ = std::move(outcome.device);
  context.queue_ = GpuQueue(wgpuDeviceGetQueue(context.device()));
  return context;
}

}  // namespace zog::draw
