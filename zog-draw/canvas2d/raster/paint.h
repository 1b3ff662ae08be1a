// Paint sampling of the canvas rasteriser: the straight colour of a solid colour, gradient, image or pattern at a
// device point.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>
#include <unordered_map>
#include <vector>

#include "zog-draw/canvas2d/records.h"
#include "zog-draw/geometry/canvas_bitmap.h"

namespace zog::draw::canvas2d {

// Every byte as a unit value, b / 255 (looked up: a division per channel is most of a sampled pixel's cost; the
// table's values are the quotients themselves).
inline constexpr std::array<double, 256> kByteUnit = [] {
  std::array<double, 256> table{};
  for (std::size_t b = 0; b < table.size(); ++b) table[b] = static_cast<double>(b) / 255.0;
  return table;
}();

// The images a draw may read, by the id of its image or pattern paint.
using CanvasImages = std::unordered_map<std::uint64_t, CanvasImage>;

// Straight RGBA at device point (x, y); transparent where the paint cannot be sampled.
[[nodiscard]] Colour sample_canvas_paint(const Paint& paint, double x, double y, const CanvasImages& images);

// One draw's paint made ready to sample at every pixel it covers: its image looked up and its repeat read once,
// not per pixel. Samples as `sample_canvas_paint` does; the paint and images must outlive it.
class PaintSampler {
 public:
  PaintSampler(const Paint& paint, const CanvasImages& images);
  [[nodiscard]] Colour at(double x, double y) const;

  // An image paint that only scales and moves is sampled along rows: each column's texels and weight are worked
  // out once for the draw and each row's once for the row, so a pixel costs its texel reads alone. Samples as `at`
  // does. `start_columns` says whether the paint can be sampled so, for `count` columns from device x `first_x`
  // (a pixel's centre); then `start_row` takes a row's centre y and `column` the column's index.
  [[nodiscard]] bool start_columns(double first_x, std::uint32_t count);
  void start_row(double y);
  [[nodiscard]] Colour column(std::uint32_t index) const;
  // The same sample premultiplied, as the image's texels are: what `column` gives before its division by alpha
  // (transparent where `column` is).
  [[nodiscard]] Colour premultiplied_column(std::uint32_t index) const;
  // The same sample in whole numbers: each premultiplied channel times 65280 (255 × 256, the filter's weights
  // being sixteenths across and down), R, G, B, A in the 16-bit lanes of the word from the lowest up. Exact: the
  // filtered value is this over 65280 with no rounding.
  static_assert(std::endian::native == std::endian::little, "the lanes are read as a little-endian word");
  [[nodiscard]] std::uint64_t premultiplied_sum(std::uint32_t index) const {
    const Axis& col = columns_[index];
    std::uint64_t near = 0, far = 0;
    std::memcpy(&near, blended_row_.data() + std::size_t{col.near - blended_first_} * 4, 8);
    std::memcpy(&far, blended_row_.data() + std::size_t{col.far - blended_first_} * 4, 8);
    return near * (16 - col.weight) + far * col.weight;
  }
  // `premultiplied_sum` of the started columns [begin, end) into `out`, in order.
  void premultiplied_sums(std::uint32_t begin, std::uint32_t end, std::uint64_t* out) const;
  // Whether the started row, and every started column, falls on texels (an unfiltered sample at a coordinate that
  // is not finite falls on none). `premultiplied_sum` is only for a valid row and valid columns.
  [[nodiscard]] bool row_valid() const { return row_.valid; }
  [[nodiscard]] bool columns_valid() const { return columns_valid_; }

  // What `premultiplied_sum` reads, for a loop that works out several columns' sums at once: the started row's
  // blended texels (indexed by texel, four lanes each), each started column's two texels, and its upper texel's
  // share repeated in four 16-bit lanes.
  struct Axis {
    std::uint32_t near = 0;  // the texel, or the lower of the two filtered
    std::uint32_t far = 0;   // the upper of the two filtered
    std::uint32_t weight = 0;  // the upper texel's share in sixteenths
    bool valid = true;       // false where an unfiltered sample falls on no texel
  };
  [[nodiscard]] const std::uint16_t* blended_texels() const {
    return blended_row_.data() - std::size_t{blended_first_} * 4;
  }
  [[nodiscard]] const Axis* column_axes() const { return columns_.data(); }
  [[nodiscard]] const std::uint16_t* column_weight_lanes() const { return column_weights_.data(); }
  // The same for a loop that reads a column's two texels in one load: where the lower starts among
  // `blended_texels` (the upper follows it, or has no share: a column whose two texels are one takes that texel
  // whole), and the shares to multiply that load by, 16 - weight in its first four 16-bit lanes and the weight in
  // the last four. The started row holds one texel more, of no share, past the last a column reads. Worked out
  // from the started columns by `start_column_loads`, for the draws that read them (working them out in the loop
  // costs it a sixth more).
  void start_column_loads();
  [[nodiscard]] const std::uint32_t* column_texel_offsets() const { return column_offsets_.data(); }
  [[nodiscard]] const std::uint16_t* column_share_lanes() const { return column_shares_.data(); }

 private:
  [[nodiscard]] Axis axis(double s, std::uint32_t size) const;

  const Paint& paint_;
  const CanvasImage* image_ = nullptr;  // an image or pattern paint's usable image
  std::vector<Axis> columns_;
  std::vector<std::uint16_t> column_weights_;
  std::vector<std::uint32_t> column_offsets_;
  std::vector<std::uint16_t> column_shares_;
  bool columns_valid_ = true;
  Axis row_;
  // The started row's two texel rows blended down, for the columns the draw reads (from `blended_first_`): each
  // texel's four channels times 16. Rows that read the same texel rows with the same weight share it.
  std::vector<std::uint16_t> blended_row_;
  std::uint32_t blended_first_ = 0;
  std::uint32_t blended_last_ = 0;
  std::optional<Axis> blended_for_;
  bool wrap_x_ = false;
  bool wrap_y_ = false;
};

// The colour of a gradient's stops at t.
[[nodiscard]] Colour gradient_colour(const std::vector<GradientStop>& stops, double t);

// Whether the paint's colour is the same along a row: solid, or a linear gradient running straight down.
[[nodiscard]] bool row_constant(const Paint& paint);

}  // namespace zog::draw::canvas2d
