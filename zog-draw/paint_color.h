// A colour as the GPU path draws it: premultiplied linear RGBA.
#pragma once

namespace zog::draw {

struct PaintColor {
  float r = 0;
  float g = 0;
  float b = 0;
  float a = 0;

  friend bool operator==(const PaintColor&, const PaintColor&) = default;
};

}  // namespace zog::draw
