/*
 * Fills in the WebGPU descriptors for a canvas's texture and pipelines, and copies a band of CPU
 * pixels into such a texture through the queue. The functions keep no state between calls. The
 * copy assumes four bytes per texel and a texture large enough for the rows it writes, so a
 * texture made here needs a matching format and size.
 */
#include "zog-draw/canvas2d/upload.h"

#include <algorithm>

namespace zog::draw {

GpuTexture create_persistent_bitmap_texture(WGPUDevice device, WGPUTextureFormat format, std::uint32_t width,
                                            std::uint32_t height) {
  WGPUTextureDescriptor descriptor{};
  descriptor.label = wgpu_string("canvas2d persistent bitmap");
  descriptor.usage = WGPUTextureUsage_CopySrc | WGPUTextureUsage_CopyDst | WGPUTextureUsage_TextureBinding |
                     WGPUTextureUsage_RenderAttachment;
  descriptor.dimension = WGPUTextureDimension_2D;
  descriptor.size = {width, height, 1};
  descriptor.format = format;
  descriptor.mipLevelCount = 1;
  descriptor.sampleCount = 1;
  return GpuTexture(wgpuDeviceCreateTexture(device, &descriptor));
}

GpuRenderPipeline create_canvas_pipeline(WGPUDevice device, std::string_view label, WGPUShaderModule module,
                                         WGPUTextureFormat format, const WGPUBlendState* blend) {
  WGPUColorTargetState target{};
  target.format = format;
  target.blend = blend;
  target.writeMask = WGPUColorWriteMask_All;
  WGPUFragmentState fragment{};
  fragment.module = module;
  fragment.entryPoint = wgpu_string("fragment");
  fragment.targetCount = 1;
  fragment.targets = &target;
  WGPURenderPipelineDescriptor descriptor{};
  descriptor.label = wgpu_string(label);
  // Bind group layouts derived this way belong to this one pipeline, so bind groups must be built
  // from its own layouts and cannot be shared with another pipeline.
  descriptor.layout = nullptr;  // derived from the shader
  descriptor.vertex.module = module;
  descriptor.vertex.entryPoint = wgpu_string("vertex");
  descriptor.primitive.topology = WGPUPrimitiveTopology_TriangleList;
  descriptor.primitive.stripIndexFormat = WGPUIndexFormat_Undefined;
  descriptor.primitive.frontFace = WGPUFrontFace_CCW;
  descriptor.primitive.cullMode = WGPUCullMode_None;
  descriptor.multisample.count = 1;
  descriptor.multisample.mask = 0xFFFFFFFFu;
  descriptor.multisample.alphaToCoverageEnabled = false;
  descriptor.fragment = &fragment;
  // The descriptors point at locals and at the caller's blend state, which WebGPU reads only
  // during this call.
  return GpuRenderPipeline(wgpuDeviceCreateRenderPipeline(device, &descriptor));
}

std::uint32_t write_bitmap_rows(WGPUQueue queue, const CanvasBitmap& bitmap, WGPUTexture texture,
                                CanvasRowBand band) {
  const std::uint64_t row_bytes = std::uint64_t{bitmap.width} * 4;
  // Checked before any pointer arithmetic, since the write below reads straight from the pixel
  // buffer.
  if (bitmap.pixels.size() != row_bytes * bitmap.height) return 0;
  band.bottom = std::min(band.bottom, bitmap.height);
  if (band.empty()) return 0;
  const std::uint32_t rows = band.bottom - band.top;
  WGPUTexelCopyTextureInfo destination{};
  destination.texture = texture;
  destination.origin = {0, band.top, 0};
  destination.aspect = WGPUTextureAspect_All;
  WGPUTexelCopyBufferLayout layout{};
  layout.bytesPerRow = static_cast<std::uint32_t>(row_bytes);
  layout.rowsPerImage = rows;
  const WGPUExtent3D size{bitmap.width, rows, 1};
  // With a width of 10 and a top of 3, rows are 40 bytes and reading starts at byte 120. The queue
  // copies the bytes before returning, so the bitmap may change afterwards.
  const std::uint8_t* first = bitmap.pixels.data() + row_bytes * band.top;
  wgpuQueueWriteTexture(queue, &destination, first, row_bytes * rows, &layout, &size);
  return rows;
}

}  // namespace zog::draw
