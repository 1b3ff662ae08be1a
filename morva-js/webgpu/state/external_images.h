// Copies of the page's other pictures (decoded images, image bitmaps, canvases) into WebGPU textures. The source
// is resolved before the host is borrowed; its pixels are converted on the CPU into the destination's texel
// format (flip, un- and re-premultiplication, sRGB and Display P3) in a staging buffer of at most 128 MiB, which
// goes to the texture through the queue's texture write.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "morva-base/json/json.h"
#include "morva-js/assets/rgba_bitmap.h"
#include "morva-js/webgpu/state/custody.h"

namespace morva::js {

// The picture an image source resolves to: 8-bit RGBA rows, top to bottom, without padding.
using ExternalImagePixels = RgbaBitmap;

// How one destination format stores a texel.
enum class TexelEncoding : std::uint8_t { Unorm8, Unorm8Bgra, Unorm16, Float16, Float32, Rgb10A2, Rg11B10 };
struct ExternalCopyFormat {
  std::string_view name;
  TexelEncoding encoding = TexelEncoding::Unorm8;
  // Colour components written, in R, G, B, A order (B, G, R, A for Unorm8Bgra).
  std::uint8_t components = 4;
  std::uint8_t bytes_per_texel = 4;
};

// The formats an external copy may write; none for any other name.
[[nodiscard]] const ExternalCopyFormat* external_copy_format(std::string_view name);

// The part of the source a copy reads and how it is turned.
struct ExternalCopyRegion {
  std::uint32_t source_x = 0;
  std::uint32_t source_y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool flip_y = false;
  // Multiplies the written colour by alpha.
  bool premultiply = false;
  // "srgb" or "display-p3": the space the destination receives.
  std::string_view color_space = "srgb";
};

// The staging bytes of a region already checked against the source's size: `height` rows of `width` texels.
[[nodiscard]] std::vector<std::uint8_t> convert_external_pixels(const ExternalImagePixels& source,
                                                                const ExternalCopyFormat& format,
                                                                const ExternalCopyRegion& region);

// One copy request ({"queue", "texture", "sourceOrigin", "origin", "size", "mipLevel", "aspect", "flipY",
// "colorSpace", "premultipliedAlpha"}) from a source already resolved (or the resolution's error text). Answers
// {"exception", "error"}, {"typeError": true, "error"}, or a result record with `ok`.
[[nodiscard]] base::json::Json copy_external_image(
    WebGpuHost& host, const base::json::Json& request,
    const std::expected<ExternalImagePixels, std::string>& source);

}  // namespace morva::js
