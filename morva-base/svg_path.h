// SVG path data ("d" attributes, Path2D texts) read into a simplified absolute form: every coordinate made
// absolute, horizontal and vertical lines turned into lines, smooth curves given their reflected control
// points, and elliptical arcs turned into cubic curves as the SVG implementation notes describe (endpoint to
// centre parameterisation, at most a quarter turn per cubic). Inline SVG painting, its hit testing and canvas
// paths all read path data through this one parser.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace morva::base {

struct PathPoint {
  double x = 0.0;
  double y = 0.0;

  friend bool operator==(const PathPoint&, const PathPoint&) = default;
};

struct PathSegment {
  enum class Kind : std::uint8_t { MoveTo, LineTo, QuadTo, CubicTo, Close };

  Kind kind = Kind::MoveTo;
  // MoveTo and LineTo: the point in [0]. QuadTo: the control point in [0], the end in [1]. CubicTo: the two
  // control points in [0] and [1], the end in [2]. Close: none.
  std::array<PathPoint, 3> points{};

  // The point the segment ends at; for Close, nothing meaningful (the subpath start is the reader's).
  [[nodiscard]] PathPoint end() const {
    switch (kind) {
      case Kind::QuadTo: return points[1];
      case Kind::CubicTo: return points[2];
      default: return points[0];
    }
  }

  friend bool operator==(const PathSegment&, const PathSegment&) = default;
};

// The segments of `data`. Reading stops at the end or at the first error (an unknown command, a missing or
// malformed number, data not starting with a move-to), keeping every segment completed before it: a broken
// path draws as far as it was well formed. An arc with equal end points is dropped and one with a zero radius
// becomes a line, as SVG's error handling for arcs asks.
[[nodiscard]] std::vector<PathSegment> parse_svg_path(std::string_view data);

}  // namespace morva::base
