/*
 * Colours a text run's coverage image with a brush. fill_text_coverage visits the readable pixels,
 * takes the coverage of each from coverage_at, maps the pixel centre back into the brush's own
 * space and asks brush_color for the colour there. The two are multiplied into premultiplied
 * bytes. Nothing is kept between calls, so the result depends on the arguments alone.
 */
#include "zog-draw/text/text_fill.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "morva-base/overloaded.h"
#include "zog-draw/geometry/computations.h"
#include "zog-draw/geometry/gradients.h"

namespace zog::draw {
namespace {

constexpr float kEpsilon = 1.1920929e-7f;

float coverage_at(const CoverageImage& image, std::size_t pixel) {
  const std::uint8_t* p = image.pixels.data();
  switch (image.form) {
    case CoverageImage::Form::Alpha:
      return p[pixel * 4 + 3] / 255.0f;
    case CoverageImage::Form::Rgb:
      return std::max({p[pixel * 4], p[pixel * 4 + 1], p[pixel * 4 + 2]}) / 255.0f;
    case CoverageImage::Form::Rgb16: {
      const auto channel = [&](std::size_t k) {
        const std::size_t at = pixel * 8 + k * 2;
        return static_cast<unsigned>(p[at] | (p[at + 1] << 8));
      };
      return std::max({channel(0), channel(1), channel(2)}) / 65535.0f;
    }
  }
  return 0;
}

std::size_t bytes_per_pixel(CoverageImage::Form form) { return form == CoverageImage::Form::Rgb16 ? 8 : 4; }

PaintColor brush_color(const Brush& brush, float x, float y) {
  return std::visit(
      morva::base::Overloaded{
          [](const SolidBrush& solid) { return solid.color; },
          [&](const LinearGradientBrush& linear) {
            const float dx = linear.end.x - linear.start.x;
            const float dy = linear.end.y - linear.start.y;
            const float length2 = dx * dx + dy * dy;
            // Projects the point onto the line from start to end, giving 0 at the start and 1 at
            // the end: with start (0, 0) and end (10, 0), x = 2.5 gives 25 / 100 = 0.25.
            // Coinciding ends give 0 instead of a division by zero.
            const float t =
                length2 <= kEpsilon ? 0.0f : ((x - linear.start.x) * dx + (y - linear.start.y) * dy) / length2;
            return sample_gradient(linear.stops, t);
          },
          [&](const RadialGradientBrush& radial) {
            // A negative radius counts as its absolute value, and the lower bound keeps a zero
            // radius from dividing by zero.
            const float t = std::hypot(x - radial.center.x, y - radial.center.y) /
                            std::max(std::abs(radial.radius), 1e-6f);
            return sample_gradient(radial.stops, t);
          },
          [&](const ConicGradientBrush& conic) {
            constexpr float kTurn = 2.0f * std::numbers::pi_v<float>;
            // The swapped atan2 arguments put angle 0 straight up (y grows downwards) and turn
            // clockwise: a point directly right of the centre gives pi / 2, a quarter turn.
            float angle = std::fmod(std::atan2(x - conic.center.x, conic.center.y - y) - conic.start_angle, kTurn);
            // fmod keeps the sign of its dividend, so a negative angle is brought into 0..kTurn
            // here.
            if (angle < 0) angle += kTurn;
            return sample_gradient(conic.stops, angle / kTurn);
          },
      },
      brush);
}

// The clamp must come before the cast, because converting an out-of-range float to an integer is
// undefined.
std::uint8_t channel_byte(float v) { return static_cast<std::uint8_t>(std::clamp(std::round(v), 0.0f, 255.0f)); }

}  // namespace

FilledText fill_text_coverage(const TextPaint& paint, const CoverageImage& coverage, float origin_x, float origin_y,
                              float scale) {
  FilledText out;
  out.width = coverage.width;
  out.height = coverage.height;
  out.tag = coverage.tag;
  if (!paint.brush) {
    out.pixels = coverage.pixels;
    out.tint = paint.color;
    out.unchanged = true;
    return out;
  }
  out.tint = {1, 1, 1, 1};
  const std::size_t pixels = std::size_t{coverage.width} * coverage.height;
  out.pixels.assign(pixels * 4, 0);
  // A short pixel buffer is read only as far as it goes.
  const std::size_t readable = std::min(pixels, coverage.pixels.size() / bytes_per_pixel(coverage.form));
  const Transform2D& t = paint.transform;
  const float det = t.a * t.d - t.b * t.c;
  // The pixels are already zeroed, so returning here yields a full-size transparent image and
  // keeps det from dividing by zero below.
  if (std::abs(det) <= kEpsilon || !std::isfinite(det)) return out;
  for (std::size_t index = 0; index < readable; ++index) {
    const float c = coverage_at(coverage, index);
    if (c == 0) continue;
    const auto i = static_cast<float>(index % coverage.width);
    const auto j = static_cast<float>(index / coverage.width);
    const float px = (i + 0.5f) / scale + origin_x - t.e;
    const float py = (j + 0.5f) / scale + origin_y - t.f;
    // The inverse of the 2x2 part, the translation being already subtracted: with a = 2, d = 4 and
    // b = c = 0, det is 8 and px = 10 gives 40 / 8 = 5.
    const float x = (t.d * px - t.c * py) / det;
    const float y = (-t.b * px + t.a * py) / det;
    const PaintColor color = brush_color(*paint.brush, x, y);
    const std::uint32_t rgba = paint_color_to_rgba8(color);
    const float alpha = color.a;
    std::uint8_t* dst = out.pixels.data() + index * 4;
    // The colour byte is scaled by coverage and alpha together: c = 0.5, alpha = 0.5 and a byte of
    // 200 store 50, with 64 in the alpha byte.
    for (int k = 0; k < 3; ++k) dst[k] = channel_byte(c * alpha * static_cast<float>((rgba >> (8 * k)) & 0xFF));
    dst[3] = channel_byte(c * alpha * 255.0f);
  }
  return out;
}

}  // namespace zog::draw
