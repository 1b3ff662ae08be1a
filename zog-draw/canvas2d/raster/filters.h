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

// Blurs all four channels in place: an exact Gaussian up to σ = `exact_up_to`, three box blurs per axis above it
// (a filter's blur may be so approximated; the box passes cost the same at any σ).
void gaussian_blur(FloatLayer& layer, double sigma, double exact_up_to = 4);

// A shadow's blur is a true Gaussian of σ = shadow_sigma(shadowBlur): the box passes' flat-topped kernel
// leaves the edge of a blurred shadow visibly harder. Past this σ the kernel's width would dominate the draw, and
// the box passes differ from it by less than a level.
inline constexpr double kExactShadowSigma = 64;

// The σ of a shadow's blur: half shadowBlur, widened by 3%, as the browser's blurred shadow edges measure (fitted
// to a Gaussian edge at blurs of 6, 12 and 20, their σ is 0.512 to 0.515 times the blur); at exactly half, an
// edge's pixels come out up to four levels off over the whole width of the blur.
[[nodiscard]] inline double shadow_sigma(double blur) { return blur / 2 * 1.03; }

// A new layer: the layer's alpha blurred by σ, moved by (dx, dy) and tinted with `colour` (straight RGBA).
[[nodiscard]] FloatLayer make_shadow(const FloatLayer& layer, double sigma, double dx, double dy,
                                     const Colour& colour);

// Applies one filter of a chain to the whole layer.
void apply_filter(FloatLayer& layer, const Filter& filter);

}  // namespace zog::draw::canvas2d
