// The natives that move pixels between a 2D canvas and page script: `__morva_canvasPixels` ("read" for
// getImageData, "write" for putImageData), `__morva_canvasEncode` (toDataURL) and `__morva_canvasExportCheck` (the
// origin check toBlob makes before it queues its encoding). The canvas keeps premultiplied sRGB bytes; ImageData
// holds straight RGBA in the colour space and pixel format the page asks for.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "morva-base/error.h"
#include "morva-js/dom_shim/canvas/canvas_state.h"
#include "morva-js/engine/v8/native.h"
#include "morva-js/engine/v8/realm.h"

namespace morva::js {

// The pixel bytes of a read (none for a write). A large read's bytes are written once, so they are not zeroed first.
struct PixelBytes {
  ScriptBytes data;
  std::size_t size = 0;
};

// The pixel bytes, or a DOM exception name.
using CanvasPixelsResult = std::variant<PixelBytes, std::string>;

// `bytes` is the image data's bytes of a write; none when the argument was not a buffer.
[[nodiscard]] CanvasPixelsResult canvas_pixels_answer(CanvasRealm& realm, std::string_view action,
                                                      std::string_view json,
                                                      const std::optional<std::span<const std::uint8_t>>& bytes);

// {"url": ...} (the encoder's answer) or {"error": name}.
[[nodiscard]] std::string canvas_encode_answer(CanvasRealm& realm, std::string_view json);

// The empty text, or "InvalidStateError" / "SecurityError".
[[nodiscard]] std::string canvas_export_check_answer(CanvasRealm& realm, std::string_view json);

// Registers `__morva_canvasPixels`, `__morva_canvasEncode` and `__morva_canvasExportCheck`, in this order.
[[nodiscard]] base::Result<void> install_canvas_pixel_natives(EngineRealm& realm, const CanvasRealmHandle& canvas);

}  // namespace morva::js
