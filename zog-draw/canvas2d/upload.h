// A 2D canvas on the GPU: the persistent textures that hold its picture between frames, the render pipelines of
// its programs, and the writes that bring a texture up to date with the CPU bitmap (only the rows that changed).
#pragma once

#include <cstdint>
#include <string_view>

#include "zog-draw/geometry/canvas_bitmap.h"
#include "zog-draw/gpu/gpu_object.h"

namespace zog::draw {

// A 2D texture labelled "canvas2d persistent bitmap" of the given size and format, one mip level, one sample,
// usable as copy source and destination, for sampling and as a render attachment.
[[nodiscard]] GpuTexture create_persistent_bitmap_texture(WGPUDevice device, WGPUTextureFormat format,
                                                          std::uint32_t width, std::uint32_t height);

// A render pipeline of `module`'s entry points "vertex" and "fragment" with a layout derived from the shader, no
// vertex buffers, one colour target of `format` with `blend` (none: written as it is) and every channel written,
// triangle lists without culling, no depth or stencil, one sample.
[[nodiscard]] GpuRenderPipeline create_canvas_pipeline(WGPUDevice device, std::string_view label,
                                                       WGPUShaderModule module, WGPUTextureFormat format,
                                                       const WGPUBlendState* blend);

// Writes the bitmap's rows of `band` (clamped to its height) into the same rows of `texture`, an rgba8 texture
// of the bitmap's size, through the queue: the number of rows written (0 for an empty band or a bitmap whose
// bytes do not number width × height × 4).
std::uint32_t write_bitmap_rows(WGPUQueue queue, const CanvasBitmap& bitmap, WGPUTexture texture,
                                CanvasRowBand band);

}  // namespace zog::draw
