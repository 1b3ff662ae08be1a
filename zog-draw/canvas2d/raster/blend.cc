#include "zog-draw/canvas2d/raster/blend.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "zog-draw/canvas2d/geometry.h"
#include "zog-draw/canvas2d/raster/pixels.h"
#include "zog-draw/geometry/computations.h"

namespace zog::draw::canvas2d {
namespace {

using Rgb = std::array<double, 3>;

double hard_light(double cb, double cs) { return cs <= 0.5 ? 2 * cb * cs : 1 - 2 * (1 - cb) * (1 - cs); }

double separable(CompositeOp op, double cb, double cs) {
  switch (op) {
    case CompositeOp::Multiply:
      return cb * cs;
    case CompositeOp::Screen:
      return cb + cs - cb * cs;
    case CompositeOp::Overlay:
      return hard_light(cs, cb);
    case CompositeOp::Darken:
      return std::min(cb, cs);
    case CompositeOp::Lighten:
      return std::max(cb, cs);
    case CompositeOp::ColorDodge:
      if (cb == 0) return 0;
      if (cs == 1) return 1;
      return std::min(1.0, cb / (1 - cs));
    case CompositeOp::ColorBurn:
      if (cb == 1) return 1;
      if (cs == 0) return 0;
      return 1 - std::min(1.0, (1 - cb) / cs);
    case CompositeOp::HardLight:
      return hard_light(cb, cs);
    case CompositeOp::SoftLight: {
      if (cs <= 0.5) return cb - (1 - 2 * cs) * cb * (1 - cb);
      const double d = cb <= 0.25 ? ((16 * cb - 12) * cb + 4) * cb : std::sqrt(cb);
      return cb + (2 * cs - 1) * (d - cb);
    }
    case CompositeOp::Difference:
      return std::abs(cb - cs);
    case CompositeOp::Exclusion:
      return cb + cs - 2 * cb * cs;
    default:
      return cs;
  }
}

double lum(const Rgb& c) { return 0.3 * c[0] + 0.59 * c[1] + 0.11 * c[2]; }

Rgb clip_color(Rgb c) {
  const double l = lum(c);
  const double n = std::min({c[0], c[1], c[2]}), x = std::max({c[0], c[1], c[2]});
  if (n < 0) {
    for (double& v : c) v = l + (v - l) * l / (l - n);
  }
  if (x > 1) {
    for (double& v : c) v = l + (v - l) * (1 - l) / (x - l);
  }
  return c;
}

Rgb set_lum(Rgb c, double l) {
  const double d = l - lum(c);
  for (double& v : c) v += d;
  return clip_color(c);
}

double sat(const Rgb& c) { return std::max({c[0], c[1], c[2]}) - std::min({c[0], c[1], c[2]}); }

Rgb set_sat(const Rgb& c, double s) {
  std::array<std::size_t, 3> order{0, 1, 2};
  std::stable_sort(order.begin(), order.end(), [&](std::size_t i, std::size_t j) { return channel_less(c, i, j); });
  const std::size_t lo = order[0], mid = order[1], hi = order[2];
  Rgb out{0, 0, 0};
  if (c[hi] > c[lo]) {
    out[mid] = (c[mid] - c[lo]) * s / (c[hi] - c[lo]);
    out[hi] = s;
  }
  return out;
}

Rgb non_separable(CompositeOp op, const Rgb& cb, const Rgb& cs) {
  switch (op) {
    case CompositeOp::Hue:
      return set_lum(set_sat(cs, sat(cb)), lum(cb));
    case CompositeOp::Saturation:
      return set_lum(set_sat(cb, sat(cs)), lum(cb));
    case CompositeOp::Color:
      return set_lum(cs, lum(cb));
    default:  // luminosity
      return set_lum(cb, lum(cs));
  }
}

Pixel porter_duff(const Pixel& src, const Pixel& dst, double fa, double fb) {
  Pixel out{};
  for (std::size_t i = 0; i < 4; ++i) out[i] = std::clamp(src[i] * fa + dst[i] * fb, 0.0, 1.0);
  return out;
}

// The factors of source and destination of a Porter–Duff operation, in levels of 255, from the two alphas in
// levels; none for a blend mode.
std::optional<std::array<int, 2>> porter_duff_factors(CompositeOp op, int as, int ad) {
  switch (op) {
    case CompositeOp::SourceOver:
      return std::array{255, 255 - as};
    case CompositeOp::SourceIn:
      return std::array{ad, 0};
    case CompositeOp::SourceOut:
      return std::array{255 - ad, 0};
    case CompositeOp::SourceAtop:
      return std::array{ad, 255 - as};
    case CompositeOp::DestinationOver:
      return std::array{255 - ad, 255};
    case CompositeOp::DestinationIn:
      return std::array{0, as};
    case CompositeOp::DestinationOut:
      return std::array{0, 255 - as};
    case CompositeOp::DestinationAtop:
      return std::array{255 - ad, as};
    case CompositeOp::Lighter:
      return std::array{255, 255};
    case CompositeOp::Copy:
      return std::array{255, 0};
    case CompositeOp::Xor:
      return std::array{255 - ad, 255 - as};
    default:
      return std::nullopt;
  }
}

// A Porter–Duff operation on 8-bit premultiplied pixels, as the browser's canvas makes it: the sum of the two
// products of levels, divided by 255 as (sum + 255) >> 8. That lands an operation of two shares (atop, xor) where
// its 8-bit arithmetic does, where the exact quotient would be up to two levels off; a whole share (255) keeps a
// channel as it was.
std::optional<std::array<std::uint8_t, 4>> porter_duff_levels(const Pixel& src, const std::uint8_t* dst,
                                                              CompositeOp op) {
  std::array<int, 4> s{};
  for (std::size_t i = 0; i < 4; ++i) s[i] = to_byte(src[i]);
  const std::optional<std::array<int, 2>> f = porter_duff_factors(op, s[3], dst[3]);
  if (!f) return std::nullopt;
  std::array<std::uint8_t, 4> out{};
  for (std::size_t i = 0; i < 4; ++i) {
    out[i] = static_cast<std::uint8_t>(std::min(255, (s[i] * (*f)[0] + dst[i] * (*f)[1] + 255) >> 8));
  }
  return out;
}

}  // namespace

CompositeOp composite_op(std::string_view name) {
  const auto names = composite_names();
  const auto found = std::ranges::find(names, name);
  if (found == names.end()) return CompositeOp::Unknown;
  return static_cast<CompositeOp>(found - names.begin());
}

Pixel composite_pixel(const Pixel& src, const Pixel& dst, CompositeOp op) {
  const double as = src[3], ad = dst[3];
  switch (op) {
    case CompositeOp::SourceOver:
      return porter_duff(src, dst, 1, 1 - as);
    case CompositeOp::SourceIn:
      return porter_duff(src, dst, ad, 0);
    case CompositeOp::SourceOut:
      return porter_duff(src, dst, 1 - ad, 0);
    case CompositeOp::SourceAtop:
      return porter_duff(src, dst, ad, 1 - as);
    case CompositeOp::DestinationOver:
      return porter_duff(src, dst, 1 - ad, 1);
    case CompositeOp::DestinationIn:
      return porter_duff(src, dst, 0, as);
    case CompositeOp::DestinationOut:
      return porter_duff(src, dst, 0, 1 - as);
    case CompositeOp::DestinationAtop:
      return porter_duff(src, dst, 1 - ad, as);
    case CompositeOp::Lighter:
      return porter_duff(src, dst, 1, 1);
    case CompositeOp::Copy:
      return porter_duff(src, dst, 1, 0);
    case CompositeOp::Xor:
      return porter_duff(src, dst, 1 - ad, 1 - as);
    default:
      break;
  }
  const Rgb cs{as > 0 ? src[0] / as : 0, as > 0 ? src[1] / as : 0, as > 0 ? src[2] / as : 0};
  const Rgb cb{ad > 0 ? dst[0] / ad : 0, ad > 0 ? dst[1] / ad : 0, ad > 0 ? dst[2] / ad : 0};
  Rgb blended{};
  if (op == CompositeOp::Hue || op == CompositeOp::Saturation || op == CompositeOp::Color ||
      op == CompositeOp::Luminosity) {
    blended = non_separable(op, cb, cs);
  } else {
    for (std::size_t i = 0; i < 3; ++i) blended[i] = separable(op, cb[i], cs[i]);
  }
  Pixel out{};
  for (std::size_t i = 0; i < 3; ++i) out[i] = as * ad * blended[i] + src[i] * (1 - ad) + dst[i] * (1 - as);
  out[3] = as + ad - as * ad;
  return out;
}

Pixel LayerView::at(std::uint32_t x, std::uint32_t y) const {
  const std::int64_t lx = static_cast<std::int64_t>(x) - origin_x, ly = static_cast<std::int64_t>(y) - origin_y;
  if (lx < 0 || ly < 0 || lx >= width || ly >= height) return {0, 0, 0, 0};
  const double* p = data.data() + (static_cast<std::size_t>(ly) * width + static_cast<std::size_t>(lx)) * 4;
  return {p[0], p[1], p[2], p[3]};
}

void composite_layer(CanvasBitmap& bitmap, const LayerView& layer, const CoverageMask& coverage, CompositeOp op,
                     const PixelBox& box) {
  const std::size_t stride = std::size_t{bitmap.width} * 4;
  for (std::uint32_t y = box.top; y < box.bottom; ++y) {
    const std::uint8_t* cov = coverage.row(y);
    std::uint8_t* row = bitmap.pixels.data() + y * stride;
    for (std::uint32_t x = box.left; x < box.right; ++x) {
      if (cov[x] == 0) continue;
      const double k = kByteUnit[cov[x]];
      std::uint8_t* p = row + std::size_t{x} * 4;
      const Pixel dst{kByteUnit[p[0]], kByteUnit[p[1]], kByteUnit[p[2]], kByteUnit[p[3]]};
      const Pixel src = layer.at(x, y);
      // A whole pixel of a Porter–Duff operation is worked in levels; a part of one is mixed in by its coverage.
      const std::optional<std::array<std::uint8_t, 4>> levels =
          cov[x] == 255 ? porter_duff_levels(src, p, op) : std::nullopt;
      if (levels) {
        std::copy(levels->begin(), levels->end(), p);
      } else {
        const Pixel r = composite_pixel(src, dst, op);
        for (std::size_t i = 0; i < 4; ++i) p[i] = to_byte(dst[i] * (1 - k) + r[i] * k);
      }
      if (!bitmap.alpha) p[3] = 255;
    }
  }
}

}  // namespace zog::draw::canvas2d
