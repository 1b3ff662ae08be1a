#include "zog-draw/canvas2d/raster/pixels.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "zog-draw/canvas2d/raster/byte_blend.h"
#include "zog-draw/canvas2d/raster/hairline.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zog::draw::canvas2d {
namespace {

// Draws whose box is at most this many pixels get a mask of their own size.
constexpr std::uint64_t kSmallMaskArea = 256 * 256;

std::uint32_t saturate(double v, std::uint32_t limit) {
  if (!(v > 0)) return 0;
  return v >= limit ? limit : static_cast<std::uint32_t>(v);
}

Path guarded_fill(Path path, std::uint32_t width, std::uint32_t height) {
  if (needs_guard_band(path.bounds())) return guard_fill_path(path, width, height);
  return path;
}

// Sets `count` pixels from `p` on to the four bytes of `word`, four at a time.
void fill_pixels(std::uint8_t* p, std::uint32_t word, std::size_t count) {
  const std::uint32_t quad[4] = {word, word, word, word};
  for (; count >= 4; count -= 4, p += 16) std::memcpy(p, quad, 16);
  for (; count != 0; --count, p += 4) std::memcpy(p, &word, 4);
}


// What `over` gives at full source alpha, without reading the old bytes.
void set_opaque(std::uint8_t* p, const Colour& c) {
  p[0] = to_byte(c[0]);
  p[1] = to_byte(c[1]);
  p[2] = to_byte(c[2]);
  p[3] = 255;
}

#if defined(__SSE2__)
// `to_byte` of two values at once, as 32-bit lanes in the low half: the same clamps, truncation and exact
// remainder, so each lane is the byte `to_byte` gives.
__attribute__((always_inline)) inline __m128i to_bytes2(__m128d v) {
  const __m128d scaled = _mm_mul_pd(v, _mm_set1_pd(255.0));
  // maxpd answers its second operand for a NaN, as `to_byte` answers 0; from 254.5 on every value becomes 255.
  const __m128d x = _mm_min_pd(_mm_max_pd(scaled, _mm_setzero_pd()), _mm_set1_pd(255.0));
  const __m128i whole = _mm_cvttpd_epi32(x);
  const __m128d half_up = _mm_cmpge_pd(_mm_sub_pd(x, _mm_cvtepi32_pd(whole)), _mm_set1_pd(0.5));
  return _mm_sub_epi32(whole, _mm_shuffle_epi32(_mm_castpd_si128(half_up), _MM_SHUFFLE(2, 0, 2, 0)));
}

// A pixel of a paint that changes along the row (a gradient, a pattern): `over` of each channel, two
// channels a register.
void blend_pixel(std::uint8_t* p, std::uint8_t m, const Colour& c, double alpha, bool opaque) {
  const double s = kByteUnit[m] * c[3] * alpha;
  if (s == 1) return set_opaque(p, c);
  const __m128d keep = _mm_set1_pd(1 - s), share = _mm_set1_pd(s);
  const __m128d low = _mm_add_pd(_mm_mul_pd(_mm_set_pd(kByteUnit[p[1]], kByteUnit[p[0]]), keep),
                                 _mm_mul_pd(_mm_set_pd(c[1], c[0]), share));
  const __m128d high = _mm_add_pd(_mm_mul_pd(_mm_set_pd(kByteUnit[p[3]], kByteUnit[p[2]]), keep),
                                  _mm_mul_pd(_mm_set_pd(1.0, c[2]), share));
  const __m128i lanes = _mm_unpacklo_epi64(to_bytes2(low), to_bytes2(high));
  const __m128i words = _mm_packs_epi32(lanes, lanes);
  std::uint32_t bytes = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(words, words)));
  if (opaque) bytes |= 0xff000000u;
  std::memcpy(p, &bytes, 4);
}
#else
// The byte a channel becomes under source alpha s over `byte`.
std::uint8_t over(std::uint8_t byte, double colour, double s) { return to_byte(kByteUnit[byte] * (1 - s) + colour * s); }

// A pixel of a paint that changes along the row (a gradient, a pattern): `over` of each channel.
void blend_pixel(std::uint8_t* p, std::uint8_t m, const Colour& c, double alpha, bool opaque) {
  const double s = kByteUnit[m] * c[3] * alpha;
  if (s == 1) return set_opaque(p, c);
  p[0] = over(p[0], c[0], s);
  p[1] = over(p[1], c[1], s);
  p[2] = over(p[2], c[2], s);
  p[3] = opaque ? 255 : over(p[3], 1.0, s);
}
#endif

// `blend_pixel` of a premultiplied colour: the image road samples its texels premultiplied, and their colour
// times the source alpha is the premultiplied colour itself, so nothing is divided by alpha to be multiplied back.
void blend_premultiplied_pixel(std::uint8_t* p, std::uint8_t m, const Colour& c, double alpha, bool opaque) {
  const double k = kByteUnit[m] * alpha;
  const double s = c[3] * k;
  if (s == 1) return set_opaque(p, c);
  if (s == 0) return;
  p[0] = to_byte(kByteUnit[p[0]] * (1 - s) + c[0] * k);
  p[1] = to_byte(kByteUnit[p[1]] * (1 - s) + c[1] * k);
  p[2] = to_byte(kByteUnit[p[2]] * (1 - s) + c[2] * k);
  p[3] = opaque ? 255 : to_byte(kByteUnit[p[3]] * (1 - s) + s);
}

// `blend_premultiplied_pixel` at global alpha 1 of a filtered sample in whole numbers (`premultiplied_sum`: each
// channel times 65280 in a 16-bit lane), with the same bytes and no floating point: under coverage m, each
// channel becomes round((old × (D − a × m) + c × m × 255) / D), D = 65280 × 255.
__attribute__((always_inline)) inline void blend_sum_pixel(std::uint8_t* p, std::uint8_t m, std::uint64_t sum,
                                                           bool opaque) {
  const auto lane = [sum](int i) { return static_cast<std::uint32_t>((sum >> (16 * i)) & 0xffff); };
  const std::uint32_t a = lane(3);
  if (m == 255 && a == 65280) {
    // Opaque and fully covered: each channel is its sample, rounded half up.
    std::uint64_t bytes = ((sum + 0x0080008000800080ULL) >> 8) & 0x00ff00ff00ff00ffULL;
    bytes = (bytes | (bytes >> 8)) & 0x0000ffff0000ffffULL;
    const auto word = static_cast<std::uint32_t>(bytes | (bytes >> 16)) | 0xff000000u;
    std::memcpy(p, &word, 4);
    return;
  }
  const std::uint64_t share = std::uint64_t{a} * m;
  if (share == 0) return;
  constexpr std::uint64_t kWhole = 65280ULL * 255;
  const std::uint64_t keep = kWhole - share;
  const auto mix = [&](std::uint8_t old, std::uint64_t c) {
    return static_cast<std::uint8_t>(std::min<std::uint64_t>(255, (old * keep + c * m * 255 + kWhole / 2) / kWhole));
  };
  p[0] = mix(p[0], lane(0));
  p[1] = mix(p[1], lane(1));
  p[2] = mix(p[2], lane(2));
  p[3] = opaque ? 255 : mix(p[3], a);
}

// Pixels [begin, end) of a row of the started sampler's whole-number samples (its columns from `first`), through
// coverage `cov` (indexed by column), each as `blend_sum_pixel` writes it.
#if defined(__SSE2__)
// Two pixels' sums worked out in one register, four pixels a step where they are fully covered (two otherwise), and
// written at once when all are fully covered and opaque (each channel then its sample rounded half up).
void blend_sum_row(std::uint8_t* px, const std::uint8_t* cov, std::uint32_t first, std::uint32_t begin,
                   std::uint32_t end, const PaintSampler& sampler, bool opaque) {
  const std::uint16_t* texels = sampler.blended_texels();
  const PaintSampler::Axis* columns = sampler.column_axes() - first;
  const std::uint16_t* weights = sampler.column_weight_lanes();
  const __m128i sixteen = _mm_set1_epi16(16);
  const __m128i alpha_lanes = _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0);
  const __m128i opaque_alpha = _mm_set_epi16(static_cast<short>(65280), 0, 0, 0, static_cast<short>(65280), 0, 0, 0);
  const __m128i half = _mm_set1_epi16(128);
  const auto lanes_of = [texels](std::uint32_t texel) {
    return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(texels + std::size_t{texel} * 4));
  };
  // The sums of columns at and at + 1.
  const auto pair_sum = [&](std::uint32_t at) {
    const PaintSampler::Axis& a = columns[at];
    const PaintSampler::Axis& b = columns[at + 1];
    const __m128i near = _mm_unpacklo_epi64(lanes_of(a.near), lanes_of(b.near));
    const __m128i far = _mm_unpacklo_epi64(lanes_of(a.far), lanes_of(b.far));
    const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(weights + std::size_t{at - first} * 4));
    // At most 4080 × 16 a lane: the low 16 bits of each product are the product.
    return _mm_add_epi16(_mm_mullo_epi16(near, _mm_sub_epi16(sixteen, w)), _mm_mullo_epi16(far, w));
  };
  // Pixels at and at + 1 from their sums.
  const auto blend_pair = [&](std::uint32_t at, __m128i sum) {
    std::uint16_t pair_cov;
    std::memcpy(&pair_cov, cov + at, 2);
    if (pair_cov == 0xffff &&
        _mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(sum, alpha_lanes), opaque_alpha)) == 0xffff) {
      const __m128i bytes = _mm_srli_epi16(_mm_add_epi16(sum, half), 8);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(px + std::size_t{at} * 4), _mm_packus_epi16(bytes, bytes));
      return;
    }
    alignas(16) std::uint64_t sums[2];
    _mm_store_si128(reinterpret_cast<__m128i*>(sums), sum);
    if (cov[at] != 0) blend_sum_pixel(px + std::size_t{at} * 4, cov[at], sums[0], opaque);
    if (cov[at + 1] != 0) blend_sum_pixel(px + std::size_t{at + 1} * 4, cov[at + 1], sums[1], opaque);
  };
  std::uint32_t x = begin;
  while (x + 1 < end) {
    std::uint32_t quad_cov = 0;
    if (x + 3 < end) std::memcpy(&quad_cov, cov + x, 4);
    if (quad_cov != 0xffffffffu) {
      blend_pair(x, pair_sum(x));
      x += 2;
      continue;
    }
    // Four fully covered pixels: written in one step when all four are opaque (two alphas of 65280 have 65280 as
    // their common bits, and no alpha is above it).
    const __m128i first = pair_sum(x), second = pair_sum(x + 2);
    const __m128i alphas = _mm_and_si128(_mm_and_si128(first, second), alpha_lanes);
    if (_mm_movemask_epi8(_mm_cmpeq_epi16(alphas, opaque_alpha)) == 0xffff) {
      const __m128i bytes = _mm_packus_epi16(_mm_srli_epi16(_mm_add_epi16(first, half), 8),
                                             _mm_srli_epi16(_mm_add_epi16(second, half), 8));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(px + std::size_t{x} * 4), bytes);
    } else {
      blend_pair(x, first);
      blend_pair(x + 2, second);
    }
    x += 4;
  }
  if (x < end && cov[x] != 0) {
    blend_sum_pixel(px + std::size_t{x} * 4, cov[x], sampler.premultiplied_sum(x - first), opaque);
  }
}

// Pixels [begin, end) of a row, every one fully covered, of the started sampler whose columns start at `first`,
// each as `blend_sum_pixel` writes it. A column's two texels come in one load and are weighed in one multiply;
// four opaque pixels are written in one store.
void blend_sum_run(std::uint8_t* px, std::uint32_t first, std::uint32_t begin, std::uint32_t end,
                   const PaintSampler& sampler, bool opaque) {
  const std::uint16_t* texels = sampler.blended_texels();
  const std::uint32_t* offsets = sampler.column_texel_offsets() - first;
  const std::uint16_t* shares = sampler.column_share_lanes() - std::size_t{first} * 8;
  const __m128i alpha_lanes = _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0);
  const __m128i opaque_alpha = _mm_set_epi16(static_cast<short>(65280), 0, 0, 0, static_cast<short>(65280), 0, 0, 0);
  const __m128i half = _mm_set1_epi16(128);
  // A column's two texels times their shares, lower then upper.
  const auto weighed = [&](std::uint32_t x) {
    const __m128i both = _mm_loadu_si128(reinterpret_cast<const __m128i*>(texels + offsets[x]));
    return _mm_mullo_epi16(both, _mm_loadu_si128(reinterpret_cast<const __m128i*>(shares + std::size_t{x} * 8)));
  };
  // The sums of columns x and x + 1 (at most 4080 × 16 a lane, as `premultiplied_sum`).
  const auto pair_sum = [&](std::uint32_t x) {
    const __m128i a = weighed(x), b = weighed(x + 1);
    return _mm_add_epi16(_mm_unpacklo_epi64(a, b), _mm_unpackhi_epi64(a, b));
  };
  std::uint32_t x = begin;
  for (; x + 4 <= end; x += 4) {
    const __m128i low = pair_sum(x), high = pair_sum(x + 2);
    const __m128i alphas = _mm_and_si128(_mm_and_si128(low, high), alpha_lanes);
    if (_mm_movemask_epi8(_mm_cmpeq_epi16(alphas, opaque_alpha)) == 0xffff) {
      const __m128i bytes = _mm_packus_epi16(_mm_srli_epi16(_mm_add_epi16(low, half), 8),
                                             _mm_srli_epi16(_mm_add_epi16(high, half), 8));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(px + std::size_t{x} * 4), bytes);
      continue;
    }
    alignas(16) std::uint64_t sums[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(sums), low);
    _mm_store_si128(reinterpret_cast<__m128i*>(sums + 2), high);
    for (std::uint32_t k = 0; k < 4; ++k) blend_sum_pixel(px + std::size_t{x + k} * 4, 255, sums[k], opaque);
  }
  for (; x < end; ++x) blend_sum_pixel(px + std::size_t{x} * 4, 255, sampler.premultiplied_sum(x - first), opaque);
}
#else
// Whether two neighbouring pixels are fully covered by opaque samples: each is then its sample rounded.
__attribute__((always_inline)) inline bool opaque_pair(const std::uint8_t* cov, const std::uint64_t* sums) {
  constexpr std::uint64_t kOpaque = 65280ULL << 48;
  return (cov[0] & cov[1]) == 255 && (sums[0] & 0xffff000000000000ULL) == kOpaque &&
         (sums[1] & 0xffff000000000000ULL) == kOpaque;
}

// The two pixels of an opaque pair written at once, as `blend_sum_pixel` writes each.
__attribute__((always_inline)) inline void write_opaque_pair(std::uint8_t* p, const std::uint64_t* sums) {
  using Lanes8 = std::uint16_t __attribute__((vector_size(16)));
  using Bytes8 = std::uint8_t __attribute__((vector_size(8)));
  Lanes8 lanes;
  std::memcpy(&lanes, sums, 16);
  const Bytes8 bytes = __builtin_convertvector((lanes + 128) >> 8, Bytes8);
  std::memcpy(p, &bytes, 8);
}

void blend_sum_row(std::uint8_t* px, const std::uint8_t* cov, std::uint32_t first, std::uint32_t begin,
                   std::uint32_t end, const PaintSampler& sampler, bool opaque) {
  if (end <= begin) return;
  thread_local std::vector<std::uint64_t> sums;
  sums.resize(end - begin);
  sampler.premultiplied_sums(begin - first, end - first, sums.data());
  const std::uint64_t* row_sums = sums.data();
  for (std::uint32_t x = begin; x < end;) {
    if (x + 1 < end && opaque_pair(cov + x, row_sums + (x - begin))) {
      write_opaque_pair(px + std::size_t{x} * 4, row_sums + (x - begin));
      x += 2;
      continue;
    }
    if (cov[x] != 0) blend_sum_pixel(px + std::size_t{x} * 4, cov[x], row_sums[x - begin], opaque);
    ++x;
  }
}

// Pixels [begin, end) of a row, every one fully covered, of the started sampler whose columns start at `first`.
void blend_sum_run(std::uint8_t* px, std::uint32_t first, std::uint32_t begin, std::uint32_t end,
                   const PaintSampler& sampler, bool opaque) {
  for (std::uint32_t x = begin; x < end; ++x) {
    blend_sum_pixel(px + std::size_t{x} * 4, 255, sampler.premultiplied_sum(x - first), opaque);
  }
}
#endif

// Where the run of coverage bytes equal to `m` that goes on at `x` ends, `end` at most: eight bytes a step.
std::uint32_t run_end(const std::uint8_t* cov, std::uint32_t x, std::uint32_t end, std::uint8_t m) {
  const std::uint64_t all = 0x0101010101010101ULL * m;
  for (; x + 8 <= end; x += 8) {
    std::uint64_t word;
    std::memcpy(&word, cov + x, 8);
    if (const std::uint64_t differ = word ^ all) {
      const int bits = std::endian::native == std::endian::little ? std::countr_zero(differ) : std::countl_zero(differ);
      return x + static_cast<std::uint32_t>(bits) / 8;
    }
  }
  while (x < end && cov[x] == m) ++x;
  return x;
}

// Source-over of one solid colour through coverage bytes, in levels as the browser's canvas blends a colour: the
// colour premultiplied to levels (alpha a = its share of 255 rounded, each channel round(c × a / 255)), scaled by
// coverage m as (level × (m + 1)) >> 8 below full coverage, and laid over the old bytes d as
// source + (d × (256 − source alpha)) >> 8. A fully covered pixel's new bytes depend on its old bytes alone, one
// table per channel; an opaque colour's are its own bytes. A pixel an opaque colour covers in part is mixed with
// them as `blend_byte_pixel` mixes it, except for text (`in_levels`), which the browser blends in levels whatever
// its colour (measured: every edge pixel of text in #123 on white takes the levels' bytes, where the rounded mix
// misses half of them by a level).
class SolidOver {
 public:
  // `alpha_share` (in 256ths) scales the colour's alpha byte, the part of a level left over dropped.
  SolidOver(const Colour& c, double alpha, bool opaque, bool in_levels = false, std::uint32_t alpha_share = 256)
      : opaque_(opaque), in_levels_(in_levels) {
    const int a = static_cast<int>((to_byte(c[3] * alpha) * alpha_share) >> 8);
    for (std::size_t ch = 0; ch < 3; ++ch) levels_[ch] = static_cast<std::uint32_t>(div255_round(to_byte(c[ch]) * a));
    levels_[3] = static_cast<std::uint32_t>(a);
    direct_ = a == 255;
    for (std::size_t ch = 0; ch < 4; ++ch) bytes_[ch] = static_cast<std::uint8_t>(levels_[ch]);
    std::memcpy(&word_, bytes_.data(), 4);
    if (!direct_) {
      for (std::size_t ch = 0; ch < 4; ++ch) {
        for (std::uint32_t b = 0; b < 256; ++b) {
          table_[ch][b] = static_cast<std::uint8_t>(levels_[ch] + ((b * (256 - levels_[3])) >> 8));
        }
      }
      if (opaque) table_[3].fill(255);
    }
  }

  [[nodiscard]] bool direct() const { return direct_; }
  [[nodiscard]] std::uint32_t word() const { return word_; }

  // Pixels [begin, end) of the row at `px` with coverage bytes `cov` (both indexed by absolute column).
  __attribute__((always_inline)) void row(std::uint8_t* px, const std::uint8_t* cov, std::uint32_t begin,
                                          std::uint32_t end) const {
    for (std::uint32_t x = begin; x < end;) {
      const std::uint8_t m = cov[x];
      std::uint8_t* p = px + std::size_t{x} * 4;
      if (m == 0) {
        x = run_end(cov, x + 1, end, 0);
        continue;
      }
      if (m == 255) {
        if (direct_) {
          // A run of full coverage takes the colour's bytes in one fill.
          const std::uint32_t to = run_end(cov, x + 1, end, 255);
          fill_pixels(p, word_, to - x);
          x = to;
          continue;
        }
        for (std::size_t i = 0; i < 4; ++i) p[i] = table_[i][p[i]];
      } else {
        partial(p, m);
      }
      ++x;
    }
  }

 private:
  __attribute__((always_inline)) void partial(std::uint8_t* p, std::uint8_t m) const {
    if (direct_) {
      return in_levels_ ? blend_opaque_level_pixel(p, m, bytes_, opaque_) : blend_byte_pixel(p, m, bytes_, opaque_);
    }
    const std::uint32_t scale = std::uint32_t{m} + 1;
    const std::uint32_t keep = 256 - ((levels_[3] * scale) >> 8);
    for (std::size_t i = 0; i < 4; ++i) {
      p[i] = static_cast<std::uint8_t>(((levels_[i] * scale) >> 8) + ((p[i] * keep) >> 8));
    }
    if (opaque_) p[3] = 255;
  }

  bool opaque_;
  bool in_levels_;
  bool direct_ = false;
  std::array<std::uint32_t, 4> levels_{};
  std::array<std::uint8_t, 4> bytes_{};  // the levels as bytes
  std::uint32_t word_ = 0;
  std::array<std::array<std::uint8_t, 256>, 4> table_;
};

// Asks for the cache lines of the box's pixels, to be written soon.
void prefetch_box(const CanvasBitmap& bitmap, const PixelBox& box) {
  constexpr std::size_t kLine = 64;
  const std::size_t stride = std::size_t{bitmap.width} * 4;
  const std::uint8_t* base = bitmap.pixels.data();
  for (std::uint32_t y = box.top; y < box.bottom; ++y) {
    const std::uint8_t* row = base + y * stride;
    const std::size_t begin = std::size_t{box.left} * 4 / kLine * kLine, end = std::size_t{box.right} * 4;
    for (std::size_t at = begin; at < end; at += kLine) __builtin_prefetch(row + at, 1, 3);
  }
}

}  // namespace

void blend_solid_coverage(CanvasBitmap& bitmap, const CoverageMask& mask, const PixelBox& box, const Colour& colour,
                          double alpha, bool text) {
  const SolidOver solid(colour, alpha, !bitmap.alpha, text);
  const std::size_t stride = std::size_t{bitmap.width} * 4;
  for (std::uint32_t y = box.top; y < box.bottom; ++y) {
    solid.row(bitmap.pixels.data() + y * stride, mask.row(y), box.left, box.right);
  }
}

std::optional<Bounds> aliased_image_rect(const Bounds& rect) {
  if (!(rect.right - rect.left >= 1) || !(rect.bottom - rect.top >= 1)) return std::nullopt;
  const auto nearest = [](float v) { return std::floor(v + 0.5f); };
  return Bounds{nearest(rect.left), nearest(rect.top), nearest(rect.right), nearest(rect.bottom)};
}

std::optional<Shape> build_shape(const Draw& draw, std::uint32_t width, std::uint32_t height) {
  if (draw.text && draw.glyph_starts.size() > 1) {
    Shape text;
    Draw glyph;
    glyph.stroke = draw.stroke;
    glyph.transform = draw.transform;
    glyph.paint = draw.paint;
    glyph.text = true;
    const std::size_t count = draw.glyph_starts.size();
    for (std::size_t i = 0; i < count; ++i) {
      const std::size_t begin = draw.glyph_starts[i], end = i + 1 < count ? draw.glyph_starts[i + 1] : draw.path.size();
      if (begin >= end || end > draw.path.size()) continue;
      glyph.path.assign(draw.path.begin() + static_cast<std::ptrdiff_t>(begin),
                        draw.path.begin() + static_cast<std::ptrdiff_t>(end));
      std::optional<Shape> one = build_shape(glyph, width, height);
      if (!one) continue;
      if (text.glyphs.empty()) {
        text.bounds = one->bounds;
      } else {
        text.bounds = {std::min(text.bounds.left, one->bounds.left), std::min(text.bounds.top, one->bounds.top),
                       std::max(text.bounds.right, one->bounds.right), std::max(text.bounds.bottom, one->bounds.bottom)};
      }
      text.glyphs.push_back(std::move(*one));
    }
    if (text.glyphs.empty()) return std::nullopt;
    return text;
  }
  std::optional<Path> path = build_canvas_path(draw.path, draw.stroke ? kStrokeArcCuts : kFillArcCuts);
  if (!path) return std::nullopt;
  Shape shape;
  shape.rule = fill_rule(draw.rule);
  shape.image = draw.paint.kind == PaintKind::Image && !draw.stroke;
  // Text's coverage, filled or stroked, goes through the curve of its colour (measured on strokes of upright stems
  // at widths 0.5 to 3 in four colours: the browser's edge bytes are the curve's within a level, where the bare
  // coverage misses dark text's by up to 5 and light text's by up to 16).
  if (draw.text) {
    shape.curve = &text_coverage_curve(draw.paint.kind == PaintKind::Solid ? draw.paint.color : Colour{0, 0, 0, 1});
  }
  if (draw.stroke) {
    std::optional<PreparedStroke> stroke = stroke_canvas_path(
        *path, *draw.stroke, draw.transform,
        Bounds{0, 0, static_cast<float>(width), static_cast<float>(height)});
    if (!stroke) return std::nullopt;
    shape.bounds = stroke->device_bounds();
    if (needs_guard_band(shape.bounds)) {
      *stroke = guard_stroke(*stroke, width, height);
      if (stroke->centre.segments.empty()) return std::nullopt;
      shape.bounds = stroke->device_bounds();
    }
    // Text's strokes keep their outlines; a strokeRect's frame of one pixel keeps its exact corners.
    if (!draw.text) {
      // The centre line is mapped to find a rectangle only for a pen thin enough to be a hairline.
      const std::optional<std::uint32_t> share = hairline_alpha_share(*stroke);
      if (share && !axis_aligned_rect(stroke->centre.mapped(stroke->transform))) shape.hairline_share = *share;
    }
    shape.stroke = std::move(stroke);
  } else {
    const Bounds bounds = path->bounds();
    if (needs_guard_band(bounds)) {
      shape.fill = guard_fill_path(*path, width, height);
      shape.bounds = shape.fill->bounds();
    } else {
      // Only a path reaching past the surface has curves to cut at its edges.
      const auto w = static_cast<float>(width), h = static_cast<float>(height);
      const bool within = bounds.left >= 0 && bounds.top >= 0 && bounds.right <= w && bounds.bottom <= h;
      shape.fill = within ? std::move(*path) : cut_quads_at_surface_edges(*path, w, h);
      shape.bounds = bounds;
    }
  }
  return shape;
}

PixelBox draw_box(const Bounds& b, std::uint32_t width, std::uint32_t height) {
  return {saturate(std::floor(static_cast<double>(b.left)) - 1, width),
          saturate(std::floor(static_cast<double>(b.top)) - 1, height),
          saturate(std::ceil(static_cast<double>(b.right)) + 1, width),
          saturate(std::ceil(static_cast<double>(b.bottom)) + 1, height)};
}

std::optional<Path> build_clip_path(const Clip& clip, std::uint32_t width, std::uint32_t height) {
  std::optional<Path> path = build_canvas_path(clip.path);
  if (!path) return std::nullopt;
  return guarded_fill(std::move(*path), width, height);
}

bool render_coverage(CoverageMask& mask, const Shape& shape, const std::vector<Clip>& clips, const PixelBox& box,
                     const RasterFrame& surface, double origin_x, double origin_y) {
  if (!shape.glyphs.empty()) {
    mask.clear(box);
    // Each glyph is covered alone in a scratch mask of its own box (grown to the largest box met), and added in.
    thread_local std::unique_ptr<CoverageMask> scratch;
    const auto within = [](double v, std::uint32_t low, std::uint32_t high) {
      return static_cast<std::uint32_t>(std::clamp(v, static_cast<double>(low), static_cast<double>(high)));
    };
    for (const Shape& glyph : shape.glyphs) {
      const Bounds& g = glyph.bounds;
      const PixelBox b{within(std::floor(g.left - origin_x) - 1, box.left, box.right),
                       within(std::floor(g.top - origin_y) - 1, box.top, box.bottom),
                       within(std::ceil(g.right - origin_x) + 1, box.left, box.right),
                       within(std::ceil(g.bottom - origin_y) + 1, box.top, box.bottom)};
      if (b.empty()) continue;
      const std::uint32_t w = b.right - b.left, h = b.bottom - b.top;
      if (!scratch || scratch->width() < w || scratch->height() < h) {
        scratch = std::make_unique<CoverageMask>(std::max(w, scratch ? scratch->width() : 0u),
                                                 std::max(h, scratch ? scratch->height() : 0u));
      }
      if (!render_coverage(*scratch, glyph, {}, {0, 0, w, h}, surface, origin_x + b.left, origin_y + b.top)) {
        return false;
      }
      for (std::uint32_t y = 0; y < h; ++y) {
        std::uint8_t* to = mask.row(b.top + y) + b.left;
        const std::uint8_t* from = scratch->row(y);
        for (std::uint32_t x = 0; x < w; ++x) to[x] = static_cast<std::uint8_t>(std::min(255u, unsigned{to[x]} + from[x]));
      }
    }
    return intersect_clips(mask, clips, box, surface, origin_x, origin_y);
  }
  if (shape.stroke && shape.hairline_share != 0) {
    mask.clear(box);
    fill_hairline(mask, *shape.stroke, box, origin_x, origin_y);
  } else if (shape.stroke) {
    mask.clear(box);
    mask.fill_stroke(*shape.stroke, box, origin_x, origin_y, RowGrid::Quarters);
  } else if (const std::optional<Bounds> rect =
                 shape.curve == nullptr ? axis_aligned_rect(*shape.fill) : std::nullopt) {
    mask.clear(box);
    const std::optional<Bounds> aliased = shape.image ? aliased_image_rect(*rect) : std::nullopt;
    fill_rect_coverage(mask, aliased.value_or(*rect), box, origin_x, origin_y);
  } else {
    mask.fill_path(*shape.fill, shape.rule, box, origin_x, origin_y, RowGrid::Quarters);
  }
  if (shape.curve != nullptr) apply_coverage_curve(mask, box, *shape.curve);
  return intersect_clips(mask, clips, box, surface, origin_x, origin_y);
}

bool intersect_clips(CoverageMask& mask, const std::vector<Clip>& clips, const PixelBox& box,
                     const RasterFrame& surface, double origin_x, double origin_y) {
  for (const Clip& clip : clips) {
    const std::optional<Path> path = build_clip_path(clip, surface.width, surface.height);
    if (!path) return false;
    // A rectangle clips exactly, as a rectangle fills exactly; other clip paths sit on quarter rows as fills do.
    const RowGrid grid = axis_aligned_rect(*path) ? RowGrid::Exact : RowGrid::Quarters;
    mask.intersect_path(*path, fill_rule(clip.rule), box, origin_x, origin_y, grid);
  }
  return true;
}

namespace {

// A mask of this size from `masks`, the most recently used first; a new one takes the place of the last.
template <std::size_t N>
CoverageMask& kept_mask(std::array<std::unique_ptr<CoverageMask>, N>& masks, std::uint32_t width,
                        std::uint32_t height) {
  for (std::size_t i = 0; i < N; ++i) {
    if (masks[i] && masks[i]->width() == width && masks[i]->height() == height) {
      if (i != 0) std::swap(masks[0], masks[i]);
      return *masks[0];
    }
  }
  std::rotate(masks.rbegin(), masks.rbegin() + 1, masks.rend());
  masks[0] = std::make_unique<CoverageMask>(width, height);
  return *masks[0];
}

CoverageMask& box_mask(std::uint32_t width, std::uint32_t height) {
  // Small draws come in few sizes (a run of rectangles, of glyphs of one font), each kept.
  thread_local std::array<std::unique_ptr<CoverageMask>, 8> masks;
  return kept_mask(masks, width, height);
}

}  // namespace

CoverageMask& shared_mask(std::uint32_t width, std::uint32_t height) {
  // The canvas and an effect layer alternate, so two sizes are kept.
  thread_local std::array<std::unique_ptr<CoverageMask>, 2> masks;
  return kept_mask(masks, width, height);
}

void raster_canvas_draw(CanvasBitmap& bitmap, const Draw& draw, const CanvasImages& images) {
  raster_canvas_draw_part(bitmap, draw, images, {0, 0, bitmap.width, bitmap.height});
}

void raster_canvas_draw_part(CanvasBitmap& bitmap, const Draw& draw, const CanvasImages& images,
                             const RasterFrame& frame) {
  if (!validate_canvas_draw(draw)) return;
  // An unclipped solid rectangle is blended straight from its exact coverage; when the commands are plainly one
  // (the usual fillRect), its path is not even built. So is an unclipped image whose transform keeps its sides
  // upright: its rows then need no mask either.
  const bool plain = !draw.stroke && !draw.text && draw.clips.empty() && !draw.clear &&
                     (draw.paint.kind == PaintKind::Solid || draw.paint.kind == PaintKind::Image);
  std::optional<Bounds> rect = plain ? rect_of_commands(draw.path) : std::nullopt;
  if (rect && needs_guard_band(*rect)) rect.reset();
  std::optional<Shape> shape;
  if (!rect) {
    shape = build_shape(draw, frame.width, frame.height);
    if (!shape) return;
    if (plain) rect = axis_aligned_rect(*shape->fill);
  }
  if (rect && draw.paint.kind == PaintKind::Image) {
    if (const std::optional<Bounds> aliased = aliased_image_rect(*rect)) rect = aliased;
  }
  // The box on the whole surface, then cut to the part this bitmap holds, in its own pixels.
  const PixelBox whole = draw_box(shape ? shape->bounds : *rect, frame.width, frame.height);
  const std::uint32_t left = std::max(whole.left, frame.origin_x), top = std::max(whole.top, frame.origin_y);
  const std::uint32_t right = std::min(whole.right, frame.origin_x + bitmap.width);
  const std::uint32_t bottom = std::min(whole.bottom, frame.origin_y + bitmap.height);
  if (right <= left || bottom <= top) return;
  const PixelBox box{left - frame.origin_x, top - frame.origin_y, right - frame.origin_x, bottom - frame.origin_y};
  // Any other draw's coverage goes into a mask: a small draw's into one of its own box, which stays in the cache,
  // a large one's into the canvas-sized mask. (mx, my) is the bitmap pixel at the mask's origin.
  const std::uint32_t box_width = box.right - box.left, box_height = box.bottom - box.top;
  const bool small = std::uint64_t{box_width} * box_height <= kSmallMaskArea;
  CoverageMask* mask = nullptr;
  const std::uint32_t mx = small ? box.left : 0, my = small ? box.top : 0;
  if (!rect) {
    // A small shape's pixels are asked for while its coverage is worked out, so that its blend does not wait on
    // memory row by row.
    if (small) prefetch_box(bitmap, box);
    mask = small ? &box_mask(box_width, box_height) : &shared_mask(bitmap.width, bitmap.height);
    const PixelBox mask_box{box.left - mx, box.top - my, box.right - mx, box.bottom - my};
    if (!render_coverage(*mask, *shape, draw.clips, mask_box, frame, static_cast<double>(frame.origin_x) + mx,
                         static_cast<double>(frame.origin_y) + my)) {
      return;
    }
  }
  const double ox = frame.origin_x, oy = frame.origin_y;
  // A hairline thinner than a pixel paints with its alpha scaled by its width.
  const std::uint32_t share = shape && shape->hairline_share != 0 ? shape->hairline_share : 256;
  const double alpha = draw.alpha * share / 256.0;

  const bool opaque = !bitmap.alpha;
  const std::size_t stride = std::size_t{bitmap.width} * 4;
  if (draw.clear) {
    for (std::uint32_t y = box.top; y < box.bottom; ++y) {
      const std::uint8_t* cov = mask->row(y - my);
      std::uint8_t* px = bitmap.pixels.data() + y * stride;
      for (std::uint32_t x = box.left; x < box.right; ++x) {
        const auto m = static_cast<std::uint8_t>((cov[x - mx] * share) >> 8);
        if (m == 0) continue;
        std::uint8_t* p = px + std::size_t{x} * 4;
        if (m == 255) {
          p[0] = p[1] = p[2] = 0;
          p[3] = opaque ? 255 : 0;
          continue;
        }
        const double keep = 1 - m / 255.0;
        for (int i = 0; i < 4; ++i) p[i] = to_byte((p[i] / 255.0) * keep);
        if (opaque) p[3] = 255;
      }
    }
    return;
  }

  const Paint& paint = draw.paint;
  const bool constant_rows = row_constant(paint);
  const bool solid = paint.kind == PaintKind::Solid;
  auto blend = [&](std::uint8_t* p, std::uint8_t m, const Colour& c) { blend_pixel(p, m, c, alpha, opaque); };

  if (solid) {
    const SolidOver over_solid(paint.color, draw.alpha, opaque, draw.text, share);
    const bool direct = over_solid.direct();
    const std::uint32_t word = over_solid.word();
    if (!rect) {
      for (std::uint32_t y = box.top; y < box.bottom; ++y) {
        over_solid.row(bitmap.pixels.data() + y * stride, mask->row(y - my) - mx, box.left, box.right);
      }
      return;
    }
    RectCoverage coverage(*rect, box.left, box.right, ox, oy);
    for (std::uint32_t y = box.top; y < box.bottom; ++y) {
      const double factor = coverage.row_factor(y);
      if (factor == 0) continue;
      const std::uint8_t* cov = coverage.row(factor) - box.left;
      std::uint8_t* px = bitmap.pixels.data() + y * stride;
      if (factor != 1 || !direct) {
        over_solid.row(px, cov, coverage.cover_begin(), coverage.cover_end());
        continue;
      }
      over_solid.row(px, cov, coverage.cover_begin(), coverage.full_begin());
      fill_pixels(px + std::size_t{coverage.full_begin()} * 4, word, coverage.full_end() - coverage.full_begin());
      over_solid.row(px, cov, coverage.full_end(), coverage.cover_end());
    }
    return;
  }

  PaintSampler sampler(paint, images);
  const bool by_columns = !constant_rows && sampler.start_columns((box.left + ox) + 0.5, box.right - box.left);
  // At full global alpha an image's filtered samples blend in whole numbers alone.
  const bool whole_numbers = by_columns && sampler.columns_valid() && alpha == 1;
  std::optional<RectCoverage> rect_coverage;
  if (rect) rect_coverage.emplace(*rect, box.left, box.right, ox, oy);
  // Only a rectangle's full-height rows blend whole runs of columns.
  if (whole_numbers && rect_coverage) sampler.start_column_loads();
  for (std::uint32_t y = box.top; y < box.bottom; ++y) {
    double factor = 1;
    const std::uint8_t* cov = nullptr;
    if (rect_coverage) {
      factor = rect_coverage->row_factor(y);
      if (factor == 0) continue;
      cov = rect_coverage->row(factor) - box.left;
    } else {
      cov = mask->row(y - my) - mx;
    }
    std::uint8_t* px = bitmap.pixels.data() + y * stride;
    if (by_columns) {
      sampler.start_row((y + oy) + 0.5);
      if (!sampler.row_valid()) continue;
      if (whole_numbers && rect_coverage && factor == 1) {
        // A row of the rectangle's full height: fully covered between its sides, so only the pixels at the sides
        // read their coverage.
        const std::uint32_t full_begin = rect_coverage->full_begin(), full_end = rect_coverage->full_end();
        const std::uint32_t cover_begin = rect_coverage->cover_begin(), cover_end = rect_coverage->cover_end();
        // A rectangle on whole pixels has no partly covered sides.
        if (cover_begin < full_begin) blend_sum_row(px, cov, box.left, cover_begin, full_begin, sampler, opaque);
        blend_sum_run(px, box.left, full_begin, full_end, sampler, opaque);
        if (full_end < cover_end) blend_sum_row(px, cov, box.left, full_end, cover_end, sampler, opaque);
        continue;
      }
      if (whole_numbers) {
        blend_sum_row(px, cov, box.left, box.left, box.right, sampler, opaque);
        continue;
      }
      for (std::uint32_t x = box.left; x < box.right; ++x) {
        if (cov[x] != 0) {
          blend_premultiplied_pixel(px + std::size_t{x} * 4, cov[x], sampler.premultiplied_column(x - box.left),
                                    alpha, opaque);
        }
      }
      continue;
    }
    Colour row_colour{};
    bool row_direct = false;
    std::uint32_t word = 0;
    if (constant_rows) {
      row_colour = sampler.at((box.left + ox) + 0.5, (y + oy) + 0.5);
      row_direct = row_colour[3] * alpha == 1;
      const std::uint8_t bytes[4] = {to_byte(row_colour[0]), to_byte(row_colour[1]), to_byte(row_colour[2]),
                                     opaque ? std::uint8_t{255} : to_byte(row_colour[3])};
      std::memcpy(&word, bytes, 4);
    }
    for (std::uint32_t x = box.left; x < box.right; ++x) {
      const std::uint8_t m = cov[x];
      if (m == 0) continue;
      std::uint8_t* p = px + std::size_t{x} * 4;
      if (m == 255 && row_direct) {
        std::memcpy(p, &word, 4);
      } else {
        blend(p, m, constant_rows ? row_colour : sampler.at((x + ox) + 0.5, (y + oy) + 0.5));
      }
    }
  }
}

}  // namespace zog::draw::canvas2d
