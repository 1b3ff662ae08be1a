// Decoding raster image files (PNG, JPEG, GIF, WebP) into 8-bit RGBA pixels: bytes in, pixels and size or an error
// out. The format is told by the file's leading bytes, not its name. Animated GIF and WebP files give their first
// frame. Callers outside the renderer (page loading, image bitmaps) use these too.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

#include "morva-base/error.h"
#include "zog-draw/geometry/computations.h"

namespace zog::draw {

enum class ImageFormat : std::uint8_t { Png, Jpeg, Gif, WebP };

// What an image's header says, read without decoding any pixel.
struct ImageHeader {
  ImageFormat format = ImageFormat::Png;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// What a decode may produce. A file may declare any size in a few bytes; these bound what decoding it can cost.
struct DecodeLimits {
  // The largest width and height accepted; 0 accepts any.
  std::uint32_t max_side = 0;
  // The most pixels accepted (2^28 is 1 GiB of RGBA).
  std::uint64_t max_pixels = std::uint64_t{1} << 28;
};

// The format and dimensions from the header; none for bytes that are not a recognised raster image, or that declare
// no pixels.
[[nodiscard]] std::optional<ImageHeader> read_image_header(std::span<const std::uint8_t> bytes);

// The pixels are straight (not premultiplied) sRGB-encoded RGBA. Fails with "unsupported image format" for bytes
// of no known format, or with the decoder's complaint ("invalid PNG image: ..."). An image without pixels, or whose
// declared size breaks `limits`, fails after its header is read, before its pixels are allocated or decoded.
[[nodiscard]] morva::base::Result<DecodedImage> decode_image(std::span<const std::uint8_t> bytes,
                                                             const DecodeLimits& limits = {});

// Reads and decodes a file; a read failure names the path.
[[nodiscard]] morva::base::Result<DecodedImage> decode_image_file(const std::filesystem::path& path,
                                                                  const DecodeLimits& limits = {});

}  // namespace zog::draw
