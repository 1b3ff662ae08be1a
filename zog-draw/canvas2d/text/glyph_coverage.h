// Canvas text drawn from glyph coverage: each glyph's coverage is worked out once per font, size, glyph and
// position (quarters of a pixel across, whole pixels down) and kept with the fonts, so text drawn again, or any text
// of glyphs drawn before, costs the blending of bytes alone, not the filling of outlines.
#pragma once

#include <memory>
#include <span>
#include <vector>

#include "zog-draw/canvas2d/records.h"
#include "zog-draw/canvas2d/text/fonts.h"
#include "zog-draw/canvas2d/text/shape.h"
#include "zog-draw/geometry/canvas_bitmap.h"

namespace zog::draw::canvas2d {

inline constexpr int kGlyphSubpixels = 4;

// The coverage of `glyph`, narrowed across by `squeeze`, with its origin at device point (x, y), made on first use;
// the whole pixel the quantised origin falls in is `origin_x`, `origin_y`.
struct PlacedCoverage {
  std::shared_ptr<const GlyphCoverage> coverage;
  std::int64_t origin_x = 0;
  std::int64_t origin_y = 0;
};
[[nodiscard]] PlacedCoverage glyph_coverage_at(CanvasFonts& fonts, const PlacedGlyph& glyph, double x, double y,
                                              double squeeze = 1);

// The glyphs' outlines as the glyph coverage draws them, as one path in device space: each glyph's outline fitted to
// the pixel rows, narrowed across by `squeeze`, its origin (the anchor at device point (x, y) plus its own offset,
// the offset narrowed too) on a whole pixel row and a quarter of a pixel across. For text drawn otherwise than by
// the coverage (stroked, or filled with a gradient or pattern or effects) under a transform that only moves, so it
// sits on the grid as filled text does. The glyphs' own curves are kept whole, as the browser fills and offsets them.
// With `starts`, where each glyph's outline begins in the path goes there.
[[nodiscard]] PathCommands placed_glyph_outlines(CanvasFonts& fonts, std::span<const PlacedGlyph> glyphs, double x,
                                                 double y, double squeeze = 1,
                                                 std::vector<std::uint32_t>* starts = nullptr);

// Whether a text draw may go by glyph coverage: a fill in a solid colour, source-over without shadow or filters,
// under a transform that only moves and scales (by positive factors, without turning).
[[nodiscard]] bool draws_by_glyph_coverage(const Draw& draw);

// Draws the glyphs, their anchor at device point (x, y), as `draw` paints (solid colour, alpha, clips), the text
// narrowed across by `squeeze` about its anchor and scaled by the draw's transform; the draw must pass
// `draws_by_glyph_coverage`. False, with nothing drawn, when a clip path does not build.
bool draw_glyph_coverage(CanvasBitmap& bitmap, CanvasFonts& fonts, std::span<const PlacedGlyph> glyphs, double x,
                         double y, const Draw& draw, double squeeze = 1);

}  // namespace zog::draw::canvas2d
