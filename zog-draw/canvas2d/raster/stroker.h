// The stroker: a stroke's ink as a polygon of lines (its sides offset half the line width from the centre line, with
// the joins and caps of the stroke), to be filled under the non-zero rule by the same scan converter as fills, so
// that a stroke's edges are anti-aliased exactly as a fill's are.
#pragma once

#include "zog-draw/canvas2d/geometry.h"

namespace zog::draw::canvas2d {

// How far the outline may stray from the true ink, in device pixels: the arcs of round joins and caps are cut into
// lines this close to them (the centre line's curves are cut as a fill's). A chord costs an edge pixel at most a
// few coverage levels.
inline constexpr double kStrokeTolerance = 0.02;

// The outline of the stroke in device space. Every piece of it winds the same way, so
// that under the non-zero rule overlapping pieces (a path crossing itself, one subpath over another) add up rather
// than cancel.
[[nodiscard]] Path stroke_outline(const PreparedStroke& stroke);

}  // namespace zog::draw::canvas2d
