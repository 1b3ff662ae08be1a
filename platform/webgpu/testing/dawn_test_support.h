// Small helpers for tests that drive the WebGPU C API directly: owning handles, synchronous adapter and
// device requests, buffer read-back, and the choice of Vulkan driver on machines without a GPU.
//
// Link the target morva::platform_webgpu_testing (it brings the WebGPU declarations and the Dawn library).
#pragma once

#include "platform/webgpu/owned.h"
#include "platform/webgpu/webgpu.h"

#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform::webgpu::testing {

// Owns one reference to a WebGPU object and releases it when destroyed.
using platform::webgpu::Owned;

using Instance = Owned<WGPUInstance, wgpuInstanceRelease>;
using Adapter = Owned<WGPUAdapter, wgpuAdapterRelease>;
using Device = Owned<WGPUDevice, wgpuDeviceRelease>;
using Queue = Owned<WGPUQueue, wgpuQueueRelease>;
using Buffer = Owned<WGPUBuffer, wgpuBufferRelease>;
using Texture = Owned<WGPUTexture, wgpuTextureRelease>;
using TextureView = Owned<WGPUTextureView, wgpuTextureViewRelease>;
using Sampler = Owned<WGPUSampler, wgpuSamplerRelease>;
using ShaderModule = Owned<WGPUShaderModule, wgpuShaderModuleRelease>;
using BindGroupLayout = Owned<WGPUBindGroupLayout, wgpuBindGroupLayoutRelease>;
using BindGroup = Owned<WGPUBindGroup, wgpuBindGroupRelease>;
using PipelineLayout = Owned<WGPUPipelineLayout, wgpuPipelineLayoutRelease>;
using RenderPipeline = Owned<WGPURenderPipeline, wgpuRenderPipelineRelease>;
using ComputePipeline = Owned<WGPUComputePipeline, wgpuComputePipelineRelease>;
using CommandEncoder = Owned<WGPUCommandEncoder, wgpuCommandEncoderRelease>;
using CommandBuffer = Owned<WGPUCommandBuffer, wgpuCommandBufferRelease>;
using RenderPassEncoder = Owned<WGPURenderPassEncoder, wgpuRenderPassEncoderRelease>;
using ComputePassEncoder = Owned<WGPUComputePassEncoder, wgpuComputePassEncoderRelease>;
using Surface = Owned<WGPUSurface, wgpuSurfaceRelease>;

// An output struct the library fills, preceded by nothing and followed by guard bytes, all set to a
// sentinel first. After the library has filled it, written_extent() tells how far it wrote: a struct
// declared exactly as the library's gets written through its last 8-byte unit and not beyond.
template <typename T>
struct SentinelFilled {
  static constexpr uint8_t kSentinel = 0xAB;
  T value;
  uint8_t guard[64];

  SentinelFilled() {
    std::memset(static_cast<void*>(this), kSentinel, sizeof *this);
    value.nextInChain = nullptr;
  }
  // One past the last byte that no longer holds the sentinel.
  [[nodiscard]] size_t written_extent() const {
    const auto* bytes = reinterpret_cast<const uint8_t*>(this);
    for (size_t i = sizeof *this; i > 0; --i) {
      if (bytes[i - 1] != kSentinel) return i;
    }
    return 0;
  }
  [[nodiscard]] bool filled_exactly() const {
    const size_t extent = written_extent();
    return extent > sizeof(T) - 8 && extent <= sizeof(T);
  }
};

// The Vulkan driver that works on a machine without a GPU (Debian's chromium package ships it).
inline constexpr const char* kSwiftShaderIcd = "/usr/lib/chromium/vk_swiftshader_icd.json";

// Points the Vulkan loader at SwiftShader unless VK_ICD_FILENAMES already names a driver. Must run
// before the first instance is created.
void use_swiftshader_unless_configured();

[[nodiscard]] std::string to_string(WGPUStringView view);
[[nodiscard]] WGPUStringView string_view(std::string_view text);

// An instance that allows timed waits, so the helpers below can block on a future.
[[nodiscard]] Instance create_instance();

// Blocks until the future completes (running its callback) or the timeout passes.
[[nodiscard]] bool wait_for(WGPUInstance instance, WGPUFuture future,
                            std::chrono::nanoseconds timeout = std::chrono::seconds(30));

struct AdapterRequest {
  WGPURequestAdapterStatus status = WGPURequestAdapterStatus_Force32;
  Adapter adapter;
  std::string message;
};
[[nodiscard]] AdapterRequest request_adapter(WGPUInstance instance, WGPUSurface compatible_surface = nullptr);

struct DeviceRequest {
  WGPURequestDeviceStatus status = WGPURequestDeviceStatus_Force32;
  Device device;
  std::string message;
};
// The descriptor's callbacks are used as given.
[[nodiscard]] DeviceRequest request_device(WGPUInstance instance, WGPUAdapter adapter,
                                           const WGPUDeviceDescriptor& descriptor);

[[nodiscard]] ShaderModule create_wgsl_module(WGPUDevice device, std::string_view code);

// Begins a render pass on one colour target, cleared to `clear` and stored.
[[nodiscard]] RenderPassEncoder begin_pass(WGPUCommandEncoder encoder, WGPUTextureView target, WGPUColor clear);

// Finishes the encoder and submits its commands.
void submit(WGPUQueue queue, WGPUCommandEncoder encoder);

// Maps a MapRead buffer and copies out `size` bytes from the start; empty when mapping failed.
[[nodiscard]] std::vector<uint8_t> read_mapped(WGPUInstance instance, WGPUBuffer buffer, size_t size);

// Bytes per row for a texture-to-buffer copy: the standard requires a multiple of 256.
[[nodiscard]] constexpr uint32_t aligned_bytes_per_row(uint32_t width, uint32_t bytes_per_texel) {
  constexpr uint32_t kCopyAlignment = 256;
  return (width * bytes_per_texel + kCopyAlignment - 1) / kCopyAlignment * kCopyAlignment;
}

// Reads an RGBA8 (or BGRA8) texture back through a buffer: `width * 4` tight bytes per row.
[[nodiscard]] std::vector<uint8_t> read_texture_rgba8(WGPUInstance instance, WGPUDevice device, WGPUTexture texture,
                                                      uint32_t width, uint32_t height);

}  // namespace platform::webgpu::testing
