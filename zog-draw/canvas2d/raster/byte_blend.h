// Source-over of an opaque colour made of whole bytes (every channel b / 255, as every colour written in hex or
// integer rgb() is) through coverage, in whole numbers.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "zog-draw/canvas2d/raster/coverage.h"
#include "zog-draw/canvas2d/records.h"
#include "zog-draw/geometry/canvas_bitmap.h"

namespace zog::draw::canvas2d {

// A product of two levels, or a sum of such products of at most 255 × 255, divided by 255 and rounded (the
// quotient never falls on a half: 255 is odd).
[[nodiscard]] constexpr int div255_round(int v) { return ((v + 128) * 257) >> 16; }

// The four bytes of `colour` painted at `alpha` when each channel is a byte's share (b / 255 exactly) and the
// paint is opaque (alpha and global alpha 1); else none. Such a paint's source-over under coverage m is exactly
// (old × (255 − m) + byte × m) / 255 rounded, a quotient that never falls on a half, so the bytes worked in whole
// numbers are those the floating-point blend gives.
[[nodiscard]] std::optional<std::array<std::uint8_t, 4>> byte_colour(const Colour& colour, double alpha);

// `blend_solid_coverage` of a colour `byte_colour` answered for: the same bytes, four pixels at a time.
void blend_byte_coverage(CanvasBitmap& bitmap, const CoverageMask& mask, const PixelBox& box,
                         const std::array<std::uint8_t, 4>& colour);

}  // namespace zog::draw::canvas2d
