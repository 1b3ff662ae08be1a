// The texture format table: every WebGPU texture format name with the library's format, its block size, its
// bytes per block (the block copy size, none for formats whose aspects copy apart), its aspects and the feature it
// needs. Texture creation, read-back, the name parser and canvas checks all read this one table.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "morva-gpu-service/features.h"
#include "platform/webgpu/webgpu.h"

namespace morva::gpu {

enum class TextureAspects : uint8_t { Color, Depth, Stencil, DepthStencil };

struct TextureFormatInfo {
  std::string_view name;
  // Undefined for the formats the library this build links names no value for.
  WGPUTextureFormat native = WGPUTextureFormat_Undefined;
  uint8_t block_width = 1;
  uint8_t block_height = 1;
  // 0: the format has no block copy size.
  uint8_t bytes_per_block = 0;
  TextureAspects aspects = TextureAspects::Color;
  std::optional<GpuFeature> required_feature;

  [[nodiscard]] std::optional<uint32_t> block_copy_size() const {
    if (bytes_per_block == 0) return std::nullopt;
    return bytes_per_block;
  }
};

[[nodiscard]] std::span<const TextureFormatInfo> texture_formats();
// The row of exactly this name (case-sensitive, no trimming).
[[nodiscard]] const TextureFormatInfo* find_texture_format(std::string_view name);
// The row of a library format; none for Undefined and formats outside the table.
[[nodiscard]] const TextureFormatInfo* texture_format_info(WGPUTextureFormat format);

}  // namespace morva::gpu
