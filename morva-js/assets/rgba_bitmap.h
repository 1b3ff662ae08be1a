// The pixel record of canvas snapshots, decoded images and image bitmaps.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace morva::js {

struct RgbaBitmap {
  // "srgb", "srgb-linear", "display-p3" or "display-p3-linear".
  std::string color_space = "srgb";
  // RGBA, 8 bits a channel, rows top to bottom without padding; shared with the canvas and never written.
  std::shared_ptr<const std::vector<std::uint8_t>> pixels;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool premultiplied = false;
  bool origin_clean = true;  // false: the canvas drew cross-origin content and may not be read
};

}  // namespace morva::js
