// The synchronous texture read-back the WebGL layer needs (its `readPixels` and `finish`): one 8-bit RGBA or BGRA
// texture of the page's custody, read whole into tightly packed RGBA rows, top row first.
#pragma once

#include <cstdint>
#include <vector>

#include "morva-base/error.h"
#include "morva-js/webgpu/state/custody.h"

namespace morva::js {

// `height` rows of `width` × 4 bytes, BGRA turned into RGBA; or one of the fixed error texts ("Invalid WebGL
// texture" for an argument that is no whole number of 0 or more, "Invalid or foreign WebGL texture" for a token
// that names no texture of this page, then the texture's own refusals). Blocks until the device has copied it.
[[nodiscard]] base::Result<std::vector<std::uint8_t>> read_webgl_texture(WebGpuHost& host, double token);

}  // namespace morva::js
