/*
 * Helpers that let tests drive WebGPU as if it were synchronous: start an operation, wait on its
 * future, return the outcome. A test makes an instance, asks it for an adapter and that for a
 * device, then records passes, submits them and reads the pixels back. The waits go through
 * wait_for, which relies on the timed waiting that create_instance switches on.
 */
#include "platform/webgpu/testing/dawn_test_support.h"

#include <cstdlib>
#include <cstring>

namespace platform::webgpu::testing {

// Must run before the Vulkan loader looks for drivers, as it reads this variable then. An empty
// value counts as unset, which is why setenv is told to overwrite.
void use_swiftshader_unless_configured() {
  const char* configured = std::getenv("VK_ICD_FILENAMES");
  if (configured == nullptr || *configured == '\0') ::setenv("VK_ICD_FILENAMES", kSwiftShaderIcd, 1);
}

std::string to_string(WGPUStringView view) {
  if (view.data == nullptr) return {};
  // WGPU_STRLEN is a marker for NUL-terminated text, not a length to copy.
  if (view.length == WGPU_STRLEN) return std::string(view.data);
  return std::string(view.data, view.length);
}

// Copies nothing: the text must outlive the use of the view.
WGPUStringView string_view(std::string_view text) { return WGPUStringView{text.data(), text.size()}; }

Instance create_instance() {
  WGPUInstanceDescriptor descriptor{};
  // Without this feature wgpuInstanceWaitAny refuses a timeout other than zero. One future at a
  // time is enough, since wait_for passes just one.
  descriptor.capabilities.timedWaitAnyEnable = WGPU_TRUE;
  descriptor.capabilities.timedWaitAnyMaxCount = 1;
  return Instance(wgpuCreateInstance(&descriptor));
}

bool wait_for(WGPUInstance instance, WGPUFuture future, std::chrono::nanoseconds timeout) {
  WGPUFutureWaitInfo info{future, WGPU_FALSE};
  const WGPUWaitStatus status = wgpuInstanceWaitAny(instance, 1, &info, static_cast<uint64_t>(timeout.count()));
  // False covers a timeout and a failed wait alike. True says only that the operation finished;
  // whether it succeeded is in the status its callback stored.
  return status == WGPUWaitStatus_Success && info.completed;
}

AdapterRequest request_adapter(WGPUInstance instance, WGPUSurface compatible_surface) {
  AdapterRequest result;
  WGPURequestAdapterOptions options{};
  options.compatibleSurface = compatible_surface;
  WGPURequestAdapterCallbackInfo callback{};
  // This mode ties the callback to wgpuInstanceWaitAny, so it fills `result` on this thread,
  // inside wait_for.
  callback.mode = WGPUCallbackMode_WaitAnyOnly;
  callback.callback = [](WGPURequestAdapterStatus status, WGPUAdapter adapter, WGPUStringView message,
                         void* userdata1, void*) {
    auto* out = static_cast<AdapterRequest*>(userdata1);
    out->status = status;
    out->adapter = Adapter(adapter);
    // The message view is valid only during the callback, hence the copy.
    out->message = to_string(message);
  };
  callback.userdata1 = &result;
  if (!wait_for(instance, wgpuInstanceRequestAdapter(instance, &options, callback))) {
    result.message = "the adapter request did not complete";
  }
  return result;
}

// Works like request_adapter: the callback fills the result during the wait. A refused device
// shows in the status and message, while an unfinished wait sets the message alone.
DeviceRequest request_device(WGPUInstance instance, WGPUAdapter adapter, const WGPUDeviceDescriptor& descriptor) {
  DeviceRequest result;
  WGPURequestDeviceCallbackInfo callback{};
  callback.mode = WGPUCallbackMode_WaitAnyOnly;
  callback.callback = [](WGPURequestDeviceStatus status, WGPUDevice device, WGPUStringView message,
                         void* userdata1, void*) {
    auto* out = static_cast<DeviceRequest*>(userdata1);
    out->status = status;
    out->device = Device(device);
    out->message = to_string(message);
  };
  callback.userdata1 = &result;
  if (!wait_for(instance, wgpuAdapterRequestDevice(adapter, &descriptor, callback))) {
    result.message = "the device request did not complete";
  }
  return result;
}

ShaderModule create_wgsl_module(WGPUDevice device, std::string_view code) {
  WGPUShaderSourceWGSL source{};
  // The type tag tells WebGPU that the chained struct holds WGSL; the descriptor carries no code
  // of its own.
  source.chain.sType = WGPUSType_ShaderSourceWGSL;
  source.code = string_view(code);
  WGPUShaderModuleDescriptor descriptor{};
  descriptor.nextInChain = &source.chain;
  return ShaderModule(wgpuDeviceCreateShaderModule(device, &descriptor));
}

RenderPassEncoder begin_pass(WGPUCommandEncoder encoder, WGPUTextureView target, WGPUColor clear) {
  WGPURenderPassColorAttachment attachment{};
  attachment.view = target;
  // Zero would name a real slice, which WebGPU rejects for a target that is not a 3D texture.
  attachment.depthSlice = WGPU_DEPTH_SLICE_UNDEFINED;
  attachment.loadOp = WGPULoadOp_Clear;
  attachment.storeOp = WGPUStoreOp_Store;
  attachment.clearValue = clear;
  WGPURenderPassDescriptor pass{};
  pass.colorAttachmentCount = 1;
  pass.colorAttachments = &attachment;
  return RenderPassEncoder(wgpuCommandEncoderBeginRenderPass(encoder, &pass));
}

// Finishing ends the encoder, so nothing more can be recorded on it afterwards.
void submit(WGPUQueue queue, WGPUCommandEncoder encoder) {
  CommandBuffer commands(wgpuCommandEncoderFinish(encoder, nullptr));
  const WGPUCommandBuffer handle = commands.get();
  wgpuQueueSubmit(queue, 1, &handle);
}

// Needs a buffer made with MapRead usage. An empty vector stands for failure.
std::vector<uint8_t> read_mapped(WGPUInstance instance, WGPUBuffer buffer, size_t size) {
  // Starts as a value that is not success, so only the callback can turn it into one.
  WGPUMapAsyncStatus status = WGPUMapAsyncStatus_Force32;
  WGPUBufferMapCallbackInfo callback{};
  callback.mode = WGPUCallbackMode_WaitAnyOnly;
  callback.callback = [](WGPUMapAsyncStatus result, WGPUStringView, void* userdata1, void*) {
    *static_cast<WGPUMapAsyncStatus*>(userdata1) = result;
  };
  callback.userdata1 = &status;
  if (!wait_for(instance, wgpuBufferMapAsync(buffer, WGPUMapMode_Read, 0, size, callback)) ||
      status != WGPUMapAsyncStatus_Success) {
    return {};
  }
  const auto* bytes = static_cast<const uint8_t*>(wgpuBufferGetConstMappedRange(buffer, 0, size));
  std::vector<uint8_t> out;
  // Copied before the unmap, which makes the mapped pointer invalid.
  if (bytes != nullptr) out.assign(bytes, bytes + size);
  wgpuBufferUnmap(buffer);
  return out;
}

// Copies the texture into a buffer, maps that and strips the row padding. The texture needs
// CopySrc usage and 4-byte pixels; their channel order is kept as stored.
std::vector<uint8_t> read_texture_rgba8(WGPUInstance instance, WGPUDevice device, WGPUTexture texture,
                                        uint32_t width, uint32_t height) {
  // WebGPU wants rows in such a copy to start at multiples of 256 bytes. A width of 100 has 400
  // bytes of pixels, padded to 512.
  const uint32_t row = aligned_bytes_per_row(width, 4);
  WGPUBufferDescriptor buffer_descriptor{};
  buffer_descriptor.usage = WGPUBufferUsage_CopyDst | WGPUBufferUsage_MapRead;
  buffer_descriptor.size = uint64_t{row} * height;
  Buffer readback(wgpuDeviceCreateBuffer(device, &buffer_descriptor));

  CommandEncoder encoder(wgpuDeviceCreateCommandEncoder(device, nullptr));
  WGPUTexelCopyTextureInfo source{};
  source.texture = texture;
  source.aspect = WGPUTextureAspect_All;
  WGPUTexelCopyBufferInfo destination{};
  destination.buffer = readback.get();
  destination.layout.bytesPerRow = row;
  destination.layout.rowsPerImage = height;
  const WGPUExtent3D size{width, height, 1};
  wgpuCommandEncoderCopyTextureToBuffer(encoder.get(), &source, &destination, &size);
  Queue queue(wgpuDeviceGetQueue(device));
  submit(queue.get(), encoder.get());

  // Mapping completes only after the submitted copy has finished with the buffer, so no separate
  // wait for the queue is needed.
  const std::vector<uint8_t> padded = read_mapped(instance, readback.get(), buffer_descriptor.size);
  if (padded.empty()) return {};
  std::vector<uint8_t> tight(size_t{width} * 4 * height);
  for (uint32_t y = 0; y < height; ++y) {
    // With width 100 and padded rows of 512 bytes, row 2 is read from offset 1024 and written at
    // 800.
    std::memcpy(tight.data() + size_t{y} * width * 4, padded.data() + size_t{y} * row, size_t{width} * 4);
  }
  return tight;
}

}  // namespace platform::webgpu::testing
