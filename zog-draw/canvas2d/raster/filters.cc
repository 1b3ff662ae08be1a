/*
 * Blurs, recolours and shadows layers of premultiplied RGBA doubles, four per pixel, row after
 * row. Blurs run along rows and then columns, with a sampled Gaussian for small sigmas and three
 * sliding boxes for larger ones. Filters and their drop shadows stay in doubles, while the canvas
 * shadow rounds its alpha to bytes before the blur and computes large enough rectangles directly
 * from their edges. Both kinds of shadow blur first, move second and take their colour last.
 * Nothing is kept between calls; filters rewrite the layer in place, so a chain of them depends on
 * its order.
 */
#include "zog-draw/canvas2d/raster/filters.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "zog-draw/canvas2d/raster/blend.h"
#include "zog-draw/geometry/computations.h"

namespace zog::draw::canvas2d {
namespace {

// One pass along an axis: `count` lines of `length` pixels; pixel i of line j at (j·line_step + i·step)·4.
struct Axis {
  std::size_t length;
  std::size_t count;
  std::size_t step;
  std::size_t line_step;
};

// The steps count pixels, not doubles. In a layer 5 wide and 3 high, vertical gives {3, 5, 5, 1},
// so pixel 2 of column 4 starts at (4 + 2·5)·4 = 56.
Axis horizontal(const FloatLayer& l) { return {l.width, l.height, 1, l.width}; }
Axis vertical(const FloatLayer& l) { return {l.height, l.width, l.width, 1}; }

// Takes 2·radius + 1 weights. The result goes to a new buffer, because pixels blurred in place
// would feed into the sums of their neighbours. All four channels can be averaged alike since
// colour is premultiplied.
std::vector<double> kernel_pass(const std::vector<double>& in, const Axis& axis, std::span<const double> weights,
                                int radius) {
  std::vector<double> out(in.size(), 0.0);
  for (std::size_t j = 0; j < axis.count; ++j) {
    const std::size_t base = j * axis.line_step;
    for (std::size_t i = 0; i < axis.length; ++i) {
      double acc[4] = {0, 0, 0, 0};
      const auto lo = static_cast<std::ptrdiff_t>(i) - radius, hi = static_cast<std::ptrdiff_t>(i) + radius;
      for (std::ptrdiff_t k = std::max<std::ptrdiff_t>(lo, 0);
           k <= std::min<std::ptrdiff_t>(hi, static_cast<std::ptrdiff_t>(axis.length) - 1); ++k) {
        // Weights are indexed from the unclipped lo, which keeps the centre aligned at the edges:
        // with radius 2 at pixel 0, lo is -2 and the first sample takes weights[2]. Clipped
        // weights are not made up for, so the edge fades as if transparent pixels lay beyond it.
        const double w = weights[static_cast<std::size_t>(k - lo)];
        const double* p = in.data() + (base + static_cast<std::size_t>(k) * axis.step) * 4;
        for (int c = 0; c < 4; ++c) acc[c] += w * p[c];
      }
      double* o = out.data() + (base + i * axis.step) * 4;
      for (int c = 0; c < 4; ++c) o[c] = acc[c];
    }
  }
  return out;
}

// A box of `left` + 1 + `right` pixels; samples outside the layer count as zero.
std::vector<double> box_pass(const std::vector<double>& in, const Axis& axis, std::size_t left, std::size_t right) {
  std::vector<double> out(in.size(), 0.0);
  // The divisor stays the full box width even where the window hangs over an end, which is what
  // makes the missing samples count as zero.
  const double divisor = static_cast<double>(left + right + 1);
  const auto n = static_cast<std::ptrdiff_t>(axis.length);
  for (std::size_t j = 0; j < axis.count; ++j) {
    const std::size_t base = j * axis.line_step;
    auto at = [&](std::ptrdiff_t i) { return in.data() + (base + static_cast<std::size_t>(i) * axis.step) * 4; };
    double sum[4] = {0, 0, 0, 0};
    // The window of pixel 0 is [-left, right].
    for (std::ptrdiff_t k = 0; k <= static_cast<std::ptrdiff_t>(right) && k < n; ++k) {
      for (int c = 0; c < 4; ++c) sum[c] += at(k)[c];
    }
    for (std::ptrdiff_t i = 0; i < n; ++i) {
      double* o = out.data() + (base + static_cast<std::size_t>(i) * axis.step) * 4;
      // The running sum adds and later subtracts the same doubles, so rounding can leave it
      // slightly below zero where the layer is empty; the floor keeps negative alpha out of later
      // steps.
      for (int c = 0; c < 4; ++c) o[c] = std::max(0.0, sum[c] / divisor);
      // The window slides by one pixel, so the cost does not grow with the box width. With left
      // and right both 1, after pixel 1 is written sample 3 enters and sample 0 leaves, giving [1,
      // 3] for pixel 2.
      const std::ptrdiff_t enter = i + static_cast<std::ptrdiff_t>(right) + 1;
      const std::ptrdiff_t leave = i - static_cast<std::ptrdiff_t>(left);
      if (enter < n) {
        for (int c = 0; c < 4; ++c) sum[c] += at(enter)[c];
      }
      if (leave >= 0) {
        for (int c = 0; c < 4; ++c) sum[c] -= at(leave)[c];
      }
    }
  }
  return out;
}

double clamp01(double v) { return std::clamp(v, 0.0, 1.0); }

// Filter formulas apply to straight colour, so each pixel is divided by its alpha, passed to fn
// and multiplied back. Alpha itself never changes here.
template <class Fn>
void colour_filter(FloatLayer& layer, Fn fn) {
  for (std::size_t i = 0; i < layer.data.size(); i += 4) {
    double* p = layer.data.data() + i;
    const double a = p[3];
    // A fully transparent pixel has no straight colour, and dividing by its alpha would give NaN
    // or infinity.
    if (a == 0) continue;
    std::array<double, 3> c{p[0] / a, p[1] / a, p[2] / a};
    c = fn(c);
    // Clamping before the multiplication keeps every channel at or below alpha: 0.8 brightened by
    // 2 becomes 1.6, is cut to 1 and is stored as 0.5 when alpha is 0.5.
    for (int k = 0; k < 3; ++k) p[k] = clamp01(c[static_cast<std::size_t>(k)]) * a;
  }
}

// The weights add up to 1, so a grey is its own luminance and passes through grayscale and
// saturate unchanged, apart from rounding.
double luminance(const std::array<double, 3>& c) { return 0.2126 * c[0] + 0.7152 * c[1] + 0.0722 * c[2]; }

// The three boxes, as (pixels to the left, pixels to the right), whose passes spread as a Gaussian of σ does.
using Boxes = std::array<std::pair<std::size_t, std::size_t>, 3>;
Boxes three_boxes(double sigma) {
  const double d_real = std::floor(std::min(sigma, 256.0) * 3 * std::sqrt(2 * std::numbers::pi) / 4 + 0.5);
  // A tiny sigma rounds to a width of 0; raising it to 1 gives boxes of a single pixel, which
  // change nothing.
  const auto d = std::max<std::size_t>(1, static_cast<std::size_t>(d_real));
  const std::size_t c = d / 2;
  if (d % 2 == 1) return {{{c, c}, {c, c}, {c, c}}};
  // An even width has no centre pixel, so the first two boxes lean opposite ways and the third is
  // one wider, which keeps the blur centred. Sigma 2 gives d = 4 and c = 2: boxes (2, 1), (1, 2)
  // and (2, 2), of widths 4, 4 and 5.
  return {{{c, c - 1}, {c - 1, c}, {c, c}}};
}

// The three box passes along one line of bytes, `length` of them `step` apart, summed exactly and divided once,
// a half rounding down. Samples past the line's ends count as zero.
void box_line(std::uint8_t* line, std::size_t length, std::size_t step, const Boxes& boxes,
              std::vector<std::uint64_t>& a, std::vector<std::uint64_t>& b) {
  // Both buffers belong to the caller, to be reused from line to line. Old contents do no harm,
  // since each element is written before it is read.
  a.resize(length);
  b.resize(length);
  for (std::size_t i = 0; i < length; ++i) a[i] = line[i * step];
  std::uint64_t divisor = 1;
  const auto n = static_cast<std::ptrdiff_t>(length);
  for (const auto& [left, right] : boxes) {
    // Division waits until all three passes are summed, so no rounding builds up between them.
    // Widths reach 481 at the sigma cap, and 255·481³ is about 2.8e10, past 32 bits but well
    // within 64.
    divisor *= left + right + 1;
    std::uint64_t sum = 0;
    for (std::ptrdiff_t k = 0; k <= static_cast<std::ptrdiff_t>(right) && k < n; ++k) sum += a[static_cast<std::size_t>(k)];
    for (std::ptrdiff_t i = 0; i < n; ++i) {
      b[static_cast<std::size_t>(i)] = sum;
      const std::ptrdiff_t enter = i + static_cast<std::ptrdiff_t>(right) + 1;
      const std::ptrdiff_t leave = i - static_cast<std::ptrdiff_t>(left);
      if (enter < n) sum += a[static_cast<std::size_t>(enter)];
      if (leave >= 0) sum -= a[static_cast<std::size_t>(leave)];
    }
    // After the swap the newest sums are in a, ready for the next box and for the final loop.
    std::swap(a, b);
  }
  for (std::size_t i = 0; i < length; ++i) {
    // With a divisor of 80, a sum of 120 is exactly 1.5 and gives (240 + 79) / 160 = 1, while 121
    // gives 321 / 160 = 2.
    line[i * step] = static_cast<std::uint8_t>(std::min<std::uint64_t>(255, (2 * a[i] + divisor - 1) / (2 * divisor)));
  }
}

// A Gaussian along one line of bytes, rounded to the nearest.
void gaussian_line(std::uint8_t* line, std::size_t length, std::size_t step, std::span<const double> weights,
                   int radius, std::vector<double>& scratch) {
  // Sums are held here until the whole line is done, because later pixels still need the original
  // bytes of earlier ones.
  scratch.assign(length, 0.0);
  const auto n = static_cast<std::ptrdiff_t>(length);
  for (std::ptrdiff_t i = 0; i < n; ++i) {
    double acc = 0;
    for (std::ptrdiff_t k = std::max<std::ptrdiff_t>(i - radius, 0); k <= std::min(i + radius, n - 1); ++k) {
      acc += weights[static_cast<std::size_t>(k - i + radius)] * line[static_cast<std::size_t>(k) * step];
    }
    scratch[static_cast<std::size_t>(i)] = acc;
  }
  for (std::size_t i = 0; i < length; ++i) {
    line[i * step] = static_cast<std::uint8_t>(std::clamp(std::floor(scratch[i] + 0.5), 0.0, 255.0));
  }
}

// The share of a kernel of three boxes, each `width` wide, that lies at most `t` past its centre.
double three_box_share(double t, double width) {
  // Rescales the kernel's support, 1.5 widths on either side of the centre, to u from 0 to 3. The
  // cubic pieces meet at u = 1 (1/6) and u = 2 (5/6), and the centre, u = 1.5, gives one half.
  const double u = t / width + 1.5;
  // Written as a negated test so that NaN also ends here.
  if (!(u > 0)) return 0;
  if (u >= 3) return 1;
  if (u < 1) return u * u * u / 6;
  if (u < 2) return (-2 * u * u * u + 9 * u * u - 9 * u + 3) / 6;
  const double v = 3 - u;
  return 1 - v * v * v / 6;
}

// Multiplies two levels as fractions of 255, rounded to nearest; 255 leaves the other operand as
// it is. Both must be at most 255 for the result to fit a byte.
std::uint32_t product_byte(std::uint32_t a, std::uint32_t b) { return (a * b + 127) / 255; }

// The ramps across [low, high) along one axis, a byte per pixel.
std::vector<std::uint32_t> rect_ramp(double low, double high, std::uint32_t length, double width) {
  std::vector<std::uint32_t> out(length);
  for (std::uint32_t i = 0; i < length; ++i) {
    const double c = i + 0.5;
    // Rounding up gives any share above zero at least level 1. With low 10 and width 4, pixel 9
    // (centre 9.5) gets 103.8, so 104, and pixel 10 gets 151.2, so 152.
    const auto up = static_cast<std::uint32_t>(std::ceil(255 * three_box_share(c - low, width)));
    const auto down = static_cast<std::uint32_t>(std::ceil(255 * three_box_share(high - c, width)));
    out[i] = product_byte(up, down);
  }
  return out;
}

// The alpha plane moved by (dx, dy), its fractions shared between neighbours.
std::vector<double> moved_plane(const std::vector<double>& alpha, std::uint32_t width, std::uint32_t height,
                                double dx, double dy) {
  std::vector<double> out(alpha.size(), 0.0);
  const auto w = static_cast<std::int64_t>(width), h = static_cast<std::int64_t>(height);
  auto sample = [&](std::int64_t x, std::int64_t y) {
    if (x < 0 || y < 0 || x >= w || y >= h) return 0.0;
    return alpha[static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x)];
  };
  // The offset is the same for every pixel, so the fractional weights are too.
  const double fdx = std::floor(-dx), fdy = std::floor(-dy);
  // Each output pixel looks back to where it came from. For dx = 2.25, fdx is -3 and tx is 0.75,
  // so pixel x takes a quarter of x - 3 and three quarters of x - 2.
  const double tx = -dx - fdx, ty = -dy - fdy;
  // Converting a double outside the integer's range is undefined, so the offset is limited first;
  // adding x or y to it then cannot overflow.
  const auto ox = static_cast<std::int64_t>(std::clamp(fdx, -4e9, 4e9));
  const auto oy = static_cast<std::int64_t>(std::clamp(fdy, -4e9, 4e9));
  for (std::int64_t y = 0; y < h; ++y) {
    for (std::int64_t x = 0; x < w; ++x) {
      const std::int64_t sx = x + ox, sy = y + oy;
      out[static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x)] =
          (sample(sx, sy) * (1 - tx) + sample(sx + 1, sy) * tx) * (1 - ty) +
          (sample(sx, sy + 1) * (1 - tx) + sample(sx + 1, sy + 1) * tx) * ty;
    }
  }
  return out;
}

// A Gaussian's weights from -radius to radius, summing to 1.
std::vector<double> gaussian_weights(int radius, double sigma) {
  std::vector<double> weights;
  for (int i = -radius; i <= radius; ++i) append_gaussian_weight(weights, i, sigma);
  double sum = 0;
  for (double w : weights) sum += w;
  // Dividing by the sum makes up for the cut-off tails, so a flat area away from the edges keeps
  // its level.
  for (double& w : weights) w /= sum;
  return weights;
}

}  // namespace

void gaussian_blur(FloatLayer& layer, double sigma, double exact_up_to) {
  // Zero, negative and NaN sigmas leave the layer untouched.
  if (!(sigma > 0) || layer.data.empty()) return;
  if (sigma <= exact_up_to) {
    // Three sigmas on each side: sigma 1.5 gives radius 5 and 11 weights.
    const int radius = static_cast<int>(std::ceil(3 * sigma));
    const std::vector<double> weights = gaussian_weights(radius, sigma);
    layer.data = kernel_pass(layer.data, horizontal(layer), weights, radius);
    layer.data = kernel_pass(layer.data, vertical(layer), weights, radius);
    return;
  }
  const Boxes boxes = three_boxes(sigma);
  for (const Axis axis : {horizontal(layer), vertical(layer)}) {
    for (const auto& [left, right] : boxes) layer.data = box_pass(layer.data, axis, left, right);
  }
}

// Here sigma is the deviation itself, whereas make_canvas_shadow takes a blur of twice the
// deviation. Only alpha is copied, so the colour channels are blurred as zeros and then ignored.
FloatLayer make_shadow(const FloatLayer& layer, double sigma, double dx, double dy, const Colour& colour) {
  FloatLayer alpha{std::vector<double>(layer.data.size(), 0.0), layer.width, layer.height};
  for (std::size_t i = 3; i < layer.data.size(); i += 4) alpha.data[i] = layer.data[i];
  gaussian_blur(alpha, sigma, kExactShadowSigma);
  std::vector<double> plane(layer.data.size() / 4);
  for (std::size_t i = 0; i < plane.size(); ++i) plane[i] = alpha.data[i * 4 + 3];
  // The move follows the blur, so whatever the blur spreads past the layer's edge is already lost
  // and cannot be moved back in; the layer needs enough margin around its content.
  plane = moved_plane(plane, layer.width, layer.height, dx, dy);
  FloatLayer out{std::vector<double>(layer.data.size(), 0.0), layer.width, layer.height};
  for (std::size_t i = 0; i < plane.size(); ++i) {
    // The given colour is straight, so its channels are multiplied by the final alpha to give
    // premultiplied pixels.
    const double a = plane[i] * colour[3];
    double* o = out.data.data() + i * 4;
    o[0] = colour[0] * a;
    o[1] = colour[1] * a;
    o[2] = colour[2] * a;
    o[3] = a;
  }
  return out;
}

// Works in place on width·height bytes. Rows are rounded back to bytes before the columns read
// them, so exchanging the two loops could change levels.
void shadow_blur_bytes(std::vector<std::uint8_t>& alpha, std::uint32_t width, std::uint32_t height, double blur) {
  const double sigma = blur / 2;
  if (!(sigma > 0) || alpha.empty()) return;
  // A blur of 3 means sigma 1.5 and a Gaussian of radius 5; a blur of 4 means sigma 2 and boxes of
  // 4, 4 and 5.
  if (sigma < 2) {
    const int radius = static_cast<int>(std::ceil(3 * sigma));
    const std::vector<double> weights = gaussian_weights(radius, sigma);
    std::vector<double> scratch;
    for (std::uint32_t y = 0; y < height; ++y) {
      gaussian_line(alpha.data() + std::size_t{y} * width, width, 1, weights, radius, scratch);
    }
    for (std::uint32_t x = 0; x < width; ++x) gaussian_line(alpha.data() + x, height, width, weights, radius, scratch);
    return;
  }
  const Boxes boxes = three_boxes(sigma);
  std::vector<std::uint64_t> a, b;
  for (std::uint32_t y = 0; y < height; ++y) box_line(alpha.data() + std::size_t{y} * width, width, 1, boxes, a, b);
  for (std::uint32_t x = 0; x < width; ++x) box_line(alpha.data() + x, height, width, boxes, a, b);
}

bool blurs_as_rect(const ShadowRect& rect, double blur) {
  // Below a blur of 2 the browser's rectangles no longer fit the spline.
  if (!(blur >= 2) || !(blur <= 512)) return false;
  // Each edge's ramp reaches 1.5 blurs to both sides, so a side longer than this keeps the two
  // ramps from overlapping. For a blur of 10 the limit is 32: a side of 32 is refused, one of 33
  // accepted.
  const double across = 2 * std::floor(1.5 * blur) + 2;
  const double w = std::floor(rect.right + 0.5) - std::floor(rect.left + 0.5);
  const double h = std::floor(rect.bottom + 0.5) - std::floor(rect.top + 0.5);
  return w > across && h > across;
}

// The blur separates by axis, so one ramp across and one down, multiplied, give every pixel. The
// edges are rounded as in blurs_as_rect and may lie outside the layer. The box width is the blur
// itself, not its sigma.
std::vector<std::uint8_t> rect_shadow_bytes(const ShadowRect& rect, std::uint32_t width, std::uint32_t height,
                                            double blur) {
  const std::vector<std::uint32_t> across =
      rect_ramp(std::floor(rect.left + 0.5), std::floor(rect.right + 0.5), width, blur);
  const std::vector<std::uint32_t> down =
      rect_ramp(std::floor(rect.top + 0.5), std::floor(rect.bottom + 0.5), height, blur);
  std::vector<std::uint8_t> out(std::size_t{width} * height);
  for (std::uint32_t y = 0; y < height; ++y) {
    std::uint8_t* row = out.data() + std::size_t{y} * width;
    for (std::uint32_t x = 0; x < width; ++x) row[x] = static_cast<std::uint8_t>(product_byte(across[x], down[y]));
  }
  return out;
}

// The rectangle must be in the layer's own pixels. If it is absent or fails blurs_as_rect, the
// shadow comes from the layer's alpha, whose colour channels are never read.
FloatLayer make_canvas_shadow(const FloatLayer& layer, double blur, double dx, double dy, const Colour& colour,
                              const std::optional<ShadowRect>& rect) {
  std::vector<std::uint8_t> bytes;
  if (rect && blurs_as_rect(*rect, blur)) {
    bytes = rect_shadow_bytes(*rect, layer.width, layer.height, blur);
  } else {
    bytes.resize(layer.data.size() / 4);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      bytes[i] = static_cast<std::uint8_t>(std::clamp(std::floor(layer.data[i * 4 + 3] * 255 + 0.5), 0.0, 255.0));
    }
    shadow_blur_bytes(bytes, layer.width, layer.height, blur);
  }
  std::vector<double> plane(bytes.size());
  for (std::size_t i = 0; i < bytes.size(); ++i) plane[i] = bytes[i];
  plane = moved_plane(plane, layer.width, layer.height, dx, dy);
  // The colour is premultiplied in bytes (0.7 opaque is 179) and scaled by the blurred alpha m as
  // byte · (m + 1) / 256, as the browser's shadow pixels measure.
  const double opacity = std::floor(std::clamp(colour[3], 0.0, 1.0) * 255 + 0.5);
  // A half-opaque pure red has opacity 128 and tint {128, 0, 0, 128}. No colour level exceeds
  // tint[3], so the scaling below keeps the result premultiplied.
  std::array<std::uint32_t, 4> tint{};
  for (std::size_t k = 0; k < 3; ++k) {
    tint[k] = static_cast<std::uint32_t>(std::floor(std::clamp(colour[k], 0.0, 1.0) * opacity + 0.5));
  }
  tint[3] = static_cast<std::uint32_t>(opacity);
  FloatLayer out{std::vector<double>(layer.data.size(), 0.0), layer.width, layer.height};
  for (std::size_t i = 0; i < plane.size(); ++i) {
    const auto m = static_cast<std::uint32_t>(std::clamp(std::floor(plane[i] + 0.5), 0.0, 255.0));
    // Skipping only saves work: a level of at most 255 times 1, shifted right by 8, is 0 anyway.
    if (m == 0) continue;
    double* o = out.data.data() + i * 4;
    // At m = 255 the factor is 256/256, so the tint comes through whole; at m = 127 a level of 128
    // becomes 64.
    for (std::size_t k = 0; k < 4; ++k) o[k] = static_cast<double>((tint[k] * (m + 1)) >> 8) / 255;
  }
  return out;
}

// Matches the kind by name and leaves the layer as it is when none fits. The capped w serves the
// filters that blend towards a full effect; the others use v, which may exceed 1.
void apply_filter(FloatLayer& layer, const Filter& filter) {
  const double v = filter.value, w = std::min(v, 1.0);
  const std::string& kind = filter.kind;
  if (kind == "blur") {
    gaussian_blur(layer, v);
  } else if (kind == "drop-shadow") {
    // The shadow is finished in its own layer before the loop starts to overwrite the pixels it
    // was made from.
    const FloatLayer shadow = make_shadow(layer, v, filter.offset[0], filter.offset[1], filter.color);
    for (std::size_t i = 0; i < layer.data.size(); i += 4) {
      double* p = layer.data.data() + i;
      const double* s = shadow.data.data() + i;
      const Pixel r = composite_pixel({p[0], p[1], p[2], p[3]}, {s[0], s[1], s[2], s[3]}, CompositeOp::SourceOver);
      std::copy(r.begin(), r.end(), p);
    }
  } else if (kind == "opacity") {
    // Colour is premultiplied, so fading must scale all four channels, not alpha alone.
    for (double& c : layer.data) c *= w;
  } else if (kind == "brightness") {
    colour_filter(layer, [&](std::array<double, 3> c) {
      for (double& x : c) x *= v;
      return c;
    });
  } else if (kind == "contrast") {
    colour_filter(layer, [&](std::array<double, 3> c) {
      // Values spread from the middle: at v = 2, 0.75 becomes 1 and 0.25 becomes 0, while v = 0
      // turns everything to 0.5.
      for (double& x : c) x = (x - 0.5) * v + 0.5;
      return c;
    });
  } else if (kind == "invert") {
    colour_filter(layer, [&](std::array<double, 3> c) {
      // Blends the value with its inverse: 0.25 becomes 0.75 at w = 1 and 0.5 at w = 0.5.
      for (double& x : c) x = (1 - x) * w + x * (1 - w);
      return c;
    });
  } else if (kind == "grayscale") {
    colour_filter(layer, [&](std::array<double, 3> c) {
      const double l = luminance(c);
      for (double& x : c) x = (x - l) * (1 - w) + l;
      return c;
    });
  } else if (kind == "saturate") {
    colour_filter(layer, [&](std::array<double, 3> c) {
      const double l = luminance(c);
      for (double& x : c) x = (x - l) * v + l;
      return c;
    });
  } else if (kind == "sepia") {
    colour_filter(layer, [&](std::array<double, 3> c) {
      // All three sums are taken before c is overwritten, since each needs the original channels.
      // White gives 1.351, 1.203 and 0.937, and colour_filter cuts the first two to 1.
      const std::array<double, 3> s{0.393 * c[0] + 0.769 * c[1] + 0.189 * c[2],
                                    0.349 * c[0] + 0.686 * c[1] + 0.168 * c[2],
                                    0.272 * c[0] + 0.534 * c[1] + 0.131 * c[2]};
      for (std::size_t k = 0; k < 3; ++k) c[k] = s[k] * w + c[k] * (1 - w);
      return c;
    });
  } else if (kind == "hue-rotate") {
    // The angle is in radians. At 0 the matrix is the identity, and its rows add up to 1 at any
    // angle, so greys keep their value.
    const double cs = std::cos(v), sn = std::sin(v);
    const double m[3][3] = {
        {0.213 + 0.787 * cs - 0.213 * sn, 0.715 - 0.715 * cs - 0.715 * sn, 0.072 - 0.072 * cs + 0.928 * sn},
        {0.213 - 0.213 * cs + 0.143 * sn, 0.715 + 0.285 * cs + 0.140 * sn, 0.072 - 0.072 * cs - 0.283 * sn},
        {0.213 - 0.213 * cs - 0.787 * sn, 0.715 - 0.715 * cs + 0.715 * sn, 0.072 + 0.928 * cs + 0.072 * sn}};
    colour_filter(layer, [&](std::array<double, 3> c) {
      std::array<double, 3> out{};
      for (std::size_t r = 0; r < 3; ++r) out[r] = m[r][0] * c[0] + m[r][1] * c[1] + m[r][2] * c[2];
      return out;
    });
  }
}

}  // namespace zog::draw::canvas2d
