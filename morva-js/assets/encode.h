// Canvas export: a snapshot of canvas pixels as a PNG or JPEG file, answered as a small JSON object (the file in
// Base64 for toBlob, a data: URL for toDataURL). Never fails outward: every problem gives the empty answer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "morva-base/error.h"
#include "morva-js/assets/rgba_bitmap.h"

namespace morva::js {

// Encoded output stops at 32 MiB.
inline constexpr std::size_t kEncodeOutputLimit = 33'554'432;

// A growable byte buffer with a fixed limit: a write that would pass it appends nothing and fails with
// "canvas encoder output budget exceeded".
class EncodeOutputBuffer {
 public:
  explicit EncodeOutputBuffer(std::size_t limit = kEncodeOutputLimit) : limit_(limit) {}
  [[nodiscard]] base::Result<void> write(std::span<const std::uint8_t> bytes);
  [[nodiscard]] const std::vector<std::uint8_t>& bytes() const { return bytes_; }

 private:
  std::size_t limit_;
  std::vector<std::uint8_t> bytes_;
};

// The JPEG quality of a request's "quality" member: q x 100 rounded for 0 <= q <= 1, else 92; always 1..100.
[[nodiscard]] int jpeg_quality(const nlohmann::json& request);

// RGBA8 (straight alpha) to PNG: colour type 6, depth 8, zlib level 6, adaptive filters, with pHYs (3780 pixels
// a metre, about 96 dpi) and sRGB (relative colorimetric) and no other ancillary chunk.
[[nodiscard]] base::Result<void> encode_png(std::span<const std::uint8_t> rgba, std::uint32_t width,
                                            std::uint32_t height, EncodeOutputBuffer& out);
// RGB8 to a baseline JPEG of quality 1..100, every component sampled 1x1, with a 96 x 96 dpi JFIF header.
[[nodiscard]] base::Result<void> encode_jpeg(std::span<const std::uint8_t> rgb, std::uint32_t width,
                                             std::uint32_t height, int quality, EncodeOutputBuffer& out);

// The answer to a canvas export request ("type", "quality", "kind") for a snapshot, or for none.
[[nodiscard]] nlohmann::json encode_canvas(const nlohmann::json& request, const std::optional<RgbaBitmap>& snapshot);


}  // namespace morva::js
