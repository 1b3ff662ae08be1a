#include "zog-draw/canvas2d/raster/paint.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <optional>

#include "zog-draw/geometry/computations.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zog::draw::canvas2d {
namespace {

constexpr Colour kTransparent{0, 0, 0, 0};

// The paint-space point of device point (x, y), or none when the paint's matrix is singular.
std::optional<std::pair<double, double>> map_back(const Matrix& m, double x, double y) {
  const double det = m[0] * m[3] - m[1] * m[2];
  if (det == 0 || !std::isfinite(det)) return std::nullopt;
  return std::pair{(m[3] * (x - m[4]) - m[2] * (y - m[5])) / det, (m[0] * (y - m[5]) - m[1] * (x - m[4])) / det};
}

std::optional<double> radial_parameter(const std::vector<double>& args, double u, double v) {
  const double pu = u - args[0], pv = v - args[1], cx = args[3] - args[0], cy = args[4] - args[1];
  const double r0 = args[2], dr = args[5] - args[2];
  const double a = cx * cx + cy * cy - dr * dr;
  const double b = -2 * (pu * cx + pv * cy + r0 * dr);
  const double c = pu * pu + pv * pv - r0 * r0;
  std::optional<double> best;
  auto consider = [&](double t) {
    if (two_circle_root_valid(t, dr, r0) && (!best || t > *best)) best = t;
  };
  if (std::abs(a) < 1e-12) {
    if (b != 0) consider(-c / b);
    return best;
  }
  const double disc = b * b - 4 * a * c;
  if (disc < 0) return best;
  const double root = std::sqrt(disc);
  consider((-b - root) / (2 * a));
  consider((-b + root) / (2 * a));
  return best;
}

Colour unpremultiply(Colour c) {
  if (c[3] > 0) {
    for (int i = 0; i < 3; ++i) c[static_cast<std::size_t>(i)] /= c[3];
  }
  return c;
}

// A texel as premultiplied floats.
Colour texel(const CanvasImage& image, std::int64_t x, std::int64_t y) {
  const std::uint8_t* p = image.pixels->data() + (static_cast<std::uint64_t>(y) * image.width + static_cast<std::uint64_t>(x)) * 4;
  return {kByteUnit[p[0]], kByteUnit[p[1]], kByteUnit[p[2]], kByteUnit[p[3]]};
}

// Where a filtered sample falls along one axis: the texel at or below coordinate c (texel centres at whole
// numbers) and the upper texel's share, c's fraction cut down to sixteenths as the reference browser's filter cuts
// it: a picture scaled up far shows its blend in steps of 1/16, and a sample near a texel's centre shows that
// texel alone. c is within the 64-bit range, or not a number, which reads the first texel alone.
constexpr std::uint32_t kFilterSteps = 16;
struct FilterTap {
  std::int64_t lower = 0;
  std::uint32_t weight = 0;  // in sixteenths
};
FilterTap filter_tap(double c) {
  if (!(c == c)) return {};
  auto whole = static_cast<std::int64_t>(c);
  if (static_cast<double>(whole) > c) --whole;
  return {whole, static_cast<std::uint32_t>((c - static_cast<double>(whole)) * kFilterSteps)};
}

// Bilinear filtering of four texels chosen by `fetch` around (x, y).
template <class Fetch>
Colour bilinear(double x, double y, Fetch fetch) {
  const FilterTap across = filter_tap(x), down = filter_tap(y);
  const double tx = across.weight / double{kFilterSteps}, ty = down.weight / double{kFilterSteps};
  const std::int64_t x0 = across.lower, y0 = down.lower;
  const Colour c00 = fetch(x0, y0), c10 = fetch(x0 + 1, y0), c01 = fetch(x0, y0 + 1), c11 = fetch(x0 + 1, y0 + 1);
  Colour out{};
  for (std::size_t i = 0; i < 4; ++i) {
    out[i] = (c00[i] * (1 - tx) + c10[i] * tx) * (1 - ty) + (c01[i] * (1 - tx) + c11[i] * tx) * ty;
  }
  return out;
}

// The texel without smoothing whose span (k, k + 1] holds the sample point `s`: a pixel centre mapped exactly onto
// the boundary of two texels takes the one before it, as the browser's does (a 2.5 times enlargement whose centre
// lands on source 5.0 shows texel 4; an image drawn half a pixel across shows each texel once, not its neighbour).
double texel_before(double s) { return std::ceil(s) - 1; }

// A texel coordinate (a whole number, or not a number) as a texel of an axis of `size`: past an edge, the edge
// texel.
std::uint32_t clamp_texel(double v, std::uint32_t size) {
  if (!(v >= 0)) return 0;
  return v >= size - 1 ? size - 1 : static_cast<std::uint32_t>(v);
}

Colour sample_image(const Paint& paint, const CanvasImage& image, double u, double v) {
  const double su = (u - paint.dest[0]) * paint.source[2] / paint.dest[2] + paint.source[0];
  const double sv = (v - paint.dest[1]) * paint.source[3] / paint.dest[3] + paint.source[1];
  auto clamped = [&](std::int64_t x, std::int64_t y) {
    return texel(image, clamp_texel(static_cast<double>(x), image.width),
                 clamp_texel(static_cast<double>(y), image.height));
  };
  // Past the edges every texel read is an edge texel, so far-away coordinates are brought near first.
  auto near = [](double c, std::uint32_t size) { return std::clamp(c, -2.0, static_cast<double>(size) + 1); };
  if (paint.smooth) return unpremultiply(bilinear(near(su - 0.5, image.width), near(sv - 0.5, image.height), clamped));
  const double fx = texel_before(su), fy = texel_before(sv);
  if (!std::isfinite(fx) || !std::isfinite(fy)) return kTransparent;
  return unpremultiply(texel(image, clamp_texel(fx, image.width), clamp_texel(fy, image.height)));
}

Colour sample_pattern(const CanvasImage& image, bool wrap_x, bool wrap_y, double u, double v) {
  if (!std::isfinite(u) || !std::isfinite(v) || std::abs(u) > 9e15 || std::abs(v) > 9e15) return kTransparent;
  const auto w = static_cast<std::int64_t>(image.width), h = static_cast<std::int64_t>(image.height);
  auto wrapped = [&](std::int64_t x, std::int64_t y) {
    if (wrap_x) x = ((x % w) + w) % w;
    if (wrap_y) y = ((y % h) + h) % h;
    if (x < 0 || x >= w || y < 0 || y >= h) return kTransparent;
    return texel(image, x, y);
  };
  return unpremultiply(bilinear(u - 0.5, v - 0.5, wrapped));
}

}  // namespace

Colour gradient_colour(const std::vector<GradientStop>& stops, double t) {
  if (stops.empty()) return kTransparent;
  if (t < stops.front().first) return stops.front().second;
  for (std::size_t k = 0; k + 1 < stops.size(); ++k) {
    if (t < stops[k + 1].first) {
      const double span = stops[k + 1].first - stops[k].first;
      const double f = (t - stops[k].first) / span;
      Colour out{};
      for (std::size_t i = 0; i < 4; ++i) {
        out[i] = stops[k].second[i] + (stops[k + 1].second[i] - stops[k].second[i]) * f;
      }
      return out;
    }
  }
  return stops.back().second;
}

bool row_constant(const Paint& paint) {
  return paint.kind == PaintKind::Solid ||
         (paint.kind == PaintKind::Linear && paint.args.size() == 4 && paint.args[0] == paint.args[2] &&
          paint.matrix[1] == 0);
}

Colour sample_canvas_paint(const Paint& paint, double x, double y, const CanvasImages& images) {
  return PaintSampler(paint, images).at(x, y);
}

PaintSampler::PaintSampler(const Paint& paint, const CanvasImages& images) : paint_(paint) {
  if (paint.kind != PaintKind::Image && paint.kind != PaintKind::Pattern) return;
  const auto found = images.find(paint.image);
  if (found != images.end() && found->second.usable()) image_ = &found->second;
  wrap_x_ = paint.repeat == "repeat" || paint.repeat == "repeat-x";
  wrap_y_ = paint.repeat == "repeat" || paint.repeat == "repeat-y";
}

Colour PaintSampler::at(double x, double y) const {
  const Paint& paint = paint_;
  if (paint.kind == PaintKind::Solid) return paint.color;
  const auto uv = map_back(paint.matrix, x, y);
  if (!uv) return kTransparent;
  const auto [u, v] = *uv;
  switch (paint.kind) {
    case PaintKind::Solid:
      return paint.color;
    case PaintKind::Linear: {
      const double dx = paint.args[2] - paint.args[0], dy = paint.args[3] - paint.args[1];
      const double l = dx * dx + dy * dy;
      if (l == 0) return kTransparent;
      return gradient_colour(paint.stops, ((u - paint.args[0]) * dx + (v - paint.args[1]) * dy) / l);
    }
    case PaintKind::Radial: {
      const std::optional<double> t = radial_parameter(paint.args, u, v);
      if (!t) return kTransparent;
      return gradient_colour(paint.stops, *t);
    }
    case PaintKind::Conic: {
      constexpr double kTau = 2 * std::numbers::pi;
      double t = std::fmod(std::atan2(v - paint.args[2], u - paint.args[1]) - paint.args[0], kTau);
      if (t < 0) t += kTau;
      return gradient_colour(paint.stops, t / kTau);
    }
    case PaintKind::Image:
    case PaintKind::Pattern: {
      if (image_ == nullptr) return kTransparent;
      return paint.kind == PaintKind::Image ? sample_image(paint, *image_, u, v)
                                            : sample_pattern(*image_, wrap_x_, wrap_y_, u, v);
    }
  }
  return kTransparent;
}

namespace {

using Bytes8 = std::uint8_t __attribute__((vector_size(8)));
using Lanes8 = std::uint16_t __attribute__((vector_size(16)));

// `count` bytes of `upper` times `keep` plus those of `lower` times `take`, as 16-bit values into `out`; eight at
// a time.
void blend_rows(const std::uint8_t* upper, const std::uint8_t* lower, std::uint16_t keep, std::uint16_t take,
                std::uint16_t* out, std::size_t count) {
  std::size_t i = 0;
#if defined(__SSE2__)
  // Sixteen at a time where the compiler has SSE2 (it makes slow code of the eight-byte vectors below).
  const __m128i keep_lanes = _mm_set1_epi16(static_cast<short>(keep));
  const __m128i take_lanes = _mm_set1_epi16(static_cast<short>(take));
  const __m128i zero = _mm_setzero_si128();
  for (; i + 16 <= count; i += 16) {
    const __m128i u = _mm_loadu_si128(reinterpret_cast<const __m128i*>(upper + i));
    const __m128i l = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lower + i));
    const __m128i low = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(u, zero), keep_lanes),
                                      _mm_mullo_epi16(_mm_unpacklo_epi8(l, zero), take_lanes));
    const __m128i high = _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(u, zero), keep_lanes),
                                       _mm_mullo_epi16(_mm_unpackhi_epi8(l, zero), take_lanes));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), low);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 8), high);
  }
#endif
  for (; i + 8 <= count; i += 8) {
    Bytes8 u, l;
    std::memcpy(&u, upper + i, 8);
    std::memcpy(&l, lower + i, 8);
    const Lanes8 sum = __builtin_convertvector(u, Lanes8) * keep + __builtin_convertvector(l, Lanes8) * take;
    std::memcpy(out + i, &sum, 16);
  }
  for (; i < count; ++i) out[i] = static_cast<std::uint16_t>(upper[i] * keep + lower[i] * take);
}

}  // namespace

bool PaintSampler::start_columns(double first_x, std::uint32_t count) {
  if (paint_.kind != PaintKind::Image || image_ == nullptr) return false;
  const Matrix& m = paint_.matrix;
  const double det = m[0] * m[3] - m[1] * m[2];
  if (m[1] != 0 || m[2] != 0 || det == 0 || !std::isfinite(det)) return false;
  columns_.resize(count);
  column_weights_.resize(std::size_t{count} * 4);
  columns_valid_ = true;
  blended_first_ = image_->width;
  blended_last_ = 0;
  for (std::uint32_t i = 0; i < count; ++i) {
    // As `map_back` and `sample_image` work it out, with the skew terms that are zero left out.
    const double u = m[3] * (first_x + i - m[4]) / det;
    const Axis a = axis((u - paint_.dest[0]) * paint_.source[2] / paint_.dest[2] + paint_.source[0], image_->width);
    columns_[i] = a;
    std::fill_n(column_weights_.begin() + std::size_t{i} * 4, 4, static_cast<std::uint16_t>(a.weight));
    columns_valid_ = columns_valid_ && a.valid;
    if (!a.valid) continue;
    blended_first_ = std::min(blended_first_, a.near);
    blended_last_ = std::max(blended_last_, a.far);
  }
  if (blended_first_ > blended_last_) blended_first_ = blended_last_ = 0;
  // A column on no texel reads one in range; its sample is transparent all the same.
  for (Axis& a : columns_) {
    if (!a.valid) a.near = a.far = blended_first_;
  }
  const std::size_t span = (std::size_t{blended_last_} - blended_first_ + 1) * 4;
  blended_row_.resize(span + 4);
  std::fill_n(blended_row_.begin() + static_cast<std::ptrdiff_t>(span), 4, std::uint16_t{0});
  blended_for_.reset();
  return true;
}

void PaintSampler::start_column_loads() {
  // A column's texels are one, or neighbours: the two clamp to one only at an edge.
  const std::size_t count = columns_.size();
  column_offsets_.resize(count);
  column_shares_.resize(count * 8);
  for (std::size_t i = 0; i < count; ++i) {
    const Axis& a = columns_[i];
    const auto weight = static_cast<std::uint16_t>(a.far == a.near ? 0 : a.weight);
    column_offsets_[i] = a.near * 4;
    const auto shares = column_shares_.begin() + static_cast<std::ptrdiff_t>(i * 8);
    std::fill_n(shares, 4, static_cast<std::uint16_t>(16 - weight));
    std::fill_n(shares + 4, 4, weight);
  }
}

void PaintSampler::start_row(double y) {
  const Matrix& m = paint_.matrix;
  const double v = m[0] * (y - m[5]) / (m[0] * m[3]);
  row_ = axis((v - paint_.dest[1]) * paint_.source[3] / paint_.dest[3] + paint_.source[1], image_->height);
  if (!row_.valid) return;
  if (blended_for_ && blended_for_->near == row_.near && blended_for_->far == row_.far &&
      blended_for_->weight == row_.weight) {
    return;
  }
  blended_for_ = row_;
  const std::size_t stride = std::size_t{image_->width} * 4;
  const std::uint8_t* upper = image_->pixels->data() + row_.near * stride + std::size_t{blended_first_} * 4;
  const std::uint8_t* lower = image_->pixels->data() + row_.far * stride + std::size_t{blended_first_} * 4;
  // At most 255 × 16 a channel: the columns' blend of two such in the 16-bit lanes of a word then stays below
  // 2^16, so no lane carries into the next.
  blend_rows(upper, lower, static_cast<std::uint16_t>(16 - row_.weight), static_cast<std::uint16_t>(row_.weight),
             blended_row_.data(), blended_row_.size() - 4);
}

PaintSampler::Axis PaintSampler::axis(double s, std::uint32_t size) const {
  Axis a;
  if (paint_.smooth) {
    // The texels and share `bilinear` reads for `sample_image`.
    const FilterTap tap = filter_tap(std::clamp(s - 0.5, -2.0, static_cast<double>(size) + 1));
    a.weight = tap.weight;
    a.near = clamp_texel(static_cast<double>(tap.lower), size);
    a.far = clamp_texel(static_cast<double>(tap.lower + 1), size);
    return a;
  }
  const double f = texel_before(s);
  a.valid = std::isfinite(f);
  if (a.valid) a.near = a.far = clamp_texel(f, size);
  return a;
}

void PaintSampler::premultiplied_sums(std::uint32_t begin, std::uint32_t end, std::uint64_t* out) const {
  // Read through locals: nothing written below can then be taken to change them.
  const Axis* columns = columns_.data();
  const std::uint16_t* blended = blended_row_.data() - std::size_t{blended_first_} * 4;
  for (std::uint32_t i = begin; i < end; ++i, ++out) {
    std::uint64_t near = 0, far = 0;
    std::memcpy(&near, blended + std::size_t{columns[i].near} * 4, 8);
    std::memcpy(&far, blended + std::size_t{columns[i].far} * 4, 8);
    *out = near * (16 - columns[i].weight) + far * columns[i].weight;
  }
}

Colour PaintSampler::column(std::uint32_t index) const { return unpremultiply(premultiplied_column(index)); }

Colour PaintSampler::premultiplied_column(std::uint32_t index) const {
  if (!columns_[index].valid || !row_.valid) return kTransparent;
  const std::uint64_t sum = premultiplied_sum(index);
  constexpr double kScale = 255.0 * 256.0;
  return {static_cast<double>(sum & 0xffff) / kScale, static_cast<double>((sum >> 16) & 0xffff) / kScale,
          static_cast<double>((sum >> 32) & 0xffff) / kScale, static_cast<double>(sum >> 48) / kScale};
}

}  // namespace zog::draw::canvas2d
