// Owning handles for WebGPU objects: each holds one reference and releases it when destroyed.
#pragma once

#include <string_view>

#include "platform/webgpu/owned.h"
#include "platform/webgpu/webgpu.h"

namespace zog::draw {

template <typename Handle, void (*Release)(Handle)>
using GpuObject = platform::webgpu::Owned<Handle, Release>;

using GpuInstance = GpuObject<WGPUInstance, wgpuInstanceRelease>;
using GpuAdapter = GpuObject<WGPUAdapter, wgpuAdapterRelease>;
using GpuDevice = GpuObject<WGPUDevice, wgpuDeviceRelease>;
using GpuQueue = GpuObject<WGPUQueue, wgpuQueueRelease>;
using GpuBuffer = GpuObject<WGPUBuffer, wgpuBufferRelease>;
using GpuTexture = GpuObject<WGPUTexture, wgpuTextureRelease>;
using GpuTextureView = GpuObject<WGPUTextureView, wgpuTextureViewRelease>;
using GpuSampler = GpuObject<WGPUSampler, wgpuSamplerRelease>;
using GpuShaderModule = GpuObject<WGPUShaderModule, wgpuShaderModuleRelease>;
using GpuBindGroupLayout = GpuObject<WGPUBindGroupLayout, wgpuBindGroupLayoutRelease>;
using GpuBindGroup = GpuObject<WGPUBindGroup, wgpuBindGroupRelease>;
using GpuPipelineLayout = GpuObject<WGPUPipelineLayout, wgpuPipelineLayoutRelease>;
using GpuRenderPipeline = GpuObject<WGPURenderPipeline, wgpuRenderPipelineRelease>;
using GpuCommandEncoder = GpuObject<WGPUCommandEncoder, wgpuCommandEncoderRelease>;
using GpuCommandBuffer = GpuObject<WGPUCommandBuffer, wgpuCommandBufferRelease>;
using GpuRenderPass = GpuObject<WGPURenderPassEncoder, wgpuRenderPassEncoderRelease>;

// A new reference to `texture` (none for a null one).
[[nodiscard]] inline GpuTexture share_texture(WGPUTexture texture) {
  if (texture != nullptr) wgpuTextureAddRef(texture);
  return GpuTexture(texture);
}

// A string view over `text` for the C API (not NUL-terminated).
[[nodiscard]] inline WGPUStringView wgpu_string(std::string_view text) {
  return WGPUStringView{text.data(), text.size()};
}

}  // namespace zog::draw
