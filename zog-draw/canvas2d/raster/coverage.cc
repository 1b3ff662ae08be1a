#include "zog-draw/canvas2d/raster/coverage.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>

#include "zog-draw/canvas2d/raster/scan.h"
#include "zog-draw/canvas2d/raster/stroker.h"

namespace zog::draw::canvas2d {

CoverageMask::CoverageMask(std::uint32_t width, std::uint32_t height)
    : width_(width), height_(height), stride_((width + 3u) & ~3u) {
  bytes_.assign(std::size_t{stride_} * height_, 0);
}

void CoverageMask::clear(const PixelBox& box) {
  for (std::uint32_t y = box.top; y < box.bottom; ++y) std::memset(row(y) + box.left, 0, box.right - box.left);
}

void CoverageMask::fill(std::uint8_t value) { std::fill(bytes_.begin(), bytes_.end(), value); }

void CoverageMask::fill_path(const Path& path, FillRule rule, const PixelBox& box, double origin_x, double origin_y,
                             RowGrid grid) {
  scan_fill(path, rule, box, origin_x, origin_y, bytes_.data(), stride_, grid);
}

void CoverageMask::fill_stroke(const PreparedStroke& stroke, const PixelBox& box, double origin_x, double origin_y,
                               RowGrid grid) {
  if (box.empty()) return;
  scan_fill(stroke_outline(stroke), FillRule::NonZero, box, origin_x, origin_y, bytes_.data(), stride_, grid);
}

bool stroke_contains(const PreparedStroke& stroke, double x, double y) {
  return path_contains(stroke_outline(stroke), FillRule::NonZero, x, y);
}

void CoverageMask::intersect_path(const Path& path, FillRule rule, const PixelBox& box, double origin_x,
                                  double origin_y, RowGrid grid) {
  if (box.empty()) return;
  const std::uint32_t w = box.right - box.left, h = box.bottom - box.top;
  // One scratch mask, kept while draws keep the same box size.
  thread_local std::unique_ptr<CoverageMask> scratch;
  if (!scratch || scratch->width() != w || scratch->height() != h) scratch = std::make_unique<CoverageMask>(w, h);
  scratch->fill_path(path, rule, {0, 0, w, h}, origin_x + box.left, origin_y + box.top, grid);
  for (std::uint32_t y = 0; y < h; ++y) {
    std::uint8_t* out = row(box.top + y) + box.left;
    const std::uint8_t* clip = scratch->row(y);
    for (std::uint32_t x = 0; x < w; ++x) out[x] = multiply_coverage(out[x], clip[x]);
  }
}

std::optional<Bounds> axis_aligned_rect(const Path& path) {
  const auto& s = path.segments;
  std::size_t n = s.size();
  if (n > 0 && s[n - 1].op == PathOp::Close) --n;
  if (n < 4 || n > 5) return std::nullopt;
  std::array<Point, 5> points;
  for (std::size_t i = 0; i < n; ++i) {
    if (s[i].op != (i == 0 ? PathOp::Move : PathOp::Line)) return std::nullopt;
    points[i] = s[i].p[0];
  }
  return rect_of_points(std::span<const Point>(points.data(), n));
}

RectCoverage::RectCoverage(const Bounds& rect, std::uint32_t left, std::uint32_t right, double origin_x,
                           double origin_y)
    : top_(rect.top - origin_y), bottom_(rect.bottom - origin_y), width_(right > left ? right - left : 0),
      rows_(rows()) {
  const double l = rect.left - origin_x, r = rect.right - origin_x;
  if (rows_.columns.size() < width_) {
    rows_.columns.resize(width_);
    rows_.full.resize(width_);
    rows_.partial.resize(width_);
  }
  // Columns wholly inside the rectangle, [ceil(l), floor(r)), have overlap exactly 1, columns outside
  // [floor(l), ceil(r)) none; only those at its sides need it worked out.
  const double low = left, high = std::max(left, right);
  auto column = [&](double v) { return static_cast<std::uint32_t>(std::clamp(v, low, high)); };
  cover_begin_ = column(std::floor(l));
  cover_end_ = std::max(cover_begin_, column(std::ceil(r)));
  const std::uint32_t inside_begin = std::clamp(column(std::ceil(l)), cover_begin_, cover_end_);
  const std::uint32_t inside_end = std::clamp(column(std::floor(r)), inside_begin, cover_end_);
  auto set = [&](std::uint32_t begin, std::uint32_t end, double c) {
    std::fill_n(rows_.columns.begin() + (begin - left), end - begin, c);
    std::fill_n(rows_.full.begin() + (begin - left), end - begin, static_cast<std::uint8_t>(c * 255.0 + 0.5));
  };
  auto overlap = [&](std::uint32_t x) {
    set(x, x + 1, std::max(0.0, std::min<double>(x + 1.0, r) - std::max<double>(x, l)));
  };
  set(left, cover_begin_, 0);
  for (std::uint32_t x = cover_begin_; x < inside_begin; ++x) overlap(x);
  set(inside_begin, inside_end, 1);
  for (std::uint32_t x = inside_end; x < cover_end_; ++x) overlap(x);
  set(cover_end_, std::max(cover_end_, right), 0);
  full_begin_ = inside_begin < inside_end ? inside_begin : cover_end_;
  full_end_ = inside_begin < inside_end ? inside_end : cover_end_;
}

RectCoverage::Rows& RectCoverage::rows() {
  thread_local Rows scratch;
  return scratch;
}

const std::uint8_t* RectCoverage::row(double factor) {
  if (factor == 1) return rows_.full.data();
  for (std::size_t i = 0; i < width_; ++i) {
    rows_.partial[i] = static_cast<std::uint8_t>(rows_.columns[i] * factor * 255.0 + 0.5);
  }
  return rows_.partial.data();
}

void fill_rect_coverage(CoverageMask& mask, const Bounds& rect, const PixelBox& box, double origin_x,
                        double origin_y) {
  RectCoverage coverage(rect, box.left, box.right, origin_x, origin_y);
  const std::uint32_t w = box.right - box.left;
  for (std::uint32_t y = box.top; y < box.bottom; ++y) {
    const double factor = coverage.row_factor(y);
    if (factor != 0) std::memcpy(mask.row(y) + box.left, coverage.row(factor), w);
  }
}

std::uint8_t multiply_coverage(std::uint8_t a, std::uint8_t b) {
  // a·b/255 never falls exactly on a half, so adding 127 before the division rounds to the nearest.
  return static_cast<std::uint8_t>((static_cast<unsigned>(a) * b + 127u) / 255u);
}

namespace {

constexpr int kLuminanceSteps = 8;
constexpr double kTextGamma = 1.2;
constexpr double kTextContrast = 0.23;

CoverageCurve make_text_curve(double luminance) {
  CoverageCurve curve{};
  const double opposite = 1 - luminance;
  const double linear = std::pow(luminance, kTextGamma), linear_opposite = std::pow(opposite, kTextGamma);
  const double contrast = kTextContrast * linear_opposite;
  for (int i = 0; i < 256; ++i) {
    const double raw = i / 255.0;
    const double boosted = raw + (1 - raw) * contrast * raw;
    double out = boosted;
    if (std::abs(luminance - opposite) >= 1.0 / 256) {
      // The colour coverage `boosted` gives over the opposite luminance in linear light, back as the coverage that
      // blending in the encoded values needs for it.
      const double seen = std::pow(linear * boosted + (1 - boosted) * linear_opposite, 1 / kTextGamma);
      out = (seen - opposite) / (luminance - opposite);
    }
    curve[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(std::lround(std::clamp(out, 0.0, 1.0) * 255));
  }
  curve[0] = 0;
  curve[255] = 255;
  return curve;
}

}  // namespace

const CoverageCurve& text_coverage_curve(const std::array<double, 4>& colour) {
  static const std::array<CoverageCurve, kLuminanceSteps> curves = [] {
    std::array<CoverageCurve, kLuminanceSteps> made{};
    for (int step = 0; step < kLuminanceSteps; ++step) {
      made[static_cast<std::size_t>(step)] = make_text_curve(static_cast<double>(step) / (kLuminanceSteps - 1));
    }
    return made;
  }();
  // Each channel's top three bits, as a byte again (measured on text in 32 colours, 16 of them chosen where this and
  // the weighting of the whole bytes pick different curves: the browser's curve is this one for every colour).
  const auto top_bits = [](double v) {
    return static_cast<double>(static_cast<int>(std::lround(std::clamp(v, 0.0, 1.0) * 255)) >> 5) * 255.0 / 7.0;
  };
  const double luminance = 0.2126 * top_bits(colour[0]) + 0.7152 * top_bits(colour[1]) + 0.0722 * top_bits(colour[2]);
  const int step = std::clamp(static_cast<int>(luminance) >> 5, 0, kLuminanceSteps - 1);
  return curves[static_cast<std::size_t>(step)];
}

void apply_coverage_curve(CoverageMask& mask, const PixelBox& box, const CoverageCurve& curve) {
  for (std::uint32_t y = box.top; y < box.bottom; ++y) {
    std::uint8_t* row = mask.row(y);
    for (std::uint32_t x = box.left; x < box.right; ++x) row[x] = curve[row[x]];
  }
}

}  // namespace zog::draw::canvas2d
