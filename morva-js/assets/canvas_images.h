// What canvas drawing reads from other pictures: a decoded image, another canvas (2D or WebGPU) or a video frame,
// turned into premultiplied sRGB pixels with their size and origin-clean state, under the pattern store's
// budgets. Also the asset state's two look-ups that canvases and jobs share: a decoded image by its token and a
// canvas's current pixels.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "morva-base/json/json.h"

#include "morva-js/assets/asset_state.h"
#include "morva-js/assets/rgba_bitmap.h"

namespace morva::js {

struct CanvasRealmState;

// Pixels ready for the canvas rasteriser: RGBA, premultiplied, sRGB, rows packed.
struct ResolvedImageSource {
  std::shared_ptr<const std::vector<std::uint8_t>> pixels;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool origin_clean = true;
};

using ResolvedImageAnswer = std::variant<ResolvedImageSource, std::string_view>;

inline constexpr std::uint32_t kMaxImageSourceSide = 8192;

// What the pattern store already holds. A temporary source (drawn once) counts no bytes and no patterns.
struct ImageSourceBudget {
  std::uint64_t bytes = 0;
  std::size_t count = 0;
  bool temporary = false;
};

// The size test of every source: "InvalidStateError" for a side of 0 or above 8192, "QuotaExceededError" when the
// pixels do not fit beside the store's or the store is full; else the source's byte size.
[[nodiscard]] std::variant<std::uint64_t, std::string_view> check_source_budget(const ImageSourceBudget& budget,
                                                                               std::uint64_t width,
                                                                               std::uint64_t height);

// Decoded pixels in the resolved form: premultiplied in place for straight sRGB, converted from display-p3; any
// other colour space is "NotSupportedError".
[[nodiscard]] ResolvedImageAnswer finish_image_source(const RgbaBitmap& pixels);

// The source object the canvas script builds ({"canvas": state}, {"video": id} or {"image": token}, optionally
// "temporary": true) resolved against the page's canvases and asset host; the answer is a DOM error name when it
// cannot be. A canvas source becomes bitmap-backed.
[[nodiscard]] ResolvedImageAnswer resolve_canvas_image_source(CanvasRealmState& state, const base::json::Json& source);
// The same for {"image": token} (with "temporary" as given), read with no request object.
[[nodiscard]] ResolvedImageAnswer resolve_canvas_image_token(const CanvasRealmState& state, std::uint64_t token,
                                                             bool temporary);

// A copy of the retained image's record (the pixel bytes shared), or "InvalidStateError: image is closed or
// unavailable".
[[nodiscard]] std::expected<RgbaBitmap, std::string> lookup_decoded_image(const AssetState& state,
                                                                          std::uint64_t token);

inline constexpr std::string_view kCanvasReadbackUnavailable = "InvalidStateError: canvas readback unavailable";

// A canvas's pixels for a job, from its state object ({"id", "width", "height", "revision", "mode"}): a 2D canvas
// from the page's canvas realm (which must not be borrowed by the caller), any other through the installed
// read-back. Errors read "InvalidStateError: ...".
[[nodiscard]] std::expected<RgbaBitmap, std::string> snapshot_canvas_source(const AssetState& state,
                                                                            const base::json::Json& canvas);

}  // namespace morva::js
