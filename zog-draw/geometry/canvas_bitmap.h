// A page canvas's pixels on the CPU: premultiplied RGBA8, rows packed.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace zog::draw {

// Shared, immutable premultiplied RGBA8 pixels of a canvas or image, in the bitmap's layout.
struct CanvasImage {
  std::shared_ptr<const std::vector<std::uint8_t>> pixels;
  std::uint32_t width = 0;
  std::uint32_t height = 0;

  // An image whose byte length is not width × height × 4, or with a side of 0, counts as missing.
  [[nodiscard]] bool usable() const {
    return pixels && width != 0 && height != 0 &&
           pixels->size() == static_cast<std::uint64_t>(width) * height * 4;
  }
};

// Rows [top, bottom) of a canvas that changed since its texture was last written; empty when top >= bottom.
struct CanvasRowBand {
  std::uint32_t top = 0;
  std::uint32_t bottom = 0;

  [[nodiscard]] bool empty() const { return top >= bottom; }
  // The band widened to hold rows [first, end).
  void widen(std::uint32_t first, std::uint32_t end) {
    if (first >= end) return;
    if (empty()) {
      top = first;
      bottom = end;
      return;
    }
    if (first < top) top = first;
    if (end > bottom) bottom = end;
  }
};

struct CanvasBitmap {
  // The largest pixel buffer a canvas may hold: 64 MiB (4096 × 4096 pixels).
  static constexpr std::uint64_t kMaxBytes = 0x4000000;

  std::vector<std::uint8_t> pixels;  // width × height × 4, rows packed
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool alpha = true;  // false: an opaque canvas, starting opaque black

  // None for a zero side or a buffer above the size limit.
  [[nodiscard]] static std::optional<CanvasBitmap> create(std::uint32_t width, std::uint32_t height, bool alpha);

  // A copy of the pixels in a shared buffer.
  [[nodiscard]] CanvasImage snapshot() const;
};

}  // namespace zog::draw
