// The canvas composite operations: Porter-Duff and blend-mode results of one premultiplied pixel over another,
// and a layer applied to the bitmap through clip coverage.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "zog-draw/canvas2d/raster/coverage.h"
#include "zog-draw/geometry/canvas_bitmap.h"

namespace zog::draw::canvas2d {

using Pixel = std::array<double, 4>;  // premultiplied r, g, b, a

enum class CompositeOp : std::uint8_t {
  SourceOver, SourceIn, SourceOut, SourceAtop, DestinationOver, DestinationIn, DestinationOut, DestinationAtop,
  Lighter, Copy, Xor, Multiply, Screen, Overlay, Darken, Lighten, ColorDodge, ColorBurn, HardLight, SoftLight,
  Difference, Exclusion, Hue, Saturation, Color, Luminosity, Unknown
};

[[nodiscard]] CompositeOp composite_op(std::string_view name);

[[nodiscard]] Pixel composite_pixel(const Pixel& src, const Pixel& dst, CompositeOp op);

// A float layer placed over the canvas: canvas pixel (x, y) is layer pixel (x − origin_x, y − origin_y); canvas
// pixels beyond the layer read as transparent. A layer with a margin m on every side has origin (−m, −m).
struct LayerView {
  std::span<const double> data;  // four floats a pixel
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::int64_t origin_x = 0;
  std::int64_t origin_y = 0;
  // The straight colour, as levels, of every pixel of a layer painted in one colour: its premultiplied floats,
  // made from 8-bit pixels, may not tell it (138 of 204 is 172 or 173 of 255), and the modes worked in floating
  // point read it.
  std::optional<std::array<std::uint8_t, 3>> colour;

  [[nodiscard]] Pixel at(std::uint32_t x, std::uint32_t y) const;
};

// Applies the layer to the pixels of `box` through `coverage` (canvas-sized); pixels outside the box stay as they
// are.
void composite_layer(CanvasBitmap& bitmap, const LayerView& layer, const CoverageMask& coverage, CompositeOp op,
                     const PixelBox& box);

}  // namespace zog::draw::canvas2d
