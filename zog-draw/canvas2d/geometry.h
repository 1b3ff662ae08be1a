// The geometry of a canvas draw: the checks a Draw must pass, its path built from the commands in 32-bit floats,
// the stroke prepared in user space (pruned, dashed), path bounds, and the guard band that keeps far-away points
// inside the coverage rasteriser's fixed-point range.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "zog-draw/canvas2d/records.h"

namespace zog::draw::canvas2d {

inline constexpr std::size_t kMaxPathCommands = 65536;
inline constexpr std::size_t kMaxClips = 256;
inline constexpr std::size_t kMaxClipCommands = 262144;
inline constexpr std::size_t kMaxFilters = 64;
inline constexpr std::size_t kMaxStops = 4096;
inline constexpr std::size_t kMaxDash = 65536;

struct Point {
  float x = 0;
  float y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

// One segment: a move or line uses p[0], a quadratic p[0..1], a cubic p[0..2], a close none.
struct Segment {
  PathOp op = PathOp::Move;
  std::array<Point, 3> p{};
};

struct Bounds {
  float left = 0;
  float top = 0;
  float right = 0;
  float bottom = 0;
};

// A pixel box: [left, right) × [top, bottom).
struct PixelBox {
  std::uint32_t left = 0;
  std::uint32_t top = 0;
  std::uint32_t right = 0;
  std::uint32_t bottom = 0;

  [[nodiscard]] bool empty() const { return right <= left || bottom <= top; }
};

struct Path {
  std::vector<Segment> segments;

  // The bounds of every point, control points included.
  [[nodiscard]] Bounds bounds() const;
  // The bounds of the curves themselves: their end points and extrema.
  [[nodiscard]] Bounds tight_bounds() const;
  // The path with every point mapped by `m` (in 64-bit floats, stored as 32-bit).
  [[nodiscard]] Path mapped(const Matrix& m) const;
};

enum class FillRule : std::uint8_t { NonZero, EvenOdd };
enum class LineCap : std::uint8_t { Butt, Round, Square };
enum class LineJoin : std::uint8_t { Miter, Round, Bevel };

// "evenodd" exactly selects the even-odd rule; any other text the non-zero rule.
[[nodiscard]] FillRule fill_rule(const std::string& rule);

// The 26 composite operation names, in validation order.
[[nodiscard]] std::span<const std::string_view> composite_names();
[[nodiscard]] bool is_composite_name(std::string_view name);

[[nodiscard]] bool validate_canvas_draw(const Draw& draw);

// How far, in device pixels, a quadratic may stray from the piece of an arc (a conic) it stands for: an arc is cut
// into conics of a quarter turn from its start (the rest last), each halved into a power of two of quadratics
// this close to it, whose flattening then follows the fill's rule. The browser's filled circles bulge out of the
// true circle between the ends of such quadratics.
inline constexpr double kArcTolerance = 0.25;

// How an arc's conics are cut: each halved at least `fewest_halvings` times, then on until each quadratic strays
// at most `tolerance` device pixels from its conic.
struct ArcCuts {
  double tolerance = kArcTolerance;
  int fewest_halvings = 0;
};
inline constexpr ArcCuts kFillArcCuts{kArcTolerance, 0};
// A stroked arc's centre line, as the browser's strokes measure: each quarter turn in two at least, and further
// only past a stray of 1.1 px. A circle of radius up to 72 px is stroked along eight quadratics, so the pen's edges
// bulge out of the true circle by up to a sixth of a pixel between their ends, as the browser's do (its stroke of
// a whole arc and of those eight quadratics are the same pixels).
inline constexpr ArcCuts kStrokeArcCuts{1.1, 1};

// None when a command is refused or nothing drawable was added.
[[nodiscard]] std::optional<Path> build_canvas_path(const PathCommands& commands,
                                                    const ArcCuts& cuts = kFillArcCuts);

// The rectangle of four corners (a fifth repeating the first) whose edges run along the axes; none otherwise.
[[nodiscard]] std::optional<Bounds> rect_of_points(std::span<const Point> points);
// The rectangle that commands of a move, three or four lines and an optional close describe, corners as
// build_canvas_path makes them, without building the path; none for any other commands.
[[nodiscard]] std::optional<Bounds> rect_of_commands(const PathCommands& commands);

// A stroke ready for the coverage rasteriser: its centre line in user space (zero-length segments and one-point
// subpaths pruned, dashes applied), drawn under `transform` so the pen is in user space.
struct PreparedStroke {
  Path centre;
  Matrix transform = kIdentity;
  double width = 1;
  LineCap cap = LineCap::Butt;
  LineJoin join = LineJoin::Miter;
  double miter = 10;

  // How far, in user space, ink may reach from the centre line.
  [[nodiscard]] double reach() const;
  // Conservative device bounds of the ink.
  [[nodiscard]] Bounds device_bounds() const;
};

// None when the transform is singular, the dash list is refused or nothing remains to stroke. With `visible`
// (device space), dashes that cannot reach it are left out.
[[nodiscard]] std::optional<PreparedStroke> stroke_canvas_path(const Path& path, const StrokeStyle& stroke,
                                                               const Matrix& transform,
                                                               const std::optional<Bounds>& visible = std::nullopt);

// Points past this magnitude in device space (the rasterisers' 24.8 fixed point wraps at 2^23) send a path through the
// guard band.
inline constexpr float kGuardLimit = 4194304.0f;     // 2^22
inline constexpr double kGuardMargin = 1048576.0;    // 2^20

// Whether bounds pass ±2^22 on either axis.
[[nodiscard]] bool needs_guard_band(const Bounds& b);
// A fill path flattened and clipped, subpath by subpath, to the canvas grown by 2^20 (winding kept).
[[nodiscard]] Path guard_fill_path(const Path& path, std::uint32_t width, std::uint32_t height);
// The stroke's centre line flattened and cut to the part that can reach the canvas grown by 2^20.
[[nodiscard]] PreparedStroke guard_stroke(const PreparedStroke& stroke, std::uint32_t width, std::uint32_t height);

// Flattening makes at most about this many lines of one path; past it every curve gets proportionally fewer.
inline constexpr std::size_t kFlattenBudget = 1u << 22;
// The lines a curve is cut into so that none strays more than `tolerance` from it, given the largest second
// difference of its control points (times 2 for a quadratic, 6 for a cubic): 1 to 4096.
[[nodiscard]] std::size_t curve_steps(double second_difference, double tolerance);

// The ceiling of a value well within the 64-bit range, taken inline (std::ceil is a library call in this build): its
// truncation, one up when that lies below it.
[[nodiscard]] inline std::int64_t ceil_to_int(double v) {
  const auto whole = static_cast<std::int64_t>(v);
  return whole + (static_cast<double>(whole) < v ? 1 : 0);
}
// Scales down the step counts of a path's curves (`total` of them in all) to fit kFlattenBudget.
void fit_flatten_budget(std::span<std::size_t> steps, std::size_t total);

// Flattens curves into lines, at most `tolerance` from the curve (within the budget). A curve that lies wholly
// past one side of `outside` becomes its chord, which polygon clipping to that box treats alike.
[[nodiscard]] Path flatten(const Path& path, double tolerance, const std::optional<Bounds>& outside = std::nullopt);
// The path with each quadratic that crosses an edge of the surface (rows 0 and `height`, columns 0 and `width`)
// cut there into the quadratics on either side, each cut point on its edge exactly: a filled quadratic is walked
// from where it enters the surface, as the browser walks the part of a curve its clip keeps, not from an end off
// the surface. The pieces outside add the same cover to the pixels inside as the whole curve did.
[[nodiscard]] Path cut_quads_at_surface_edges(const Path& path, float width, float height);
// At most this many dashes come out of one stroke; a pattern that would make more is refused, as the dash list
// of a path effect is where it would exhaust memory.
inline constexpr std::size_t kMaxDashes = 1000000;

// Dashes a flattened path; none when the list is refused (fewer than two entries, odd count, a negative entry, a
// sum not positive and finite, a non-finite offset) or would make more than kMaxDashes dashes. Only the dashes
// along the parts of the path inside `keep` are made; elsewhere the pattern's phase moves on alone.
[[nodiscard]] std::optional<Path> dash_path(const Path& flat, std::span<const float> intervals, float offset,
                                            const std::optional<Bounds>& keep = std::nullopt);

[[nodiscard]] std::optional<Matrix> invert(const Matrix& m);

// The hit test of isPointInPath: whether canvas point (x, y) lies on the path's outline or inside it under `rule`.
// Each subpath is closed back to its start and curves are cut into at most kMaxHitPieces lines each, so that a huge
// curve cannot stall the test; a path that would make more than kMaxHitSegments lines in all answers false.
inline constexpr std::size_t kMaxHitPieces = 1024;
inline constexpr std::size_t kMaxHitSegments = 4194304;
[[nodiscard]] bool path_contains(const Path& path, FillRule rule, double x, double y);

}  // namespace zog::draw::canvas2d
