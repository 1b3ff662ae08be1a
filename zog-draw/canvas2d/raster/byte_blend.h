// Source-over of an opaque colour through coverage, in whole numbers: the colour's channels as bytes, and each
// pixel mixed with them by its coverage.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <optional>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

#if defined(__SSE2__)
// A pixel's four bytes in 16-bit lanes.
__attribute__((always_inline)) inline __m128i pixel_lanes(const std::uint8_t* p) {
  std::uint32_t word = 0;
  std::memcpy(&word, p, 4);
  return _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(word)), _mm_setzero_si128());
}

// Lanes back into a pixel's bytes; on an opaque canvas its alpha is 255.
__attribute__((always_inline)) inline void store_pixel_lanes(std::uint8_t* p, __m128i lanes, bool opaque) {
  std::uint32_t word = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(lanes, lanes)));
  if (opaque) word |= 0xff000000u;  // the alpha byte, last in memory
  std::memcpy(p, &word, 4);
}
#endif

// One pixel of that blend: under coverage m each channel becomes (old × (255 − m) + byte × m) / 255 rounded; on an
// opaque canvas (`opaque`) a covered pixel's alpha is 255.
__attribute__((always_inline)) inline void blend_byte_pixel(std::uint8_t* p, std::uint8_t m,
                                                            const std::array<std::uint8_t, 4>& colour, bool opaque) {
  if (m == 0) return;
#if defined(__SSE2__)
  // The four channels at once in 16-bit lanes: each sum is at most 255 × 255 + 128, and (s + (s >> 8)) >> 8 is
  // (s × 257) >> 16 for every such s, so the bytes are `div255_round`'s. A shape's edge is mostly such pixels, and
  // one channel at a time they cost more than the rest of its blend.
  const __m128i old_lanes = pixel_lanes(p), colour_lanes = pixel_lanes(colour.data());
  const __m128i sum = _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(old_lanes, _mm_set1_epi16(static_cast<short>(255 - m))),
                                                  _mm_mullo_epi16(colour_lanes, _mm_set1_epi16(static_cast<short>(m)))),
                                    _mm_set1_epi16(128));
  store_pixel_lanes(p, _mm_srli_epi16(_mm_add_epi16(sum, _mm_srli_epi16(sum, 8)), 8), opaque);
#else
  for (std::size_t i = 0; i < 3; ++i) p[i] = static_cast<std::uint8_t>(div255_round(p[i] * (255 - m) + colour[i] * m));
  p[3] = opaque ? 255 : static_cast<std::uint8_t>(div255_round(p[3] * (255 - m) + colour[3] * m));
#endif
}

// One pixel of an opaque colour blended in levels, as a translucent colour is: under coverage m < 255 each channel
// becomes (byte × (m + 1)) >> 8 + (old × (256 − m)) >> 8 (the colour's alpha scaled by m + 1 is m); on an opaque
// canvas a covered pixel's alpha is 255.
__attribute__((always_inline)) inline void blend_opaque_level_pixel(std::uint8_t* p, std::uint8_t m,
                                                                    const std::array<std::uint8_t, 4>& colour,
                                                                    bool opaque) {
  if (m == 0) return;
  if (m == 255) {
    std::memcpy(p, colour.data(), 4);
    return;
  }
#if defined(__SSE2__)
  // Both products fit 16-bit lanes: at most 255 × 256.
  const __m128i source =
      _mm_srli_epi16(_mm_mullo_epi16(pixel_lanes(colour.data()), _mm_set1_epi16(static_cast<short>(m + 1))), 8);
  const __m128i kept = _mm_srli_epi16(_mm_mullo_epi16(pixel_lanes(p), _mm_set1_epi16(static_cast<short>(256 - m))), 8);
  store_pixel_lanes(p, _mm_add_epi16(source, kept), opaque);
#else
  for (std::size_t i = 0; i < 4; ++i) {
    p[i] = static_cast<std::uint8_t>(((colour[i] * (m + 1u)) >> 8) + ((p[i] * (256u - m)) >> 8));
  }
  if (opaque) p[3] = 255;
#endif
}

// `blend_solid_coverage` of a colour `byte_colour` answered for: the same bytes, four pixels at a time; with
// `levels`, each pixel as `blend_opaque_level_pixel` blends it (text).
void blend_byte_coverage(CanvasBitmap& bitmap, const CoverageMask& mask, const PixelBox& box,
                         const std::array<std::uint8_t, 4>& colour, bool levels = false);

}  // namespace zog::draw::canvas2d
