/*
 * Fills WebGPU descriptors from a few arguments and wraps the created handles in owning types,
 * while the smaller helpers return plain structs for the caller to place in larger descriptors.
 * Each struct starts zeroed, so a field not set here keeps its zero value. Descriptors point at
 * the caller's arrays and strings instead of copying them.
 */
#include "zog-draw/gpu/gpu_builders.h"

namespace zog::draw {

GpuShaderModule create_shader(WGPUDevice device, std::string_view label, const std::string& source) {
  WGPUShaderSourceWGSL wgsl{};
  // The chained struct is recognised by this tag alone; without it the WGSL source would not be
  // found behind the generic chain pointer.
  wgsl.chain.sType = WGPUSType_ShaderSourceWGSL;
  wgsl.code = wgpu_string(source);
  WGPUShaderModuleDescriptor descriptor{};
  descriptor.nextInChain = &wgsl.chain;
  descriptor.label = wgpu_string(label);
  return GpuShaderModule(wgpuDeviceCreateShaderModule(device, &descriptor));
}

GpuBindGroupLayout create_layout(WGPUDevice device, std::string_view label,
                                 std::span<const WGPUBindGroupLayoutEntry> entries) {
  WGPUBindGroupLayoutDescriptor descriptor{};
  descriptor.label = wgpu_string(label);
  descriptor.entryCount = entries.size();
  descriptor.entries = entries.data();
  return GpuBindGroupLayout(wgpuDeviceCreateBindGroupLayout(device, &descriptor));
}

WGPUBindGroupLayoutEntry uniform_entry(std::uint32_t binding, std::uint64_t size, WGPUShaderStage stages) {
  WGPUBindGroupLayoutEntry entry{};
  entry.binding = binding;
  entry.visibility = stages;
  // Only the buffer part is filled in; the sampler and texture parts stay zero, which marks them
  // as unused for this binding.
  entry.buffer.type = WGPUBufferBindingType_Uniform;
  // Declaring the minimum lets WebGPU reject a smaller buffer when the bind group is made, instead
  // of checking at each draw.
  entry.buffer.minBindingSize = size;
  return entry;
}

GpuBindGroup uniform_group(WGPUDevice device, std::string_view label, WGPUBindGroupLayout layout, WGPUBuffer buffer,
                           std::uint64_t size) {
  WGPUBindGroupEntry entry{};
  // The layout must therefore have exactly one entry, at binding 0. The offset stays zero, so the
  // range starts at the beginning of the buffer.
  entry.binding = 0;
  entry.buffer = buffer;
  entry.size = size;
  WGPUBindGroupDescriptor descriptor{};
  descriptor.label = wgpu_string(label);
  descriptor.layout = layout;
  descriptor.entryCount = 1;
  descriptor.entries = &entry;
  return GpuBindGroup(wgpuDeviceCreateBindGroup(device, &descriptor));
}

GpuPipelineLayout create_pipeline_layout(WGPUDevice device, std::string_view label,
                                         std::span<const WGPUBindGroupLayout> layouts) {
  WGPUPipelineLayoutDescriptor descriptor{};
  descriptor.label = wgpu_string(label);
  descriptor.bindGroupLayoutCount = layouts.size();
  // The position in the span is the group number in the shader: the first layout serves @group(0),
  // the second @group(1).
  descriptor.bindGroupLayouts = layouts.data();
  return GpuPipelineLayout(wgpuDeviceCreatePipelineLayout(device, &descriptor));
}

GpuSampler create_sampler(WGPUDevice device, std::string_view label, WGPUFilterMode filter,
                          WGPUMipmapFilterMode mipmap) {
  WGPUSamplerDescriptor descriptor{};
  descriptor.label = wgpu_string(label);
  descriptor.addressModeU = WGPUAddressMode_ClampToEdge;
  descriptor.addressModeV = WGPUAddressMode_ClampToEdge;
  descriptor.addressModeW = WGPUAddressMode_ClampToEdge;
  descriptor.magFilter = filter;
  descriptor.minFilter = filter;
  descriptor.mipmapFilter = mipmap;
  descriptor.lodMinClamp = 0;
  // Left at zero, the upper clamp would hold sampling to the base mip level.
  descriptor.lodMaxClamp = 32;
  // WebGPU requires at least 1, so the zeroed value would not do.
  descriptor.maxAnisotropy = 1;
  return GpuSampler(wgpuDeviceCreateSampler(device, &descriptor));
}

WGPUDepthStencilState depth_state(bool write) {
  WGPUDepthStencilState depth{};
  depth.format = WGPUTextureFormat_Depth32Float;
  // The field has a third, undefined state, so the bool is mapped explicitly.
  depth.depthWriteEnabled = write ? WGPUOptionalBool_True : WGPUOptionalBool_False;
  // Equal depth passes, so of two draws at 0.5 the later one still lands, while one at 0.6 behind
  // them is rejected.
  depth.depthCompare = WGPUCompareFunction_LessEqual;
  const WGPUStencilFaceState keep{WGPUCompareFunction_Always, WGPUStencilOperation_Keep, WGPUStencilOperation_Keep,
                                  WGPUStencilOperation_Keep};
  depth.stencilFront = keep;
  depth.stencilBack = keep;
  return depth;
}

WGPUVertexAttribute attribute(WGPUVertexFormat format, std::uint64_t offset, std::uint32_t location) {
  WGPUVertexAttribute out{};
  out.format = format;
  // Counted in bytes from the start of one vertex or instance.
  out.offset = offset;
  out.shaderLocation = location;
  return out;
}

WGPUVertexBufferLayout vertex_layout(std::span<const WGPUVertexAttribute> attributes, std::uint64_t stride,
                                     WGPUVertexStepMode mode) {
  WGPUVertexBufferLayout layout{};
  layout.stepMode = mode;
  // The distance between elements: a two-float position at offset 0 and a four-float colour at
  // offset 8 need a stride of 24.
  layout.arrayStride = stride;
  layout.attributeCount = attributes.size();
  layout.attributes = attributes.data();
  return layout;
}

}  // namespace zog::draw
