// Shared native objects: one reference of the library's object behind a std::shared_ptr, so the resource table,
// encoders, bundles and pending work can hold the same object and its count of holders can be read.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/webgpu/owned.h"
#include "platform/webgpu/webgpu.h"

namespace morva::gpu {

template <typename Handle, void (*Release)(Handle)>
using Native = std::shared_ptr<const platform::webgpu::Owned<Handle, Release>>;

using NativeInstance = Native<WGPUInstance, wgpuInstanceRelease>;
using NativeDevice = Native<WGPUDevice, wgpuDeviceRelease>;
using NativeQueue = Native<WGPUQueue, wgpuQueueRelease>;
using NativeBuffer = Native<WGPUBuffer, wgpuBufferRelease>;
using NativeTexture = Native<WGPUTexture, wgpuTextureRelease>;
using NativeTextureView = Native<WGPUTextureView, wgpuTextureViewRelease>;
using NativeSampler = Native<WGPUSampler, wgpuSamplerRelease>;
using NativeBindGroupLayout = Native<WGPUBindGroupLayout, wgpuBindGroupLayoutRelease>;
using NativePipelineLayout = Native<WGPUPipelineLayout, wgpuPipelineLayoutRelease>;
using NativeBindGroup = Native<WGPUBindGroup, wgpuBindGroupRelease>;
using NativeShaderModule = Native<WGPUShaderModule, wgpuShaderModuleRelease>;
using NativeRenderPipeline = Native<WGPURenderPipeline, wgpuRenderPipelineRelease>;
using NativeComputePipeline = Native<WGPUComputePipeline, wgpuComputePipelineRelease>;
using NativeQuerySet = Native<WGPUQuerySet, wgpuQuerySetRelease>;
using NativeCommandEncoder = Native<WGPUCommandEncoder, wgpuCommandEncoderRelease>;
using NativeCommandBuffer = Native<WGPUCommandBuffer, wgpuCommandBufferRelease>;
using NativeRenderPass = Native<WGPURenderPassEncoder, wgpuRenderPassEncoderRelease>;
using NativeComputePass = Native<WGPUComputePassEncoder, wgpuComputePassEncoderRelease>;
using NativeRenderBundle = Native<WGPURenderBundle, wgpuRenderBundleRelease>;

// Takes over one reference the caller holds; none for a null handle.
template <typename Shared, typename Handle>
[[nodiscard]] Shared adopt_native(Handle handle) {
  if (!handle) return nullptr;
  return std::make_shared<const typename Shared::element_type>(handle);
}

// The raw handle, null when absent.
template <typename Shared>
[[nodiscard]] auto raw(const Shared& shared) -> decltype(shared->get()) {
  return shared ? shared->get() : nullptr;
}

// The text of a string view the library handed out (copied: it is valid only during the call).
[[nodiscard]] inline std::string text_of(WGPUStringView view) {
  if (!view.data) return {};
  return view.length == WGPU_STRLEN ? std::string(view.data) : std::string(view.data, view.length);
}
// A view of text the caller keeps alive for the call.
[[nodiscard]] inline WGPUStringView string_view_of(std::string_view text) { return {text.data(), text.size()}; }

}  // namespace morva::gpu
