// Hairlines: strokes whose pen is at most one device pixel across. The browser draws these not as the fill of an
// outline but line by line, each line of the centre line one pixel thick: across the line's long axis, every
// pixel column (row, for a steep line) splits 255 between the two pixels nearest the line's centre there, and a
// thinner pen keeps those coverages and paints with its colour's alpha scaled by its width instead.
#pragma once

#include <cstdint>
#include <optional>

#include "zog-draw/canvas2d/geometry.h"
#include "zog-draw/canvas2d/raster/coverage.h"

namespace zog::draw::canvas2d {

// How much of the paint's alpha a hairline keeps, in 256ths: its pen's device width times 256, the part of a 256th
// left over dropped (a pen one pixel wide keeps all 256). None when the stroke is not a hairline: its pen reaches
// past one device pixel across in some direction (a transform that stretches one axis can make it so).
[[nodiscard]] std::optional<std::uint32_t> hairline_alpha_share(const PreparedStroke& stroke);

// Writes the coverage of a hairline stroke into the box, which must be clear; a point of the stroke less
// (origin_x, origin_y) is a mask position. Lines that meet are drawn each on its own, their coverages joined as
// two draws over each other would join them.
void fill_hairline(CoverageMask& mask, const PreparedStroke& stroke, const PixelBox& box, double origin_x = 0,
                   double origin_y = 0);

}  // namespace zog::draw::canvas2d
