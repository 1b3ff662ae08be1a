#include "zog-draw/canvas2d/raster/blend.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "zog-draw/canvas2d/geometry.h"
#include "zog-draw/canvas2d/raster/byte_blend.h"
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

// A sum of products of levels divided by 255 as (sum + 255) >> 8: up to a level above the quotient.
int div255_up(int v) { return (v + 255) >> 8; }

std::uint8_t level(int v) { return static_cast<std::uint8_t>(std::clamp(v, 0, 255)); }

// The source as the browser's canvas holds it to blend: premultiplied levels, and the premultiplied floats its
// floating-point modes read. A layer of one known colour is that colour's levels premultiplied by the alpha's
// level, each channel round(c × a / 255), and in floats c / 255 × a / 255; any other layer is its own floats and
// their bytes.
struct Source {
  std::array<int, 4> levels;
  Pixel exact;
};

// The sources of a layer of one colour at each level of alpha, worked out once for the layer.
using ColourSources = std::array<Source, 256>;

ColourSources colour_sources(const std::array<std::uint8_t, 3>& colour) {
  ColourSources sources{};
  for (std::size_t a = 0; a < sources.size(); ++a) {
    Source& s = sources[a];
    for (std::size_t i = 0; i < 3; ++i) {
      s.levels[i] = div255_round(colour[i] * static_cast<int>(a));
      s.exact[i] = kByteUnit[colour[i]] * kByteUnit[a];
    }
    s.levels[3] = static_cast<int>(a);
    s.exact[3] = kByteUnit[a];
  }
  return sources;
}

Source source_levels(const Pixel& src, const ColourSources* colour) {
  if (colour != nullptr) return (*colour)[to_byte(src[3])];
  Source s{};
  for (std::size_t i = 0; i < 4; ++i) s.levels[i] = to_byte(src[i]);
  s.exact = src;
  return s;
}

// The operations the browser's canvas works in levels of premultiplied 8-bit pixels; none for those it works in
// floating point (the dodge, burn and soft-light modes and the four non-separable ones). A single product is
// divided by 255 and rounded; a sum of products (atop, xor, multiply, the light modes) as (sum + 255) >> 8;
// source-over keeps the old 8-bit blend d × (256 − a) >> 8. Each formula is fitted to the browser's bytes for random
// pairs of translucent pixels.
std::optional<std::array<std::uint8_t, 4>> composite_levels(const std::array<int, 4>& s, const std::uint8_t* dst,
                                                            CompositeOp op) {
  const int sa = s[3], da = dst[3];
  // Source-over's alpha, which the separable modes (but multiply and screen) share.
  const int over_alpha = sa + div255_up(da * (255 - sa));
  // Each channel by `f` (source level, destination byte, whether it is the alpha channel), the operation chosen once
  // for the pixel.
  const auto each = [&](auto f) {
    std::array<std::uint8_t, 4> out{};
    for (std::size_t i = 0; i < 4; ++i) out[i] = level(f(s[i], int{dst[i]}, i == 3));
    return std::optional<std::array<std::uint8_t, 4>>(out);
  };
  switch (op) {
    case CompositeOp::SourceOver:
      return each([&](int c, int d, bool) { return c + ((d * (256 - sa)) >> 8); });
    case CompositeOp::SourceIn:
      return each([&](int c, int, bool) { return div255_round(c * da); });
    case CompositeOp::SourceOut:
      return each([&](int c, int, bool) { return div255_round(c * (255 - da)); });
    case CompositeOp::SourceAtop:
      return each([&](int c, int d, bool) { return div255_up(c * da + d * (255 - sa)); });
    case CompositeOp::DestinationOver:
      return each([&](int c, int d, bool) { return d + div255_round(c * (255 - da)); });
    case CompositeOp::DestinationIn:
      return each([&](int, int d, bool) { return div255_round(d * sa); });
    case CompositeOp::DestinationOut:
      return each([&](int, int d, bool) { return div255_round(d * (255 - sa)); });
    case CompositeOp::DestinationAtop:
      return each([&](int c, int d, bool) { return div255_up(c * (255 - da) + d * sa); });
    case CompositeOp::Lighter:
      return each([](int c, int d, bool) { return c + d; });
    case CompositeOp::Copy:
      return each([](int c, int, bool) { return c; });
    case CompositeOp::Xor:
      return each([&](int c, int d, bool) { return div255_up(c * (255 - da) + d * (255 - sa)); });
    case CompositeOp::Multiply:
      return each([&](int c, int d, bool alpha) {
        return div255_up(c * (255 - da) + d * (255 - sa) + (alpha ? sa * da : c * d));
      });
    case CompositeOp::Screen:
      return each([](int c, int d, bool) { return div255_round(255 * (c + d) - c * d); });
    case CompositeOp::Overlay:
    case CompositeOp::HardLight: {
      const bool hard = op == CompositeOp::HardLight;
      return each([&](int c, int d, bool alpha) {
        if (alpha) return over_alpha;
        const bool low = hard ? 2 * c <= sa : 2 * d <= da;
        return div255_up(c * (255 - da) + d * (255 - sa) + (low ? 2 * c * d : sa * da - 2 * (sa - c) * (da - d)));
      });
    }
    case CompositeOp::Darken:
      return each([&](int c, int d, bool alpha) {
        return alpha ? over_alpha : c + d - div255_up(std::max(c * da, d * sa));
      });
    case CompositeOp::Lighten:
      return each([&](int c, int d, bool alpha) {
        return alpha ? over_alpha : c + d - div255_up(std::min(c * da, d * sa));
      });
    case CompositeOp::Difference:
      return each([&](int c, int d, bool alpha) {
        return alpha ? over_alpha : c + d - 2 * div255_up(std::min(c * da, d * sa));
      });
    case CompositeOp::Exclusion:
      return each([&](int c, int d, bool alpha) { return alpha ? over_alpha : c + d - 2 * div255_up(c * d); });
    default:
      return std::nullopt;
  }
}

// A whole pixel of any operation as the browser's canvas makes it: in levels where it works in levels, else the
// floating-point formula over the source and the destination's bytes, rounded.
std::array<std::uint8_t, 4> composite_whole_pixel(const Pixel& src, const ColourSources* colour,
                                                  const std::uint8_t* dst, CompositeOp op) {
  const Source source = source_levels(src, colour);
  if (const std::optional<std::array<std::uint8_t, 4>> levels = composite_levels(source.levels, dst, op)) {
    return *levels;
  }
  const Pixel r =
      composite_pixel(source.exact, {kByteUnit[dst[0]], kByteUnit[dst[1]], kByteUnit[dst[2]], kByteUnit[dst[3]]}, op);
  return {to_byte(r[0]), to_byte(r[1]), to_byte(r[2]), to_byte(r[3])};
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
  std::optional<ColourSources> colour_table;
  if (layer.colour) colour_table = colour_sources(*layer.colour);
  const ColourSources* colour = colour_table ? &*colour_table : nullptr;
  for (std::uint32_t y = box.top; y < box.bottom; ++y) {
    const std::uint8_t* cov = coverage.row(y);
    std::uint8_t* row = bitmap.pixels.data() + y * stride;
    for (std::uint32_t x = box.left; x < box.right; ++x) {
      if (cov[x] == 0) continue;
      const double k = kByteUnit[cov[x]];
      std::uint8_t* p = row + std::size_t{x} * 4;
      const Pixel dst{kByteUnit[p[0]], kByteUnit[p[1]], kByteUnit[p[2]], kByteUnit[p[3]]};
      const Pixel src = layer.at(x, y);
      // A whole pixel is worked as the browser works it; a part of one is mixed in by its coverage.
      if (cov[x] == 255) {
        const std::array<std::uint8_t, 4> whole = composite_whole_pixel(src, colour, p, op);
        std::copy(whole.begin(), whole.end(), p);
      } else {
        const Pixel r = composite_pixel(src, dst, op);
        for (std::size_t i = 0; i < 4; ++i) p[i] = to_byte(dst[i] * (1 - k) + r[i] * k);
      }
      if (!bitmap.alpha) p[3] = 255;
    }
  }
}

}  // namespace zog::draw::canvas2d
