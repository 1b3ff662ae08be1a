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

// The σ of a shadow's blur, 0.515 × shadowBlur + 0.06 (none without a blur), as the browser's blurred shadows
// measure: its straight edges fit a Gaussian edge of σ = 0.512–0.515 × blur at blurs of 6, 12 and 20, and the
// 0.06 more brings the shadow of a thin ring (blur 6) and of rectangles (blurs 12, 20) closest to its pixels
// together (2,578 pixels of the shadow page off by more than a level, against 3,458 without it; at exactly half
// the blur, 7,468).
[[nodiscard]] inline double shadow_sigma(double blur) { return blur > 0 ? 0.515 * blur + 0.06 : 0; }

// A new layer: the layer's alpha blurred by σ, moved by (dx, dy) and tinted with `colour` (straight RGBA).
[[nodiscard]] FloatLayer make_shadow(const FloatLayer& layer, double sigma, double dx, double dy,
                                     const Colour& colour);

// Applies one filter of a chain to the whole layer.
void apply_filter(FloatLayer& layer, const Filter& filter);

}  // namespace zog::draw::canvas2d
