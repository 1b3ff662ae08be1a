// Anti-aliased coverage of canvas paths into a mask of bytes: fills, clips and strokes (as their outline) get their
// exact area from the scan converter, an axis-aligned rectangle from its edges alone.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "zog-draw/canvas2d/geometry.h"
#include "zog-draw/canvas2d/raster/scan.h"

namespace zog::draw::canvas2d {

// A coverage mask of `width` × `height` bytes, rows `stride` bytes apart (a multiple of 4).
class CoverageMask {
 public:
  CoverageMask() = default;
  CoverageMask(std::uint32_t width, std::uint32_t height);
  CoverageMask(const CoverageMask&) = delete;
  CoverageMask& operator=(const CoverageMask&) = delete;

  [[nodiscard]] std::uint32_t width() const { return width_; }
  [[nodiscard]] std::uint32_t height() const { return height_; }
  [[nodiscard]] std::uint32_t stride() const { return stride_; }
  [[nodiscard]] std::uint8_t at(std::uint32_t x, std::uint32_t y) const { return bytes_[std::size_t{y} * stride_ + x]; }
  [[nodiscard]] const std::uint8_t* row(std::uint32_t y) const { return bytes_.data() + std::size_t{y} * stride_; }
  [[nodiscard]] std::uint8_t* row(std::uint32_t y) { return bytes_.data() + std::size_t{y} * stride_; }

  void clear(const PixelBox& box);
  void fill(std::uint8_t value);
  // Writes the coverage of a device-space path (its coordinates less `origin`) into every byte of the box.
  void fill_path(const Path& path, FillRule rule, const PixelBox& box, double origin_x = 0, double origin_y = 0,
                 RowGrid grid = RowGrid::Exact);
  // Writes the coverage of a stroke into the box, which must be clear.
  void fill_stroke(const PreparedStroke& stroke, const PixelBox& box, double origin_x = 0, double origin_y = 0,
                   RowGrid grid = RowGrid::Exact);
  // Multiplies the box by the path's coverage.
  void intersect_path(const Path& path, FillRule rule, const PixelBox& box, double origin_x = 0, double origin_y = 0,
                      RowGrid grid = RowGrid::Exact);

 private:
  std::vector<std::uint8_t> bytes_;
  std::uint32_t width_ = 0;
  std::uint32_t height_ = 0;
  std::uint32_t stride_ = 0;
};

// The curve text's coverage goes through before it is blended, by the luminance of the text's colour: dark text's
// edges are lightened and light text's darkened. The coverage is a glyph's outline's as a path fills it; the
// luminance is taken in eight steps, of the colour cut to the top three bits of each channel (0.2126 R + 0.7152 G +
// 0.0722 B of those bits made whole bytes again, its top three bits), so colours a little apart share a curve.
using CoverageCurve = std::array<std::uint8_t, 256>;
[[nodiscard]] const CoverageCurve& text_coverage_curve(const std::array<double, 4>& colour);
// Puts the box of the mask through the curve.
void apply_coverage_curve(CoverageMask& mask, const PixelBox& box, const CoverageCurve& curve);

// Whether device point (x, y) lies in the stroke's ink, its outline included (the hit test of isPointInStroke).
[[nodiscard]] bool stroke_contains(const PreparedStroke& stroke, double x, double y);

// If the path is an axis-aligned rectangle (one subpath of four edges), its left, top, right and bottom.
[[nodiscard]] std::optional<Bounds> axis_aligned_rect(const Path& path);
// The exact area coverage of an axis-aligned rectangle over the columns [left, right), row by row: a pixel's
// coverage is its overlap with the rectangle, a column factor times a row factor, as a byte.
class RectCoverage {
 public:
  RectCoverage(const Bounds& rect, std::uint32_t left, std::uint32_t right, double origin_x = 0,
               double origin_y = 0);

  // The row's factor (0 when the rectangle misses it, 1 when it spans the row top to bottom).
  [[nodiscard]] double row_factor(std::uint32_t y) const {
    if (!(bottom_ > top_)) return 0;
    return std::max(0.0, std::min<double>(y + 1.0, bottom_) - std::max<double>(y, top_));
  }
  // The bytes of a row with the given factor, from column `left` on.
  [[nodiscard]] const std::uint8_t* row(double factor);
  // The columns (absolute) whose bytes may be above 0, and within them those that are 255 in a row of factor 1
  // (an empty run at cover_end when there are none).
  [[nodiscard]] std::uint32_t cover_begin() const { return cover_begin_; }
  [[nodiscard]] std::uint32_t cover_end() const { return cover_end_; }
  [[nodiscard]] std::uint32_t full_begin() const { return full_begin_; }
  [[nodiscard]] std::uint32_t full_end() const { return full_end_; }

 private:
  // Scratch rows shared by every rectangle drawn on this thread.
  struct Rows {
    std::vector<double> columns;
    std::vector<std::uint8_t> full;
    std::vector<std::uint8_t> partial;
  };
  static Rows& rows();

  double top_ = 0;
  double bottom_ = 0;
  std::uint32_t width_ = 0;
  Rows& rows_;
  std::uint32_t cover_begin_ = 0;
  std::uint32_t cover_end_ = 0;
  std::uint32_t full_begin_ = 0;
  std::uint32_t full_end_ = 0;
};

// Writes the exact area coverage of a rectangle into the box, which must be clear.
void fill_rect_coverage(CoverageMask& mask, const Bounds& rect, const PixelBox& box, double origin_x = 0,
                        double origin_y = 0);

// The round-half-away product of two coverage bytes.
[[nodiscard]] std::uint8_t multiply_coverage(std::uint8_t a, std::uint8_t b);

}  // namespace zog::draw::canvas2d
