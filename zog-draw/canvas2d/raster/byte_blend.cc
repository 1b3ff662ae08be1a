#include "zog-draw/canvas2d/raster/byte_blend.h"

#include <cstring>

#include "zog-draw/canvas2d/raster/paint.h"
#include "zog-draw/canvas2d/raster/pixels.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define ZOG_BLEND_AVX2 1
#endif

namespace zog::draw::canvas2d {
namespace {

#if defined(ZOG_BLEND_AVX2)
// The arithmetic of the four-pixel blend below on eight pixels at once, for processors that have the wider
// registers: the same whole numbers lane for lane, so the same bytes.
struct WideColour {
  __m256i bytes, all, half, one, zero, alpha, spread;
};

__attribute__((target("avx2"))) inline __m256i wide_mixed(const WideColour& w, __m256i old, __m256i m) {
  const __m256i sum = _mm256_add_epi16(
      _mm256_add_epi16(_mm256_mullo_epi16(old, _mm256_sub_epi16(w.all, m)), _mm256_mullo_epi16(w.bytes, m)), w.half);
  return _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(sum, w.one), _mm256_srli_epi16(sum, 8)), 8);
}

// Eight pixels at `p` under the eight coverage bytes at `cov`.
__attribute__((target("avx2"))) inline void wide_blend_eight(const WideColour& w, std::uint8_t* p,
                                                             const std::uint8_t* cov) {
  std::int64_t eight = 0;
  std::memcpy(&eight, cov, 8);
  // Each pixel's coverage byte to its four bytes: pixels 0-3 in the low half, 4-7 in the high.
  const __m256i m = _mm256_shuffle_epi8(_mm256_set1_epi64x(eight), w.spread);
  const __m256i pixels = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  const __m256i low = wide_mixed(w, _mm256_unpacklo_epi8(pixels, w.zero), _mm256_unpacklo_epi8(m, w.zero));
  const __m256i high = wide_mixed(w, _mm256_unpackhi_epi8(pixels, w.zero), _mm256_unpackhi_epi8(m, w.zero));
  const __m256i covered_alpha = _mm256_andnot_si256(_mm256_cmpeq_epi32(m, w.zero), w.alpha);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), _mm256_or_si256(_mm256_packus_epi16(low, high), covered_alpha));
}

// The row's pixels from `x` on, sixteen at a time while sixteen remain before `right`; answers where it stopped.
__attribute__((target("avx2"))) std::uint32_t wide_blend_row(std::uint8_t* row, const std::uint8_t* cov,
                                                             std::uint32_t x, std::uint32_t right,
                                                             const std::array<std::uint8_t, 4>& colour,
                                                             bool opaque) {
  const WideColour w{
      _mm256_set_epi16(colour[3], colour[2], colour[1], colour[0], colour[3], colour[2], colour[1], colour[0],
                       colour[3], colour[2], colour[1], colour[0], colour[3], colour[2], colour[1], colour[0]),
      _mm256_set1_epi16(255),
      _mm256_set1_epi16(127),
      _mm256_set1_epi16(1),
      _mm256_setzero_si256(),
      _mm256_set1_epi32(opaque ? static_cast<int>(0xff000000u) : 0),
      _mm256_setr_epi8(0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 6, 6, 6, 6, 7, 7, 7, 7)};
  for (; x + 16 <= right; x += 16) {
    const __m128i m = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cov + x));
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(m, _mm_setzero_si128())) == 0xffff) continue;
    std::uint8_t* p = row + std::size_t{x} * 4;
    wide_blend_eight(w, p, cov + x);
    wide_blend_eight(w, p + 32, cov + x + 8);
  }
  return x;
}

bool has_wide_registers() {
  static const bool wide = __builtin_cpu_supports("avx2");
  return wide;
}
#endif

}  // namespace

std::optional<std::array<std::uint8_t, 4>> byte_colour(const Colour& colour, double alpha) {
  if (to_byte(colour[3] * alpha) != 255) return std::nullopt;
  return std::array<std::uint8_t, 4>{to_byte(colour[0]), to_byte(colour[1]), to_byte(colour[2]), 255};
}

void blend_byte_coverage(CanvasBitmap& bitmap, const CoverageMask& mask, const PixelBox& box,
                         const std::array<std::uint8_t, 4>& colour) {
  const bool opaque = !bitmap.alpha;
  const std::size_t stride = std::size_t{bitmap.width} * 4;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  const __m128i bytes = _mm_set_epi16(colour[3], colour[2], colour[1], colour[0], colour[3], colour[2], colour[1],
                                      colour[0]);
  const __m128i all = _mm_set1_epi16(255), half = _mm_set1_epi16(127), one = _mm_set1_epi16(1);
  const __m128i alpha = _mm_set1_epi32(opaque ? static_cast<int>(0xff000000u) : 0);
  // Four pixels' coverage bytes to eight 16-bit lanes each of two registers, one coverage per pixel's four.
  const auto mixed = [&](__m128i old, __m128i m) {
    const __m128i sum = _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(old, _mm_sub_epi16(all, m)),
                                                    _mm_mullo_epi16(bytes, m)),
                                      half);
    // sum / 255 as (sum + 1 + (sum >> 8)) >> 8, exact for every sum below 65535.
    return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(sum, one), _mm_srli_epi16(sum, 8)), 8);
  };
  // Four pixels from their coverage bytes spread one to each of a pixel's four: a coverage of 0 leaves a pixel's
  // bytes as they were and one of 255 writes the colour, so every group goes through the same arithmetic.
  const auto blend_four = [&](std::uint8_t* p, __m128i m) {
    const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i low = mixed(_mm_unpacklo_epi8(pixels, zero), _mm_unpacklo_epi8(m, zero));
    const __m128i high = mixed(_mm_unpackhi_epi8(pixels, zero), _mm_unpackhi_epi8(m, zero));
    // On an opaque canvas a covered pixel's alpha is 255 whatever it held; an uncovered pixel keeps its bytes.
    const __m128i covered_alpha = _mm_andnot_si128(_mm_cmpeq_epi32(m, zero), alpha);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm_or_si128(_mm_packus_epi16(low, high), covered_alpha));
  };
#endif
#if defined(ZOG_BLEND_AVX2)
  const bool wide = has_wide_registers();
#endif
  for (std::uint32_t y = box.top; y < box.bottom; ++y) {
    std::uint8_t* row = bitmap.pixels.data() + y * stride;
    const std::uint8_t* cov = mask.row(y);
    std::uint32_t x = box.left;
#if defined(ZOG_BLEND_AVX2)
    if (wide) x = wide_blend_row(row, cov, x, box.right, colour, opaque);
#endif
#if defined(__SSE2__)
    // Sixteen pixels at a time; a run of sixteen uncovered ones (beside and between glyphs) is passed over whole.
    for (; x + 16 <= box.right; x += 16) {
      const __m128i m = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cov + x));
      if (_mm_movemask_epi8(_mm_cmpeq_epi8(m, zero)) == 0xffff) continue;
      std::uint8_t* p = row + std::size_t{x} * 4;
      const __m128i pairs_low = _mm_unpacklo_epi8(m, m), pairs_high = _mm_unpackhi_epi8(m, m);
      blend_four(p, _mm_unpacklo_epi16(pairs_low, pairs_low));
      blend_four(p + 16, _mm_unpackhi_epi16(pairs_low, pairs_low));
      blend_four(p + 32, _mm_unpacklo_epi16(pairs_high, pairs_high));
      blend_four(p + 48, _mm_unpackhi_epi16(pairs_high, pairs_high));
    }
    for (; x + 4 <= box.right; x += 4) {
      std::uint32_t four = 0;
      std::memcpy(&four, cov + x, 4);
      __m128i m = _mm_cvtsi32_si128(static_cast<int>(four));
      m = _mm_unpacklo_epi8(m, m);
      blend_four(row + std::size_t{x} * 4, _mm_unpacklo_epi16(m, m));
    }
#endif
    for (; x < box.right; ++x) blend_byte_pixel(row + std::size_t{x} * 4, cov[x], colour, opaque);
  }
}

}  // namespace zog::draw::canvas2d
