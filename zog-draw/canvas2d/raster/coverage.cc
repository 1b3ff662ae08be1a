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
  scan_fill(stroke_outline(stroke), FillRule::NonZero, box, origin_x, origin_y, bytes_.data(), stride_, grid, true);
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

// The browser's text curves, one for each eighth of the luminance of the text's colour: the coverage byte a glyph's
// pixel shows for the coverage its outline has as a path. Measured on 40,000 glyph pixels of every coverage, with
// grey text of each eighth on white and on black beside the same outlines filled as paths: each entry is the one
// byte that gives the browser's pixels over both backgrounds.
constexpr std::array<CoverageCurve, 8> kTextCurves = {{
    {{
          0,  1,  2,  3,  4,  5,  6,  7,  8,  9, 10, 11, 12, 13, 14, 15,
         16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31,
         32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47,
         48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63,
         64, 65, 66, 66, 67, 68, 69, 70, 71, 72, 73, 74, 75, 76, 77, 78,
         79, 80, 81, 82, 83, 84, 85, 86, 87, 88, 89, 90, 91, 92, 93, 94,
         95, 96, 97, 98, 98, 99,100,101,102,103,104,105,106,107,108,109,
        110,111,112,113,114,115,116,117,118,119,120,121,121,122,123,124,
        125,126,127,128,129,130,131,132,133,134,135,136,137,138,139,140,
        141,142,142,143,144,145,146,147,148,149,150,151,152,153,154,155,
        156,157,158,159,160,161,162,163,163,164,165,166,167,168,169,170,
        171,172,173,174,175,176,177,178,179,180,181,182,183,184,185,186,
        187,187,188,189,190,191,192,193,194,195,196,197,198,199,200,201,
        202,203,204,205,206,207,208,209,210,211,212,213,214,215,216,217,
        218,219,220,221,222,223,224,226,227,228,229,230,231,232,233,234,
        235,236,238,239,240,241,242,243,245,246,247,249,250,251,253,255
    }},
    {{
          0,  1,  2,  3,  4,  5,  6,  7,  8,  9, 10, 11, 12, 13, 14, 16,
         17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32,
         33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48,
         49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63, 64,
         65, 66, 67, 68, 69, 70, 72, 73, 74, 75, 76, 77, 78, 79, 80, 81,
         82, 83, 84, 85, 86, 87, 88, 89, 90, 91, 92, 93, 94, 95, 96, 97,
         98, 99,100,101,101,102,103,104,105,106,107,108,109,110,111,112,
        113,114,115,116,117,118,119,120,121,122,123,124,125,126,127,128,
        129,130,131,132,133,134,135,136,137,138,139,140,141,142,143,144,
        145,146,147,148,149,150,151,152,153,154,155,156,157,158,159,160,
        161,162,163,164,165,166,167,168,168,169,170,171,172,173,174,175,
        176,177,178,179,180,181,182,183,184,185,186,187,188,189,190,191,
        192,193,194,195,196,197,198,199,200,201,202,203,204,205,206,207,
        208,209,210,211,212,213,214,215,216,217,218,219,220,221,222,223,
        224,225,226,227,228,229,230,231,232,233,234,235,236,237,238,239,
        240,241,242,243,244,245,246,247,248,249,250,251,252,253,254,255
    }},
    {{
          0,  1,  2,  3,  4,  5,  6,  7,  8,  9, 11, 12, 13, 14, 15, 16,
         17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32,
         34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49,
         50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63, 65, 66,
         67, 68, 69, 70, 71, 72, 73, 74, 75, 76, 77, 78, 79, 80, 81, 82,
         83, 84, 85, 86, 87, 88, 89, 90, 91, 92, 93, 94, 95, 96, 97, 98,
         99,100,101,102,103,104,105,106,107,108,109,110,111,112,113,114,
        115,116,117,118,119,120,121,122,123,124,125,126,127,128,129,130,
        131,132,133,134,135,136,137,138,139,140,141,142,143,144,145,146,
        147,148,149,150,151,152,153,154,155,156,157,158,159,160,161,162,
        163,164,165,166,167,168,169,170,171,172,173,174,175,176,177,178,
        179,180,181,182,183,184,185,186,186,187,188,189,190,191,192,193,
        194,195,196,197,198,199,200,201,202,203,204,205,206,207,208,209,
        210,211,212,213,214,215,216,217,218,218,219,220,221,222,223,224,
        225,226,227,228,229,230,231,232,233,234,235,236,237,238,239,240,
        241,242,243,244,244,245,246,247,248,249,250,251,252,253,254,255
    }},
    {{
          0,  1,  2,  3,  4,  5,  6,  8,  9, 10, 11, 12, 13, 14, 15, 16,
         17, 18, 19, 20, 21, 22, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33,
         34, 35, 36, 37, 38, 39, 40, 41, 43, 44, 45, 46, 47, 48, 49, 50,
         51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63, 64, 66, 67,
         68, 69, 70, 71, 72, 73, 74, 75, 76, 77, 78, 79, 80, 81, 82, 83,
         84, 85, 86, 87, 88, 89, 90, 91, 92, 93, 94, 95, 96, 97, 98,100,
        101,102,103,104,105,106,107,108,109,110,111,112,113,114,115,116,
        117,118,119,120,121,122,123,124,125,126,127,128,129,130,131,132,
        133,134,135,136,137,138,139,140,141,142,143,144,145,146,147,148,
        149,150,151,152,153,154,155,156,157,158,159,160,161,162,163,164,
        165,166,166,167,168,169,170,171,172,173,174,175,176,177,178,179,
        180,181,182,183,184,185,186,187,188,189,190,191,192,193,194,195,
        196,197,198,199,199,200,201,202,203,204,205,206,207,208,209,210,
        211,212,213,214,215,216,217,218,219,219,220,221,222,223,224,225,
        226,227,228,229,230,231,232,233,234,235,235,236,237,238,239,240,
        241,242,243,244,245,246,247,248,249,249,250,251,252,253,254,255
    }},
    {{
          0,  1,  2,  3,  4,  6,  7,  8,  9, 10, 11, 12, 13, 14, 15, 16,
         18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 31, 32, 33, 34,
         35, 36, 37, 38, 39, 40, 41, 42, 43, 45, 46, 47, 48, 49, 50, 51,
         52, 53, 54, 55, 56, 57, 58, 59, 60, 62, 63, 64, 65, 66, 67, 68,
         69, 70, 71, 72, 73, 74, 75, 76, 77, 78, 79, 80, 81, 82, 84, 85,
         86, 87, 88, 89, 90, 91, 92, 93, 94, 95, 96, 97, 98, 99,100,101,
        102,103,104,105,106,107,108,109,110,111,112,113,114,115,116,117,
        118,119,120,121,122,123,124,125,126,127,128,129,130,131,132,133,
        134,135,136,137,138,139,140,141,142,143,144,145,146,147,148,149,
        150,151,152,153,154,155,156,157,158,159,160,161,162,163,164,165,
        166,167,168,169,170,171,172,173,174,175,176,177,178,178,179,180,
        181,182,183,184,185,186,187,188,189,190,191,192,193,194,195,196,
        197,198,199,200,200,201,202,203,204,205,206,207,208,209,210,211,
        212,213,214,215,215,216,217,218,219,220,221,222,223,224,225,226,
        227,228,229,229,230,231,232,233,234,235,236,237,238,239,240,240,
        241,242,243,244,245,246,247,248,249,250,250,251,252,253,254,255
    }},
    {{
          0,  1,  2,  3,  5,  6,  7,  8,  9, 10, 11, 13, 14, 15, 16, 17,
         18, 19, 21, 22, 23, 24, 25, 26, 27, 28, 29, 31, 32, 33, 34, 35,
         36, 37, 38, 39, 40, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52,
         54, 55, 56, 57, 58, 59, 60, 61, 62, 63, 64, 65, 66, 67, 69, 70,
         71, 72, 73, 74, 75, 76, 77, 78, 79, 80, 81, 82, 83, 84, 85, 86,
         87, 88, 89, 91, 92, 93, 94, 95, 96, 97, 98, 99,100,101,102,103,
        104,105,106,107,108,109,110,111,112,113,114,115,116,117,118,119,
        120,121,122,123,124,125,126,127,128,129,130,131,132,133,134,135,
        136,137,138,139,140,141,142,143,144,145,146,147,148,149,150,151,
        152,153,154,155,156,157,158,159,160,161,161,162,163,164,165,166,
        167,168,169,170,171,172,173,174,175,176,177,178,179,180,181,182,
        183,183,184,185,186,187,188,189,190,191,192,193,194,195,196,197,
        198,199,199,200,201,202,203,204,205,206,207,208,209,210,211,212,
        212,213,214,215,216,217,218,219,220,221,222,223,223,224,225,226,
        227,228,229,230,231,232,233,233,234,235,236,237,238,239,240,241,
        242,242,243,244,245,246,247,248,249,250,251,251,252,253,254,255
    }},
    {{
          0,  1,  3,  4,  5,  6,  8,  9, 10, 11, 12, 14, 15, 16, 17, 18,
         20, 21, 22, 23, 24, 26, 27, 28, 29, 30, 31, 33, 34, 35, 36, 37,
         38, 39, 41, 42, 43, 44, 45, 46, 47, 48, 50, 51, 52, 53, 54, 55,
         56, 57, 58, 59, 61, 62, 63, 64, 65, 66, 67, 68, 69, 70, 71, 72,
         73, 75, 76, 77, 78, 79, 80, 81, 82, 83, 84, 85, 86, 87, 88, 89,
         90, 91, 92, 93, 94, 95, 96, 97, 99,100,101,102,103,104,105,106,
        107,108,109,110,111,112,113,114,115,116,117,118,119,120,121,122,
        123,124,125,126,127,128,129,130,131,132,133,134,135,135,136,137,
        138,139,140,141,142,143,144,145,146,147,148,149,150,151,152,153,
        154,155,156,157,158,159,160,161,161,162,163,164,165,166,167,168,
        169,170,171,172,173,174,175,176,177,177,178,179,180,181,182,183,
        184,185,186,187,188,189,190,190,191,192,193,194,195,196,197,198,
        199,200,201,201,202,203,204,205,206,207,208,209,210,211,211,212,
        213,214,215,216,217,218,219,220,220,221,222,223,224,225,226,227,
        228,229,229,230,231,232,233,234,235,236,237,237,238,239,240,241,
        242,243,244,244,245,246,247,248,249,250,251,252,252,253,254,255
    }},
    {{
          0,  2,  4,  6,  8,  9, 11, 12, 14, 15, 17, 18, 19, 21, 22, 23,
         25, 26, 27, 29, 30, 31, 32, 34, 35, 36, 37, 38, 40, 41, 42, 43,
         44, 46, 47, 48, 49, 50, 51, 52, 54, 55, 56, 57, 58, 59, 60, 61,
         62, 64, 65, 66, 67, 68, 69, 70, 71, 72, 73, 74, 75, 76, 78, 79,
         80, 81, 82, 83, 84, 85, 86, 87, 88, 89, 90, 91, 92, 93, 94, 95,
         96, 97, 98, 99,100,101,102,103,104,105,106,107,108,109,110,111,
        112,113,114,115,116,117,118,119,120,121,122,123,124,125,126,127,
        128,128,129,130,131,132,133,134,135,136,137,138,139,140,141,142,
        143,144,145,146,146,147,148,149,150,151,152,153,154,155,156,157,
        158,159,159,160,161,162,163,164,165,166,167,168,169,169,170,171,
        172,173,174,175,176,177,178,179,179,180,181,182,183,184,185,186,
        187,188,188,189,190,191,192,193,194,195,196,196,197,198,199,200,
        201,202,203,203,204,205,206,207,208,209,210,210,211,212,213,214,
        215,216,217,217,218,219,220,221,222,223,223,224,225,226,227,228,
        229,229,230,231,232,233,234,235,235,236,237,238,239,240,241,241,
        242,243,244,245,246,247,247,248,249,250,251,252,252,253,254,255
    }},
}};

}  // namespace

const CoverageCurve& text_coverage_curve(const std::array<double, 4>& colour) {
  // Each channel's top three bits, as a byte again (measured on text in 32 colours, 16 of them chosen where this and
  // the weighting of the whole bytes pick different curves: the browser's curve is this one for every colour).
  const auto top_bits = [](double v) {
    return static_cast<double>(static_cast<int>(std::lround(std::clamp(v, 0.0, 1.0) * 255)) >> 5) * 255.0 / 7.0;
  };
  const double luminance = 0.2126 * top_bits(colour[0]) + 0.7152 * top_bits(colour[1]) + 0.0722 * top_bits(colour[2]);
  const int step = std::clamp(static_cast<int>(luminance) >> 5, 0, static_cast<int>(kTextCurves.size()) - 1);
  return kTextCurves[static_cast<std::size_t>(step)];
}

void apply_coverage_curve(CoverageMask& mask, const PixelBox& box, const CoverageCurve& curve) {
  for (std::uint32_t y = box.top; y < box.bottom; ++y) {
    std::uint8_t* row = mask.row(y);
    for (std::uint32_t x = box.left; x < box.right; ++x) row[x] = curve[row[x]];
  }
}

}  // namespace zog::draw::canvas2d
