/*
 * Independent helpers that keep no state between calls. The shadow and canvas rectangle functions
 * turn drawing parameters into flat float records for the GPU, the colour functions encode
 * premultiplied linear colour as packed bytes, and the rest are small numeric tests, a file stamp
 * and the decode job. The job reports through its channel, while the others return their result or
 * append it to the caller's vector.
 */
#include "zog-draw/geometry/computations.h"

#include <algorithm>
#include <cmath>
#include <system_error>

#include "morva-base/error.h"

namespace zog::draw {

ShadowInstance box_shadow_instance(const RoundedRect& box, const PaintColor& color, Vec2 offset, float spread,
                                   float blur, std::int32_t z, const Transform2D& t,
                                   const std::optional<RoundedRect>& clip) {
  ShadowInstance out;
  const PaintRect& r = box.rect;
  // The shadow box is the caster moved by the offset and pushed out by the spread. Minimum and
  // maximum are taken after mapping because a mirroring transform swaps the corners.
  const Vec2 p0 = t.apply({r.x + offset.x - spread, r.y + offset.y - spread});
  const Vec2 p1 = t.apply({r.x + r.width + offset.x + spread, r.y + r.height + offset.y + spread});
  out.lower[0] = std::min(p0.x, p1.x);
  out.lower[1] = std::min(p0.y, p1.y);
  out.upper[0] = std::max(p0.x, p1.x);
  out.upper[1] = std::max(p0.y, p1.y);
  // One scale for lengths without direction, such as radii and blur: scaling x by 2 and y by 8
  // gives 4.
  const float k = std::sqrt(std::fabs(t.a * t.d - t.b * t.c));
  const Vec2 c0 = t.apply({r.x, r.y});
  const Vec2 c1 = t.apply({r.x + r.width, r.y + r.height});
  out.caster[0] = std::min(c0.x, c1.x);
  out.caster[1] = std::min(c0.y, c1.y);
  out.caster[2] = std::max(c0.x, c1.x);
  out.caster[3] = std::max(c0.y, c1.y);
  for (int i = 0; i < 4; ++i) out.caster_radii[i] = std::max(box.radii[i] * k, 0.0f);
  const float largest = *std::ranges::max_element(box.radii);
  out.params[0] = blur * 0.5f * k;
  // A box with square corners keeps a square shadow whatever the spread; otherwise the largest
  // radius serves all corners, and a negative spread can bring it down to 0 but not below.
  out.params[1] = largest > 0 ? std::max(0.0f, spread + largest) * k : 0;
  out.params[2] = static_cast<float>(z);
  out.color[0] = color.r;
  out.color[1] = color.g;
  out.color[2] = color.b;
  out.color[3] = color.a;
  if (clip) {
    const PaintRect& c = clip->rect;
    float x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    for (const Vec2 corner :
         {Vec2{c.x, c.y}, Vec2{c.x + c.width, c.y}, Vec2{c.x + c.width, c.y + c.height}, Vec2{c.x, c.y + c.height}}) {
      const Vec2 p = t.apply(corner);
      x0 = std::min(x0, p.x);
      y0 = std::min(y0, p.y);
      x1 = std::max(x1, p.x);
      y1 = std::max(y1, p.y);
    }
    out.clip_min[0] = x0;
    out.clip_min[1] = y0;
    out.clip_max[0] = x1;
    out.clip_max[1] = y1;
    for (int i = 0; i < 4; ++i) out.clip_radii[i] = std::max(clip->radii[i] * k, 0.0f);
  } else {
    // Without a clip the limits are set far out, as the zero defaults would leave an empty clip
    // area; the clip radii stay 0.
    out.clip_min[0] = out.clip_min[1] = -1e9f;
    out.clip_max[0] = out.clip_max[1] = 1e9f;
  }
  return out;
}

std::vector<CanvasRectOp> canvas_rect_ops(std::span<const CanvasRectDraw> draws) {
  std::vector<CanvasRectOp> ops;
  for (const CanvasRectDraw& d : draws) {
    const auto [a, b, c, dd, e, f] = d.transform;
    const double det = a * dd - b * c;
    // No inverse exists for these. Skipped draws leave no gap, so an op's index need not match its
    // draw's.
    if (det == 0 || !std::isfinite(det)) continue;
    CanvasRectOp op;
    // A negative side is flipped: x 10 with width -4 becomes x 6 with width 4.
    op.rect = {static_cast<float>(d.x + std::min(d.w, 0.0)), static_cast<float>(d.y + std::min(d.h, 0.0)),
               static_cast<float>(std::fabs(d.w)), static_cast<float>(std::fabs(d.h))};
    // With scale 2 and a shift of 10 in x, the determinant is 4 and this row is {0.5, 0, -5, 0},
    // which takes device x 10 back to 0.
    op.inverse_x = {static_cast<float>(dd / det), static_cast<float>(-c / det),
                    static_cast<float>((c * f - dd * e) / det), 0};
    op.inverse_y = {static_cast<float>(-b / det), static_cast<float>(a / det),
                    static_cast<float>((b * e - a * f) / det), 0};
    op.color = {static_cast<float>(d.color[0]), static_cast<float>(d.color[1]), static_cast<float>(d.color[2]),
                static_cast<float>(d.color[3])};
    op.options = {static_cast<float>(d.line_width), d.clip ? 1.0f : 0.0f, 0, 0};
    op.clip = d.clip ? 1 : 0;
    // Tested after narrowing, since a double such as 1e300 is finite but has no finite float.
    bool finite = true;
    for (const auto* row : {&op.rect, &op.inverse_x, &op.inverse_y, &op.color, &op.options}) {
      for (const float v : *row) finite = finite && std::isfinite(v);
    }
    if (finite) ops.push_back(op);
  }
  return ops;
}

float linear_to_srgb(float c) {
  c = std::clamp(c, 0.0f, 1.0f);
  return c <= 0.0031308f ? c * 12.92f : 1.055f * std::pow(c, 0.41666666f) - 0.055f;
}

std::uint32_t paint_color_to_rgba8(const PaintColor& c) {
  const float a = std::clamp(c.a, 0.0f, 1.0f);
  // A colour with next to no alpha has no meaningful straight colour; it packs as transparent black.
  auto channel = [&](float v) {
    // Alpha is divided out before encoding because the transfer curve is not linear: red 0.5 at
    // alpha 0.5 is straight 1 and packs as 255.
    const float straight = a > 1e-4f ? v / a : 0.0f;
    return static_cast<std::uint32_t>(std::lround(linear_to_srgb(straight) * 255.0f));
  };
  const auto alpha = static_cast<std::uint32_t>(std::lround(a * 255.0f));
  return channel(c.r) | channel(c.g) << 8 | channel(c.b) << 16 | alpha << 24;
}

void append_gaussian_weight(std::vector<double>& weights, int offset, double sigma) {
  const double i = offset;
  // The weights are not normalised; offset 0 gives 1. Sigma must not be 0, which would make that
  // centre weight NaN.
  weights.push_back(std::exp(-(i * i) / (2 * sigma * sigma)));
}

bool channel_less(const std::array<double, 3>& color, std::size_t i, std::size_t j) {
  if (i > 2 || j > 2) {
    morva::base::invariant_failed("colour channel index out of range");
  }
  const double a = color[i], b = color[j];
  // Total order: negative zero before zero, NaN after everything.
  if (std::isnan(a)) return false;
  if (std::isnan(b)) return true;
  if (a == 0 && b == 0) return std::signbit(a) && !std::signbit(b);
  return a < b;
}

// The radius at t must not be negative: with r0 5 and dr -10, t 0.5 passes and 0.6 fails.
bool two_circle_root_valid(double t, double dr, double r0) { return dr * t + r0 >= 0; }

std::optional<FileStamp> file_stamp(const std::filesystem::path& path) {
  std::error_code ec;
  const auto time = std::filesystem::last_write_time(path, ec);
  if (ec) return std::nullopt;
  // Anything but a regular file gets size 0. One check afterwards suffices, as the size is only
  // read if the type query succeeded.
  const auto size = std::filesystem::is_regular_file(path, ec) ? std::filesystem::file_size(path, ec) : 0;
  if (ec) return std::nullopt;
  const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(time.time_since_epoch()).count();
  return FileStamp{static_cast<std::uint64_t>(nanos), static_cast<std::uint64_t>(size)};
}

void run_decode_job(DecodeJob job, const ImageDecoder& decode, const morva::base::Sender<DecodeResult>& results) {
  std::shared_ptr<const DecodedImage> image;
  // A failed decode or an image outside the limit still sends the key with a null image, so the
  // receiver learns that the job is over.
  if (auto decoded = decode(job.bytes)) {
    if (decoded->width >= 1 && decoded->width <= job.limit && decoded->height >= 1 && decoded->height <= job.limit) {
      image = std::make_shared<const DecodedImage>(std::move(*decoded));
    }
  }
  // A receiver that is gone means nobody waits for the image any more.
  (void)results.send(DecodeResult{job.key, std::move(image)});
}

}  // namespace zog::draw
