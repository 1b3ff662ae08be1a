// Copying a rendered texture back to the CPU: a copy's rows sit 256 bytes apart, so the buffer holds padded rows
// and reading it strips the padding again.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "morva-base/error.h"
#include "zog-draw/gpu/gpu_object.h"

namespace zog::draw {

class GpuContext;

struct ReadbackBuffer {
  GpuBuffer buffer;
  std::uint64_t size = 0;  // height x padded bytes per row
  std::uint32_t bytes_per_row = 0;
  std::uint32_t padded_bytes_per_row = 0;
  std::uint32_t height = 0;

  // A map-read buffer for `height` rows of `bytes_per_row` bytes each.
  [[nodiscard]] static morva::base::Result<ReadbackBuffer> create(WGPUDevice device, std::string_view label,
                                                                  std::uint32_t bytes_per_row, std::uint32_t height);
  // The rows without their padding, top to bottom. Blocks until the GPU has finished; leaves the buffer unmapped.
  [[nodiscard]] morva::base::Result<std::vector<std::uint8_t>> read(const GpuContext& context) const;
};

// `bytes_per_row` rounded up to the copy alignment of 256; none when that overflows 32 bits.
[[nodiscard]] morva::base::Result<std::uint32_t> padded_bytes_per_row(std::uint32_t bytes_per_row);

// Appends `bytes` to `out` in RGBA order: BGRA formats swap their first and third bytes (a trailing partial pixel
// is dropped); every other format is appended unchanged.
void append_pixels_rgba(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> bytes,
                        WGPUTextureFormat format);

// A tight RGBA image of a 4-byte-per-texel texture: copy, read back, swizzle.
struct RgbaImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> pixels;  // width * 4 bytes per row, top to bottom
};
[[nodiscard]] morva::base::Result<RgbaImage> read_texture_rgba(const GpuContext& context, WGPUTexture texture);

}  // namespace zog::draw
