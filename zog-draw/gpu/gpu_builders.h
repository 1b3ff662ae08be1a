// Builders of the GPU objects render pipelines are made of, shared by the 2D renderer and the 3D canvas.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "zog-draw/gpu/gpu_object.h"

namespace zog::draw {

// A shader module of WGSL source.
[[nodiscard]] GpuShaderModule create_shader(WGPUDevice device, std::string_view label, const std::string& source);
[[nodiscard]] GpuBindGroupLayout create_layout(WGPUDevice device, std::string_view label,
                                               std::span<const WGPUBindGroupLayoutEntry> entries);
// A uniform buffer binding of at least `size` bytes, seen by `stages`.
[[nodiscard]] WGPUBindGroupLayoutEntry uniform_entry(std::uint32_t binding, std::uint64_t size,
                                                     WGPUShaderStage stages);
[[nodiscard]] GpuPipelineLayout create_pipeline_layout(WGPUDevice device, std::string_view label,
                                                       std::span<const WGPUBindGroupLayout> layouts);
// A bind group whose binding 0 is `size` bytes of `buffer` from its start (the whole buffer by default).
[[nodiscard]] GpuBindGroup uniform_group(WGPUDevice device, std::string_view label, WGPUBindGroupLayout layout,
                                         WGPUBuffer buffer, std::uint64_t size = WGPU_WHOLE_SIZE);
// A sampler clamping to the edge on every axis, filtering with `filter` and between mip levels with `mipmap`,
// over levels of detail 0 to 32.
[[nodiscard]] GpuSampler create_sampler(WGPUDevice device, std::string_view label, WGPUFilterMode filter,
                                        WGPUMipmapFilterMode mipmap = WGPUMipmapFilterMode_Nearest);
// Depth32Float compared less-or-equal, with or without depth writes; the stencil keeps everything.
[[nodiscard]] WGPUDepthStencilState depth_state(bool write);
[[nodiscard]] WGPUVertexAttribute attribute(WGPUVertexFormat format, std::uint64_t offset, std::uint32_t location);
// One vertex buffer of `stride` bytes with the attributes given (which must outlive the layout's use).
[[nodiscard]] WGPUVertexBufferLayout vertex_layout(std::span<const WGPUVertexAttribute> attributes,
                                                   std::uint64_t stride, WGPUVertexStepMode mode);

}  // namespace zog::draw
