// Decoding raster image files (PNG, JPEG, GIF, WebP) into 8-bit RGBA pixels for the renderer's image textures.
// The format is told by the file's leading bytes, not its name. Animated GIF and WebP files give their first frame.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "morva-base/error.h"
#include "zog-draw/geometry/computations.h"

namespace zog::draw {

// The pixels are straight (not premultiplied) sRGB-encoded RGBA. Fails with "unsupported image format" for bytes
// of no known format, or with the decoder's complaint ("invalid PNG image: ..."); an image without pixels, or
// with a side above `max_side` (when not 0), fails before its pixels are allocated.
[[nodiscard]] morva::base::Result<DecodedImage> decode_image(std::span<const std::uint8_t> bytes,
                                                             std::uint32_t max_side = 0);

// Reads and decodes a file; a read failure names the path.
[[nodiscard]] morva::base::Result<DecodedImage> decode_image_file(const std::filesystem::path& path,
                                                                  std::uint32_t max_side = 0);

}  // namespace zog::draw
