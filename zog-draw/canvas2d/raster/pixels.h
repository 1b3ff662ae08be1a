// The plain canvas draw: a Draw's path (or stroke) turned into coverage, cut by its clips, and blended source-over
// into the bitmap in 64-bit floats.
#pragma once

#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

#include "zog-draw/canvas2d/geometry.h"
#include "zog-draw/canvas2d/raster/coverage.h"
#include "zog-draw/canvas2d/raster/paint.h"
#include "zog-draw/geometry/canvas_bitmap.h"

namespace zog::draw::canvas2d {

// What a Draw covers: a fill path under its rule, or a prepared stroke, already through the guard band.
struct Shape {
  std::optional<Path> fill;
  std::optional<PreparedStroke> stroke;
  FillRule rule = FillRule::NonZero;
  Bounds bounds;  // device space
  // Text's coverage curve, or none.
  const CoverageCurve* curve = nullptr;
  // An image's rectangle, drawn without anti-aliasing where its sides stay upright (see `aliased_image_rect`).
  bool image = false;
  // A hairline stroke's share of the paint's alpha, in 256ths (see `hairline_alpha_share`); 0 for any other shape.
  std::uint32_t hairline_share = 0;
  // Text drawn glyph by glyph (`Draw::glyph_starts`): each glyph's own shape, in place of `fill` and `stroke`. Each
  // is covered alone and through the curve, and their coverage summed, as glyph coverage sums its glyphs.
  std::vector<Shape> glyphs;
};

// Where a target bitmap sits: its pixel (0, 0) is pixel (origin_x, origin_y) of a surface of width × height (the
// canvas itself, or an effect layer of which the target holds only the part a draw can reach).
struct RasterFrame {
  std::uint32_t origin_x = 0;
  std::uint32_t origin_y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// The pixels an image drawn into `rect` (device space, its sides upright) covers: those whose centres lie inside it,
// a centre on its left or top side out and on its right or bottom side in, as the browser draws an image whose
// sides stay upright without anti-aliasing; none (draw it anti-aliased) for one less than a pixel across or down.
[[nodiscard]] std::optional<Bounds> aliased_image_rect(const Bounds& rect);

// None when the path does not build or its stroke draws nothing.
[[nodiscard]] std::optional<Shape> build_shape(const Draw& draw, std::uint32_t width, std::uint32_t height);

// The pixels a draw may change: its bounds grown by a pixel, cut to the surface.
[[nodiscard]] PixelBox draw_box(const Bounds& bounds, std::uint32_t width, std::uint32_t height);

// A clip path ready for coverage (through the guard band); none when it does not build.
[[nodiscard]] std::optional<Path> build_clip_path(const Clip& clip, std::uint32_t width, std::uint32_t height);

// Writes the shape's coverage into the cleared box of `mask`, then multiplies in each clip; false (nothing to
// draw) when a clip path does not build.
// `box` is in the mask's pixels; the mask's pixel (0, 0) is pixel (origin_x, origin_y) of the surface.
[[nodiscard]] bool render_coverage(CoverageMask& mask, const Shape& shape, const std::vector<Clip>& clips,
                                   const PixelBox& box, const RasterFrame& surface, double origin_x = 0,
                                   double origin_y = 0);

// Multiplies the box of `mask` by each clip's coverage in turn; false, with the box part way through, when a clip
// path does not build. The mask's pixel (0, 0) is pixel (origin_x, origin_y) of the surface.
[[nodiscard]] bool intersect_clips(CoverageMask& mask, const std::vector<Clip>& clips, const PixelBox& box,
                                   const RasterFrame& surface, double origin_x = 0, double origin_y = 0);

// The canvas-sized coverage mask the draws of a bitmap of this size reuse.
[[nodiscard]] CoverageMask& shared_mask(std::uint32_t width, std::uint32_t height);

// Rasterises one Draw with source-over compositing, ignoring its effects; a Draw that cannot be drawn leaves the
// bitmap unchanged.
void raster_canvas_draw(CanvasBitmap& bitmap, const Draw& draw, const CanvasImages& images);
// The same into a bitmap that holds one part of a larger surface: the bytes of that part are those of a draw into
// the whole surface.
void raster_canvas_draw_part(CanvasBitmap& target, const Draw& draw, const CanvasImages& images,
                             const RasterFrame& frame);

// Blends a solid colour (straight, its alpha times `alpha`) source-over into the box of the bitmap through the
// coverage of `mask`, whose pixel (0, 0) is the bitmap's; `text` blends an opaque colour's partly covered pixels in
// levels, as a translucent colour's are.
void blend_solid_coverage(CanvasBitmap& bitmap, const CoverageMask& mask, const PixelBox& box, const Colour& colour,
                          double alpha, bool text = false);

// A channel value in 0..1 as a byte: times 255, rounded half away from zero, clamped.
[[nodiscard]] inline std::uint8_t to_byte(double v) {
  const double scaled = v * 255.0;
  if (!(scaled > 0)) return 0;
  if (scaled >= 254.5) return 255;
  // Truncation and the exact remainder round as std::round does, without a library call.
  const int whole = static_cast<int>(scaled);
  return static_cast<std::uint8_t>(whole + (scaled - whole >= 0.5 ? 1 : 0));
}

}  // namespace zog::draw::canvas2d
