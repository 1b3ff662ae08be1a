// createImageBitmap() and image-element decoding: an existing bitmap, an ImageData, or encoded image bytes
// (raster formats, with their EXIF orientation applied and their ICC profile converted to sRGB) made into an
// `RgbaBitmap`, then cropped, flipped, resized and premultiplied as the call's options ask, within fixed pixel
// budgets. Also the byte-budgeted file writer of the canvas executor.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "morva-base/error.h"
#include "morva-js/assets/rgba_bitmap.h"

namespace morva::js {

inline constexpr std::uint32_t kMaxBitmapSide = 8192;
inline constexpr std::uint64_t kMaxBitmapPixels = 16'777'216;

// The value as a side of a bitmap (1 to 8192), else "InvalidStateError: bitmap dimensions exceed decoder limits".
[[nodiscard]] base::Result<std::uint32_t> check_bitmap_dimension(std::uint64_t value);

// The request's "options", "crop", "size", "pixelFormat" and "colorSpace" applied to the source: `source` when
// given, else the bytes as ImageData pixels (with "size") or as an encoded image.
[[nodiscard]] base::Result<RgbaBitmap> decode_image_bitmap(const nlohmann::json& request,
                                                           std::optional<std::span<const std::uint8_t>> bytes,
                                                           const std::optional<RgbaBitmap>& source);

// The EXIF orientation (1 to 8) and the embedded ICC profile of PNG, JPEG or WebP bytes, when present.
struct ImageMetadata {
  std::uint16_t orientation = 1;
  std::optional<std::string> icc_profile;
};
[[nodiscard]] ImageMetadata read_image_metadata(std::span<const std::uint8_t> bytes);

// Straight RGBA8 pixels turned upright for an EXIF orientation; `width` and `height` become the new sides.
[[nodiscard]] std::vector<std::uint8_t> apply_orientation(const std::vector<std::uint8_t>& rgba, std::uint32_t& width,
                                                          std::uint32_t& height, std::uint16_t orientation);

// A file being written with a byte budget: a write that would pass it fails with "decoded image paint budget
// exceeded" and writes nothing.
class PaintBudgetWriter {
 public:
  PaintBudgetWriter(std::FILE* file, std::filesystem::path path, std::uint64_t budget)
      : file_(file), path_(std::move(path)), budget_(budget) {}
  [[nodiscard]] base::Result<void> write(std::span<const std::uint8_t> bytes);
  [[nodiscard]] std::uint64_t remaining() const { return budget_; }

 private:
  std::FILE* file_;
  std::filesystem::path path_;
  std::uint64_t budget_;
};

}  // namespace morva::js
