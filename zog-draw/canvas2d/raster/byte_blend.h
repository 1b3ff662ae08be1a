// Source-over of an opaque colour through coverage, in whole numbers: the colour's channels as bytes, and each
// pixel mixed with them by its coverage.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "zog-draw/canvas2d/raster/coverage.h"
#include "zog-draw/canvas2d/records.h"
#include "zog-draw/geometry/canvas_bitmap.h"

namespace zog::draw::canvas2d {

// A product of two levels, or a sum of such products of at most 255 × 255, divided by 255 and rounded (the
// quotient never falls on a half: 255 is odd).
[[nodiscard]] constexpr int div255_round(int v) { return ((v + 128) * 257) >> 16; }

// The four bytes of `colour` painted at `alpha` when the paint is opaque (its alpha times `alpha` is a level of
// 255); else none. The browser's canvas blends such a colour as its channels' bytes, so its source-over under
// coverage m is (old × (255 − m) + byte × m) / 255 rounded, which is also what the floating-point blend gives for
// a colour whose channels are exact byte shares.
[[nodiscard]] std::optional<std::array<std::uint8_t, 4>> byte_colour(const Colour& colour, double alpha);

// One pixel of that blend: under coverage m each channel becomes (old × (255 − m) + byte × m) / 255 rounded; on an
// opaque canvas (`opaque`) a covered pixel's alpha is 255.
__attribute__((always_inline)) inline void blend_byte_pixel(std::uint8_t* p, std::uint8_t m,
                                                            const std::array<std::uint8_t, 4>& colour, bool opaque) {
  if (m == 0) return;
  for (std::size_t i = 0; i < 3; ++i) p[i] = static_cast<std::uint8_t>(div255_round(p[i] * (255 - m) + colour[i] * m));
  p[3] = opaque ? 255 : static_cast<std::uint8_t>(div255_round(p[3] * (255 - m) + colour[3] * m));
}

// `blend_solid_coverage` of a colour `byte_colour` answered for: the same bytes, four pixels at a time.
void blend_byte_coverage(CanvasBitmap& bitmap, const CoverageMask& mask, const PixelBox& box,
                         const std::array<std::uint8_t, 4>& colour);

}  // namespace zog::draw::canvas2d
