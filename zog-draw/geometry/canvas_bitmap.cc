#include "zog-draw/geometry/canvas_bitmap.h"

#include <sys/mman.h>

#include <cstdint>
#include <new>

namespace zog::draw {

namespace {

// A large canvas's fresh buffer is a mapping of its own whose pages are taken one fault at a time as the zero
// fill first writes each; asking for them all in one call first costs about two thirds as much (a 500 x 500
// canvas: 0.5 ms rather than 0.75 ms). Only advice: where it is refused the fill takes the pages as before.
void take_pages(std::uint8_t* data, std::size_t size) {
#ifdef MADV_POPULATE_WRITE
  constexpr std::size_t kPage = 4096;
  constexpr std::size_t kLeast = 64 * 1024;
  if (size < kLeast) return;
  const auto begin = (reinterpret_cast<std::uintptr_t>(data) + kPage - 1) & ~std::uintptr_t{kPage - 1};
  const auto end = (reinterpret_cast<std::uintptr_t>(data) + size) & ~std::uintptr_t{kPage - 1};
  if (end > begin) (void)madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
#else
  (void)data;
  (void)size;
#endif
}

}  // namespace

std::optional<CanvasBitmap> CanvasBitmap::create(std::uint32_t width, std::uint32_t height, bool alpha) {
  if (width == 0 || height == 0) return std::nullopt;
  // Both sides are below 2^32, so the pixel count fits in 64 bits and stays below 2^62 whenever the byte limit holds.
  const std::uint64_t count = static_cast<std::uint64_t>(width) * height;
  if (count >= (std::uint64_t{1} << 62) || count * 4 > kMaxBytes) return std::nullopt;
  CanvasBitmap bitmap;
  try {
    bitmap.pixels.reserve(count * 4);
    take_pages(bitmap.pixels.data(), count * 4);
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
