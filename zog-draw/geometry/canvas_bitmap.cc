#include "zog-draw/geometry/canvas_bitmap.h"

#include <new>

namespace zog::draw {

std::optional<CanvasBitmap> CanvasBitmap::create(std::uint32_t width, std::uint32_t height, bool alpha) {
  if (width == 0 || height == 0) return std::nullopt;
  // Both sides are below 2^32, so the pixel count fits in 64 bits and stays below 2^62 whenever the byte limit holds.
  const std::uint64_t count = static_cast<std::uint64_t>(width) * height;
  if (count >= (std::uint64_t{1} << 62) || count * 4 > kMaxBytes) return std::nullopt;
  CanvasBitmap bitmap;
  try {
    bitmap.pixels.assign(count * 4, 0);
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
  bitmap.width = width;
  bitmap.height = height;
  bitmap.alpha = alpha;
  if (!alpha) {
    for (std::size_t i = 3; i < bitmap.pixels.size(); i += 4) bitmap.pixels[i] = 255;
  }
  return bitmap;
}

CanvasImage CanvasBitmap::snapshot() const {
  return {std::make_shared<const std::vector<std::uint8_t>>(pixels), width, height};
}

}  // namespace zog::draw
