// Fill and stroke of painter paths into triangles, cut against the command's rectangular or rounded clip in local
// coordinates, mapped through the command's transform. General polygon fill (self-intersections, both fill rules)
// goes through GLU's sweep-line tessellator; strokes are the union of one quad per segment and a disc at every
// join and end (round joins and caps), tessellated the same way so overlaps never blend twice.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "zog-draw/display_list/draw_cmd.h"
#include "zog-draw/geometry/geometry_list.h"

namespace zog::draw {

// The environment variable holding the flattening tolerance in logical pixels (default 0.1).
inline constexpr const char* kTessellationToleranceVariable = "ZOG_TESSELLATION_TOLERANCE";

// The tolerance now: the variable's value when it reads as a positive finite number, else 0.1.
[[nodiscard]] float tessellation_tolerance();

struct Tessellation {
  std::vector<Vec2> positions;
  std::vector<std::uint32_t> indices;  // three per triangle
};

// A path's sub-paths as polylines, curves flattened by Wang's formula; `closed` tells whether each was closed.
struct Polyline {
  std::vector<Vec2> points;
  bool closed = false;
};
[[nodiscard]] std::vector<Polyline> flatten_path(const PaintPath& path, float tolerance);

// The points of a cubic for t = k/n, k = 1..n (the start point left out).
void flatten_cubic(Vec2 p0, Vec2 p1, Vec2 p2, Vec2 p3, float tolerance, std::vector<Vec2>& out);

// None when the tessellator fails.
[[nodiscard]] std::optional<Tessellation> tessellate_fill_path(const PaintPath& path);
// Round caps and joins; a width of 0 or less strokes nothing.
[[nodiscard]] std::optional<Tessellation> tessellate_stroke_path(const PaintPath& path, float width);

void append_fill_path(GeometryList& list, const PaintPath& path, const PaintColor& color, float z,
                      const Transform2D& t, const std::optional<RoundedRect>& clip);
void append_stroke_path(GeometryList& list, const PaintPath& path, float width, const PaintColor& color, float z,
                        const Transform2D& t, const std::optional<RoundedRect>& clip);

// Appends a tessellation as one shape, each triangle cut by the clip when there is one.
void append_tessellation(GeometryList& list, const Tessellation& tess, const PaintColor& color, float z,
                         const Transform2D& t, const std::optional<RoundedRect>& clip);

[[nodiscard]] std::vector<Vec2> clip_triangle_to_rect(const std::array<Vec2, 3>& triangle, const PaintRect& rect);
[[nodiscard]] std::vector<Vec2> clip_triangle_to_rounded_rect(const std::array<Vec2, 3>& triangle,
                                                              const RoundedRect& rrect);

}  // namespace zog::draw
