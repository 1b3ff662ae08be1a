// The canvas filter functions and shadow over a float layer (four premultiplied 64-bit floats a pixel): the
// Gaussian blur, the shadow layers, and the colour filters.
#pragma once

#include <cstdint>
#include <optional>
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

// A drop-shadow filter's blur is a true Gaussian of its σ; past this σ the kernel's width would dominate the
// draw, and the box passes differ from it by less than a level.
inline constexpr double kExactShadowSigma = 64;

// A new layer: the layer's alpha blurred by σ, moved by (dx, dy) and tinted with `colour` (straight RGBA).
[[nodiscard]] FloatLayer make_shadow(const FloatLayer& layer, double sigma, double dx, double dy,
                                     const Colour& colour);

// A canvas shadow's blur takes σ = shadowBlur / 2, as the browser's blurred shadows measure, and is worked on the
// alpha bytes. From σ = 2 on it is three box passes along x, the sum rounded to a byte (a half down), then three
// along y: the widths are those whose three passes have the Gaussian's spread, d = ⌊σ·3·√(2π)/4 + ½⌋ three times,
// or for an even d two of d pixels (one reaching a pixel further left, one further right) and one of d + 1. The
// box passes' tails are shorter than the Gaussian's; the browser's shadows match these to the byte. Below σ = 2
// it is a Gaussian.
void shadow_blur_bytes(std::vector<std::uint8_t>& alpha, std::uint32_t width, std::uint32_t height, double blur);

// A filled rectangle whose sides are both longer than the blur's reach across (two edges' ramps never meet) has
// a shadow of its own: each edge's ramp is the share of a kernel of three boxes of `blur` pixels each (a cubic
// spline) that falls inside the edge at the pixel's centre, rounded up to a byte, and a corner multiplies the
// two. Sides on whole pixels: the rectangle's are rounded to the nearest.
struct ShadowRect {
  double left = 0, top = 0, right = 0, bottom = 0;  // layer pixels
};
[[nodiscard]] bool blurs_as_rect(const ShadowRect& rect, double blur);
[[nodiscard]] std::vector<std::uint8_t> rect_shadow_bytes(const ShadowRect& rect, std::uint32_t width,
                                                          std::uint32_t height, double blur);

// A canvas draw's shadow layer: the layer's alpha (or the rectangle's, when it blurs as one) blurred for
// shadowBlur `blur`, moved by (dx, dy) and tinted with `colour` (straight RGBA).
[[nodiscard]] FloatLayer make_canvas_shadow(const FloatLayer& layer, double blur, double dx, double dy,
                                            const Colour& colour, const std::optional<ShadowRect>& rect);

// Applies one filter of a chain to the whole layer.
void apply_filter(FloatLayer& layer, const Filter& filter);

}  // namespace zog::draw::canvas2d
