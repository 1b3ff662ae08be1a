// The scan converter of filled paths: the path flattened to lines in 24.8 fixed point, each line's signed area and
// cover gathered per pixel cell row by row, and each row swept under the fill rule into coverage bytes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "zog-draw/canvas2d/geometry.h"

namespace zog::draw::canvas2d {

// How far a flattened curve may stray from the curve, in device pixels: each curve is cut into the fewest lines, a
// power of two of them, that keep this close, as the browser cuts the curves it fills (a path's quadratics on quarter
// rows take the browser's own count and points instead). Its filled circles of radius 10, 20, 50
// and 100 take 4, 8, 16 and 16 chords a quarter turn (the largest lies up to 0.12 px inside the true circle); cut
// within 0.02, a fifth more of their edge pixels differ from the browser's by more than a level.
inline constexpr double kFillTolerance = 0.2;

// Where the ends of a path's lines sit down the page: as given (to the 256th of a pixel), or on the nearest quarter
// of a pixel, as the browser puts the lines of a path it fills, so that a shallow edge at 0.3 of a pixel lies where
// the browser's does, at 0.25 (axis-aligned rectangles are covered exactly there, and stay exact here). A point
// halfway between two quarters goes down the page; a corner of the path goes to its quarter from where it lies,
// before it is rounded to a subunit. On `Quarters` a path has its points at the subunit at or left of them, its lines
// run at the browser's slopes and the corners its edges cut off pixels are the browser's triangles; one that is one
// convex outline also has its edges where they cross whole rows on the nearest sixteenth of a pixel across, as the
// browser fills convex shapes (an upright side of one covers its column in steps of 16 levels), where any other path
// (a glyph's outline among them) keeps its exact crossings.
enum class RowGrid : std::uint8_t { Exact, Quarters };

// Writes the coverage of `path` under `rule` into every byte of `box`. `rows` is pixel (0, 0) of a mask whose rows
// are `stride` bytes apart; a path point less (origin_x, origin_y) is a mask position. Whole-pixel origins and
// boxes change no byte: a pixel's coverage is the same whichever box and origin hold it. On `Quarters` a pixel's
// byte is its whole 256ths of area, held to 255, as the browser counts a path's coverage; exact rows count 255ths.
// `stroke`: the path is a stroke's outline (see `stroke_outline`).
void scan_fill(const Path& path, FillRule rule, const PixelBox& box, double origin_x, double origin_y,
               std::uint8_t* rows, std::size_t stride, RowGrid grid = RowGrid::Exact, bool stroke = false);

}  // namespace zog::draw::canvas2d
