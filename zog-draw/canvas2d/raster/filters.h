// The canvas filter functions and shadow over a float layer (four premultiplied 64-bit floats a pixel): the
// Gaussian blur, the shadow layer, and the colour filters.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "zog-draw/canvas2d/records.h"

namespace zog::draw::canvas2d {

// A float layer: width × height pixels, rows packed.
struct FloatLayer {
  std::vector<double> data;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// Blurs all four channels in place: an exact Gaussian up to σ = 4, three box blurs per axis above it.
void gaussian_blur(FloatLayer& layer, double sigma);

// A new layer: the layer's alpha blurred by σ, moved by (dx, dy) and tinted with `colour` (straight RGBA).
[[nodiscard]] FloatLayer make_shadow(const FloatLayer& layer, double sigma, double dx, double dy,
                                     const Colour& colour);

// Applies one filter of a chain to the whole layer.
void apply_filter(FloatLayer& layer, const Filter& filter);

}  // namespace zog::draw::canvas2d
