// A frame's pixels as an image file: PNG, JPEG (quality 75), GIF, WebP or BMP, chosen by the file's extension.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "morva-base/error.h"
#include "morva-scene/window/frames/frame_renderer.h"

namespace morva::scene {

// The image in the format an extension names ("png", "jpg", "jpeg", "gif", "webp", "bmp", any letter case, with or
// without the dot); any other extension fails with "unsupported image format".
[[nodiscard]] base::Result<std::vector<uint8_t>> encode_image(std::string_view extension, const RgbaImage& image);

}  // namespace morva::scene
