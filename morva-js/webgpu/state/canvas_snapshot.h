// The current picture of a WebGPU canvas as 8-bit RGBA, for whatever reads canvases as images (drawImage, image
// bitmaps, external copies): the canvas's current texture drawn through the canvas colour conversion into a
// temporary frame and read back, un-premultiplied and sRGB-encoded. A canvas that shows nothing yet is transparent
// black of the asked size.
#pragma once

#include <expected>
#include <string>

#include "morva-base/json/json.h"
#include "morva-js/webgpu/state/custody.h"
#include "morva-js/webgpu/state/external_images.h"

namespace morva::js {

inline constexpr std::uint32_t kMaxSnapshotSide = 8192;
inline constexpr std::uint64_t kMaxSnapshotPixels = 16777216;

// The canvas a source object names ({"id", "width", "height", ...}); errors read "InvalidStateError: ...".
[[nodiscard]] std::expected<ExternalImagePixels, std::string> snapshot_webgpu_canvas(WebGpuHost& host,
                                                                                     const base::json::Json& canvas);

}  // namespace morva::js
