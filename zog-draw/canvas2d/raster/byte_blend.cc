#include "zog-draw/canvas2d/raster/byte_blend.h"

#include <cstring>

#include "zog-draw/canvas2d/raster/paint.h"
#include "zog-draw/canvas2d/raster/pixels.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define ZOG_BLEND_AVX2 1
#endif
#endif

namespace zog::draw::canvas2d {
namespace {

#if defined(__SSE2__)
// Whether the sixteen coverage bytes at `cov` are all 0.
__attribute__((always_inline)) inline bool uncovered_sixteen(const std::uint8_t* cov) {
  const __m128i m = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cov));
  return _mm_movemask_epi8(_mm_cmpeq_epi8(m, _mm_setzero_si128())) == 0xffff;
}

// The blend's operations on a register of four pixels.
struct Narrow {
  using Reg = __m128i;
  static constexpr std::uint32_t kPixels = 4;
  static Reg load(const std::uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const Reg*>(p)); }
  static void store(std::uint8_t* p, Reg v) { _mm_storeu_si128(reinterpret_cast<Reg*>(p), v); }
  static Reg lanes(int v) { return _mm_set1_epi16(static_cast<short>(v)); }
  static Reg words(std::uint32_t v) { return _mm_set1_epi32(static_cast<int>(v)); }
  static Reg quads(std::uint64_t v) { return _mm_set1_epi64x(static_cast<long long>(v)); }
  static Reg zero() { return _mm_setzero_si128(); }
  // The pixels' coverage bytes at `cov`, each spread to its pixel's four bytes.
  static Reg spread(const std::uint8_t* cov) {
    std::uint32_t four = 0;
    std::memcpy(&four, cov, 4);
    const Reg m = _mm_cvtsi32_si128(static_cast<int>(four));
    const Reg pairs = _mm_unpacklo_epi8(m, m);
    return _mm_unpacklo_epi16(pairs, pairs);
  }
  static Reg add(Reg a, Reg b) { return _mm_add_epi16(a, b); }
  static Reg sub(Reg a, Reg b) { return _mm_sub_epi16(a, b); }
  static Reg mul(Reg a, Reg b) { return _mm_mullo_epi16(a, b); }
  static Reg high_bytes(Reg a) { return _mm_srli_epi16(a, 8); }
  static Reg low_half(Reg a, Reg b) { return _mm_unpacklo_epi8(a, b); }
  static Reg high_half(Reg a, Reg b) { return _mm_unpackhi_epi8(a, b); }
  static Reg pack(Reg a, Reg b) { return _mm_packus_epi16(a, b); }
  static Reg zero_words(Reg a) { return _mm_cmpeq_epi32(a, zero()); }
  static Reg and_not(Reg a, Reg b) { return _mm_andnot_si128(a, b); }
  static Reg either(Reg a, Reg b) { return _mm_or_si128(a, b); }
};

// The row's pixels from `x` on, `R::kPixels` at a time while as many remain before `right`, a run of sixteen
// uncovered ones (beside and between glyphs) passed over whole; answers where it stopped. One body for registers
// of either width: each channel's 16-bit lane works out (old × (255 − m) + c × m + 127) / 255 as
// (sum + 1 + (sum >> 8)) >> 8, exact for every sum below 65535, or in levels (`kLevels`) (c × (m + 1)) >> 8 +
// (old × (256 − m)) >> 8, whose products fit the lanes. A coverage of 0 leaves a pixel's bytes as they were and one
// of 255 writes the colour, so every group goes through the same arithmetic.
template <class R, bool kLevels>
std::uint32_t blend_groups(std::uint8_t* row, const std::uint8_t* cov, std::uint32_t x, std::uint32_t right,
                           const std::array<std::uint8_t, 4>& colour, bool opaque) {
  using Reg = typename R::Reg;
  const Reg bytes = R::quads(colour[0] | std::uint64_t{colour[1]} << 16 | std::uint64_t{colour[2]} << 32 |
                             std::uint64_t{colour[3]} << 48);
  const Reg all = R::lanes(255), half = R::lanes(127), one = R::lanes(1), zero = R::zero();
  const Reg alpha = R::words(opaque ? 0xff000000u : 0);
  while (x + R::kPixels <= right) {
    const bool sixteen = x + 16 <= right;
    if (sixteen && uncovered_sixteen(cov + x)) {
      x += 16;
      continue;
    }
    for (const std::uint32_t end = sixteen ? x + 16 : x + R::kPixels; x < end; x += R::kPixels) {
      std::uint8_t* p = row + std::size_t{x} * 4;
      const Reg m = R::spread(cov + x);
      const Reg pixels = R::load(p);
      // Each pixel's channels in 16-bit lanes, the group's first pixels in one register and the rest in another.
      Reg mixed[2] = {R::low_half(pixels, zero), R::high_half(pixels, zero)};
      const Reg shares[2] = {R::low_half(m, zero), R::high_half(m, zero)};
      for (std::size_t i = 0; i < 2; ++i) {
        if constexpr (kLevels) {
          mixed[i] = R::add(R::high_bytes(R::mul(bytes, R::add(shares[i], one))),
                            R::high_bytes(R::mul(mixed[i], R::sub(R::add(all, one), shares[i]))));
        } else {
          const Reg sum = R::add(R::add(R::mul(mixed[i], R::sub(all, shares[i])), R::mul(bytes, shares[i])), half);
          mixed[i] = R::high_bytes(R::add(R::add(sum, one), R::high_bytes(sum)));
        }
      }
      // On an opaque canvas a covered pixel's alpha is 255 whatever it held; an uncovered pixel keeps its bytes.
      R::store(p, R::either(R::pack(mixed[0], mixed[1]), R::and_not(R::zero_words(m), alpha)));
    }
  }
  return x;
}

// Instantiated here, before the wide registers' region, the narrow body is compiled for the registers every
// processor of the build has.
template std::uint32_t blend_groups<Narrow, false>(std::uint8_t*, const std::uint8_t*, std::uint32_t, std::uint32_t,
                                                   const std::array<std::uint8_t, 4>&, bool);
template std::uint32_t blend_groups<Narrow, true>(std::uint8_t*, const std::uint8_t*, std::uint32_t, std::uint32_t,
                                                  const std::array<std::uint8_t, 4>&, bool);
#endif

#if defined(ZOG_BLEND_AVX2)
#pragma GCC push_options
#pragma GCC target("avx2")
// The same operations on a register of eight pixels, for processors that have the wider registers.
struct Wide {
  using Reg = __m256i;
  static constexpr std::uint32_t kPixels = 8;
  static Reg load(const std::uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const Reg*>(p)); }
  static void store(std::uint8_t* p, Reg v) { _mm256_storeu_si256(reinterpret_cast<Reg*>(p), v); }
  static Reg lanes(int v) { return _mm256_set1_epi16(static_cast<short>(v)); }
  static Reg words(std::uint32_t v) { return _mm256_set1_epi32(static_cast<int>(v)); }
  static Reg quads(std::uint64_t v) { return _mm256_set1_epi64x(static_cast<long long>(v)); }
  static Reg zero() { return _mm256_setzero_si256(); }
  // Pixels 0-3 in the low half, 4-7 in the high.
  static Reg spread(const std::uint8_t* cov) {
    std::int64_t eight = 0;
    std::memcpy(&eight, cov, 8);
    return _mm256_shuffle_epi8(_mm256_set1_epi64x(eight),
                               _mm256_setr_epi8(0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5,
                                                6, 6, 6, 6, 7, 7, 7, 7));
  }
  static Reg add(Reg a, Reg b) { return _mm256_add_epi16(a, b); }
  static Reg sub(Reg a, Reg b) { return _mm256_sub_epi16(a, b); }
  static Reg mul(Reg a, Reg b) { return _mm256_mullo_epi16(a, b); }
  static Reg high_bytes(Reg a) { return _mm256_srli_epi16(a, 8); }
  static Reg low_half(Reg a, Reg b) { return _mm256_unpacklo_epi8(a, b); }
  static Reg high_half(Reg a, Reg b) { return _mm256_unpackhi_epi8(a, b); }
  static Reg pack(Reg a, Reg b) { return _mm256_packus_epi16(a, b); }
  static Reg zero_words(Reg a) { return _mm256_cmpeq_epi32(a, zero()); }
  static Reg and_not(Reg a, Reg b) { return _mm256_andnot_si256(a, b); }
  static Reg either(Reg a, Reg b) { return _mm256_or_si256(a, b); }
};

// Instantiated here, inside the region, the wide body is compiled for the wider registers as these operations are
// (left to the end of the file, it would be compiled for the narrow ones and could not take them in).
template std::uint32_t blend_groups<Wide, false>(std::uint8_t*, const std::uint8_t*, std::uint32_t, std::uint32_t,
                                                 const std::array<std::uint8_t, 4>&, bool);
template std::uint32_t blend_groups<Wide, true>(std::uint8_t*, const std::uint8_t*, std::uint32_t, std::uint32_t,
                                                const std::array<std::uint8_t, 4>&, bool);
#pragma GCC pop_options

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

namespace {

template <bool kLevels>
void blend_byte_rows(CanvasBitmap& bitmap, const CoverageMask& mask, const PixelBox& box,
                     const std::array<std::uint8_t, 4>& colour) {
  const bool opaque = !bitmap.alpha;
  const std::size_t stride = std::size_t{bitmap.width} * 4;
#if defined(ZOG_BLEND_AVX2)
  const bool wide = has_wide_registers();
#endif
  for (std::uint32_t y = box.top; y < box.bottom; ++y) {
    std::uint8_t* row = bitmap.pixels.data() + y * stride;
    const std::uint8_t* cov = mask.row(y);
    std::uint32_t x = box.left;
#if defined(ZOG_BLEND_AVX2)
    if (wide) x = blend_groups<Wide, kLevels>(row, cov, x, box.right, colour, opaque);
#endif
#if defined(__SSE2__)
    x = blend_groups<Narrow, kLevels>(row, cov, x, box.right, colour, opaque);
#endif
    for (; x < box.right; ++x) {
      if constexpr (kLevels) {
        blend_opaque_level_pixel(row + std::size_t{x} * 4, cov[x], colour, opaque);
      } else {
        blend_byte_pixel(row + std::size_t{x} * 4, cov[x], colour, opaque);
      }
    }
  }
}

}  // namespace

void blend_byte_coverage(CanvasBitmap& bitmap, const CoverageMask& mask, const PixelBox& box,
                         const std::array<std::uint8_t, 4>& colour, bool levels) {
  if (levels) {
    blend_byte_rows<true>(bitmap, mask, box, colour);
  } else {
    blend_byte_rows<false>(bitmap, mask, box, colour);
  }
}

}  // namespace zog::draw::canvas2d
