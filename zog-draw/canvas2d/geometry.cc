/*
 * Checks a draw's values against limits, builds a path from its commands, and prepares that path
 * for filling, stroking or hit testing. Commands pass through a builder that makes implicit moves
 * explicit and turns arcs into quadratics. Later steps flatten curves to lines, split them into
 * subpaths, then dash them or clip them to a box. Strokes keep their centre line in user space
 * beside the transform, while fills stay in the path's own space. Apart from a per-thread cache of
 * the last arc's angles, the functions share no changing state. An empty optional tells the caller
 * there is nothing to draw or the input was refused.
 */
#include "zog-draw/canvas2d/geometry.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <numbers>

namespace zog::draw::canvas2d {
namespace {

constexpr std::string_view kComposites[] = {
    "source-over", "source-in",   "source-out",  "source-atop", "destination-over", "destination-in",
    "destination-out", "destination-atop", "lighter", "copy", "xor", "multiply", "screen", "overlay", "darken",
    "lighten", "color-dodge", "color-burn", "hard-light", "soft-light", "difference", "exclusion", "hue",
    "saturation", "color", "luminosity"};

constexpr std::string_view kFilterKinds[] = {"blur",     "brightness", "contrast", "grayscale", "hue-rotate",
                                             "invert",   "opacity",    "saturate", "sepia",     "drop-shadow"};

// NaN fails both comparisons, so a value that passes is also finite; colours and alpha therefore
// get no isfinite check of their own.
bool unit(double v) { return v >= 0 && v <= 1; }
bool unit_all(std::span<const double> v) { return std::ranges::all_of(v, unit); }
bool finite_all(std::span<const double> v) {
  return std::ranges::all_of(v, [](double x) { return std::isfinite(x); });
}

bool valid_effects(const Effects& e) {
  if (!is_composite_name(e.composite)) return false;
  if (!unit_all(e.shadow) || !std::isfinite(e.blur) || e.blur < 0 || !finite_all(e.offset)) return false;
  if (e.filters.size() > kMaxFilters) return false;
  for (const Filter& f : e.filters) {
    if (std::ranges::find(kFilterKinds, f.kind) == std::end(kFilterKinds)) return false;
    // The hue-rotate value may be negative, while the other kinds refuse anything below 0. For
    // example -90 passes for hue-rotate and fails for blur.
    if (!std::isfinite(f.value) || (f.kind != "hue-rotate" && f.value < 0)) return false;
    if (!finite_all(f.offset) || !unit_all(f.color)) return false;
  }
  return true;
}

// Cap and join names are not checked here: stroke_canvas_path reads a name it does not know as
// butt or miter. An empty dash list passes, and so does one of zeros, which is later drawn as a
// solid line.
bool valid_stroke(const StrokeStyle& s) {
  if (!std::isfinite(s.width) || s.width <= 0 || !std::isfinite(s.miter) || s.miter <= 0) return false;
  if (!std::isfinite(s.offset) || s.dash.size() > kMaxDash) return false;
  return std::ranges::all_of(s.dash, [](double d) { return std::isfinite(d) && d >= 0; });
}

bool valid_paint(const Paint& p) {
  switch (p.kind) {
    case PaintKind::Solid:
      return unit_all(p.color);
    case PaintKind::Linear:
    case PaintKind::Radial:
    case PaintKind::Conic: {
      const std::size_t want = p.kind == PaintKind::Linear ? 4 : p.kind == PaintKind::Radial ? 6 : 3;
      if (p.args.size() != want || !finite_all(p.args) || !finite_all(p.matrix)) return false;
      if (p.stops.size() > kMaxStops) return false;
      // Stops must not go backwards, but equal positions pass, which allows a hard colour change:
      // 0, 0.5, 0.5, 1 is accepted and 0.5, 0.2 is refused. An empty stop list passes too.
      double last = 0;
      for (const GradientStop& stop : p.stops) {
        if (!unit(stop.first) || !unit_all(stop.second) || stop.first < last) return false;
        last = stop.first;
      }
      return true;
    }
    case PaintKind::Image:
      return finite_all(p.matrix) && finite_all(p.source) && finite_all(p.dest) && p.source[2] > 0 &&
             p.source[3] > 0 && p.dest[2] > 0 && p.dest[3] > 0;
    case PaintKind::Pattern:
      return finite_all(p.matrix) &&
             (p.repeat == "repeat" || p.repeat == "repeat-x" || p.repeat == "repeat-y" || p.repeat == "no-repeat");
  }
  return false;
}

// The matrix is stored column by column, so x takes m[0], m[2], m[4] and y takes m[1], m[3], m[5].
// With {2, 0, 0, 3, 10, 20} the point (1, 1) goes to (12, 23). The sums are done in double and
// narrowed to float once at the end.
Point map_point(const Matrix& m, Point p) {
  const double x = p.x, y = p.y;
  return {static_cast<float>(m[0] * x + m[2] * y + m[4]), static_cast<float>(m[1] * x + m[3] * y + m[5])};
}

// How many of a segment's point slots carry meaning. The slots past this count are filler that
// must not be read as geometry, and the last counted slot is where the segment ends.
int point_count(PathOp op) {
  switch (op) {
    case PathOp::Move:
    case PathOp::Line:
      return 1;
    case PathOp::Quad:
      return 2;
    case PathOp::Cubic:
      return 3;
    case PathOp::Close:
      return 0;
  }
  return 0;
}

// Builds a path the way a path builder does: a segment with no current subpath starts one at the last move point
// (or the origin), and a path holding nothing but moves and closes is no path.
class PathBuilder {
 public:
  // The extra slot is for a move that segment() may have to add itself when the commands start
  // without one.
  explicit PathBuilder(std::size_t commands) { segments_.reserve(commands + 1); }
  void move_to(Point p) {
    segments_.push_back({PathOp::Move, {p}});
    start_ = p;
    open_ = true;
  }
  void segment(PathOp op, std::array<Point, 3> p) {
    // After a close, start_ still holds the start of the closed subpath. So move (5, 5), line (9,
    // 5), close, line (9, 9) gets a second move to (5, 5) before its last line, and later code
    // sees a move at the head of each subpath that draws.
    if (!open_) move_to(start_);
    segments_.push_back({op, p});
    drawable_ = true;
  }
  void close() {
    // A close straight after a move, or a second close in a row, writes no segment. The subpath
    // still ends in either case, so the next segment writes its own move.
    if (open_ && !segments_.empty() && segments_.back().op != PathOp::Move) segments_.push_back({PathOp::Close, {}});
    open_ = false;
  }
  // Hands the segments over, so the builder is spent afterwards. A line of no length still counts
  // as drawable here; prune_for_stroke is what drops those for strokes.
  [[nodiscard]] std::optional<Path> finish() {
    if (!drawable_) return std::nullopt;
    return Path{std::move(segments_)};
  }

 private:
  std::vector<Segment> segments_;
  Point start_{};
  bool open_ = false;
  bool drawable_ = false;
};

// The subpaths of a path, each as its segments after the move.
struct Subpath {
  Point start;
  std::vector<Segment> segments;
  bool closed = false;
};

std::vector<Subpath> split_subpaths(const Path& path) {
  std::vector<Subpath> out;
  for (const Segment& s : path.segments) {
    if (s.op == PathOp::Move) {
      out.push_back({s.p[0], {}, false});
      continue;
    }
    // A segment after a close belongs to a new subpath that begins where the closed one began, and
    // a path that opens without a move begins at a default point. A close met in that state yields
    // an empty subpath marked closed, which join_subpaths later leaves out.
    if (out.empty() || out.back().closed) out.push_back({out.empty() ? Point{} : out.back().start, {}, false});
    if (s.op == PathOp::Close) {
      out.back().closed = true;
    } else {
      out.back().segments.push_back(s);
    }
  }
  return out;
}

// The reverse of split_subpaths, except that subpaths without segments vanish, so lone moves do
// not survive the round trip.
Path join_subpaths(const std::vector<Subpath>& subpaths) {
  Path path;
  for (const Subpath& sp : subpaths) {
    if (sp.segments.empty()) continue;
    path.segments.push_back({PathOp::Move, {sp.start}});
    path.segments.insert(path.segments.end(), sp.segments.begin(), sp.segments.end());
    if (sp.closed) path.segments.push_back({PathOp::Close, {}});
  }
  return path;
}

// Must not be called for a close: its point count is 0, and the index would wrap round to a huge
// number. Callers test the op first or hold segments from split_subpaths, which keeps closes out
// of the list.
Point end_point(const Segment& s) { return s.p[static_cast<std::size_t>(point_count(s.op) - 1)]; }

// Stroking drops segments that do not move the pen and subpaths left with none.
Path prune_for_stroke(const Path& path) {
  std::vector<Subpath> subpaths = split_subpaths(path);
  for (Subpath& sp : subpaths) {
    Point current = sp.start;
    std::erase_if(sp.segments, [&](const Segment& s) {
      const int n = point_count(s.op);
      bool moves = false;
      // A segment is kept when at least one of its points, control points included, differs
      // exactly from the pen. From (0, 0) a line to (0, 0) goes, but a quadratic by (5, 5) back to
      // (0, 0) stays. The test carries the pen along in `current`, so it relies on segments being
      // visited in order.
      for (int i = 0; i < n; ++i) moves = moves || !(s.p[static_cast<std::size_t>(i)] == current);
      if (moves) current = end_point(s);
      return !moves;
    });
  }
  return join_subpaths(subpaths);
}

double length(Point a, Point b) { return std::hypot(static_cast<double>(b.x) - a.x, static_cast<double>(b.y) - a.y); }

Point lerp(Point a, Point b, double t) {
  return {static_cast<float>(a.x + (static_cast<double>(b.x) - a.x) * t),
          static_cast<float>(a.y + (static_cast<double>(b.y) - a.y) * t)};
}

// Flattened subpaths as polylines: the points in order, and whether the subpath is closed.
struct Polyline {
  std::vector<Point> points;
  bool closed = false;
};

// Takes the first point of each segment, so the path must be flattened beforehand: a quadratic
// would give its control point in place of its end.
std::vector<Polyline> polylines(const Path& flat) {
  std::vector<Polyline> out;
  for (const Subpath& sp : split_subpaths(flat)) {
    Polyline line{{sp.start}, sp.closed};
    for (const Segment& s : sp.segments) line.points.push_back(s.p[0]);
    out.push_back(std::move(line));
  }
  return out;
}

void append_polyline(Path& path, std::span<const Point> points, bool closed) {
  // Callers lean on this to pass pieces that may be empty or hold a single point, which then add
  // nothing.
  if (points.size() < 2) return;
  path.segments.push_back({PathOp::Move, {points[0]}});
  for (std::size_t i = 1; i < points.size(); ++i) path.segments.push_back({PathOp::Line, {points[i]}});
  if (closed) path.segments.push_back({PathOp::Close, {}});
}

// Sutherland–Hodgman against one edge of an axis-aligned box; the polygon's winding about every point inside the
// box is kept.
template <class Inside, class Cross>
std::vector<Point> clip_edge(const std::vector<Point>& in, Inside inside, Cross cross) {
  std::vector<Point> out;
  if (in.empty()) return out;
  // Starting from the last point treats the polygon as closed, so the side from last to first is
  // clipped as well. Keeping x >= 5 of the square (0, 0), (10, 0), (10, 10), (0, 10) gives (5, 0),
  // (10, 0), (10, 10), (5, 10): the crossing goes in before the point that enters, and alone when
  // the side leaves.
  Point prev = in.back();
  bool prev_in = inside(prev);
  for (const Point& p : in) {
    const bool p_in = inside(p);
    if (p_in != prev_in) out.push_back(cross(prev, p));
    if (p_in) out.push_back(p);
    prev = p;
    prev_in = p_in;
  }
  return out;
}

std::vector<Point> clip_polygon(std::vector<Point> poly, double l, double t, double r, double b) {
  // Called just for sides whose ends lie on different sides of the line, so the two x values
  // differ and the division has no zero below it. The result takes x itself instead of an
  // interpolated value, which puts it on the edge up to float rounding.
  auto at_x = [](Point a, Point c, double x) {
    const double k = (x - a.x) / (static_cast<double>(c.x) - a.x);
    return Point{static_cast<float>(x), static_cast<float>(a.y + (static_cast<double>(c.y) - a.y) * k)};
  };
  auto at_y = [](Point a, Point c, double y) {
    const double k = (y - a.y) / (static_cast<double>(c.y) - a.y);
    return Point{static_cast<float>(a.x + (static_cast<double>(c.x) - a.x) * k), static_cast<float>(y)};
  };
  poly = clip_edge(poly, [&](Point p) { return p.x >= l; }, [&](Point a, Point c) { return at_x(a, c, l); });
  poly = clip_edge(poly, [&](Point p) { return p.x <= r; }, [&](Point a, Point c) { return at_x(a, c, r); });
  poly = clip_edge(poly, [&](Point p) { return p.y >= t; }, [&](Point a, Point c) { return at_y(a, c, t); });
  poly = clip_edge(poly, [&](Point p) { return p.y <= b; }, [&](Point a, Point c) { return at_y(a, c, b); });
  return poly;
}

// Liang–Barsky: the part of segment a→c inside the box, as parameters, or none.
std::optional<std::pair<double, double>> clip_segment(Point a, Point c, double l, double t, double r, double b) {
  double t0 = 0, t1 = 1;
  const double dx = static_cast<double>(c.x) - a.x, dy = static_cast<double>(c.y) - a.y;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {a.x - l, r - a.x, a.y - t, b - a.y};
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0) {
      // A zero in p means the segment runs parallel to this edge, so it is wholly outside or the
      // edge does not limit it. A segment of no length inside the box passes all four edges this
      // way and returns the full range 0 to 1.
      if (q[i] < 0) return std::nullopt;
      continue;
    }
    const double k = q[i] / p[i];
    // Negative p means the segment is entering across this edge and raises t0; positive p means it
    // is leaving and lowers t1. From (0, 5) to (10, 5) with a box from x 2 to 6 and y 0 to 10, the
    // left edge gives 0.2 and the right edge 0.6, so the part kept is 0.2 to 0.6.
    if (p[i] < 0) {
      t0 = std::max(t0, k);
    } else {
      t1 = std::min(t1, k);
    }
    if (t0 > t1) return std::nullopt;
  }
  return std::pair{t0, t1};
}

}  // namespace

// Control points count as well, so the box may be larger than the drawn curve but does not cut
// into it, since a Bézier curve stays within the hull of its points. With no points at all the
// left limit is still infinite, above the right, and a default box is returned.
Bounds Path::bounds() const {
  float l = std::numeric_limits<float>::infinity(), t = l, r = -l, b = -l;
  for (const Segment& s : segments) {
    for (int i = 0; i < point_count(s.op); ++i) {
      const Point& p = s.p[static_cast<std::size_t>(i)];
      l = std::min(l, p.x);
      t = std::min(t, p.y);
      r = std::max(r, p.x);
      b = std::max(b, p.y);
    }
  }
  if (l > r) return {};
  return {l, t, r, b};
}

Bounds Path::tight_bounds() const {
  double l = std::numeric_limits<double>::infinity(), t = l, r = -l, b = -l;
  auto add = [&](double x, double y) {
    l = std::min(l, x);
    t = std::min(t, y);
    r = std::max(r, x);
    b = std::max(b, y);
  };
  // The extrema of one coordinate of a curve: the roots of its derivative inside (0, 1).
  auto quad_extremum = [](double a, double c, double e) -> std::optional<double> {
    // The derivative of a quadratic is zero at (a - c) / (a - 2c + e). For 0, 10, 0 that is -10 /
    // -20 = 0.5, where the curve reaches 5 although its control is at 10. A zero denominator means
    // the coordinate changes evenly, so its ends are the extremes.
    const double denom = a - 2 * c + e;
    if (denom == 0) return std::nullopt;
    const double t = (a - c) / denom;
    if (t > 0 && t < 1) return t;
    return std::nullopt;
  };
  Point current{}, start{};
  for (const Segment& s : segments) {
    switch (s.op) {
      case PathOp::Move:
        current = start = s.p[0];
        add(current.x, current.y);
        break;
      case PathOp::Line:
        current = s.p[0];
        add(current.x, current.y);
        break;
      case PathOp::Quad: {
        const Point a = current, c = s.p[0], e = s.p[1];
        add(e.x, e.y);
        auto at = [&](double t, double p0, double p1, double p2) {
          const double u = 1 - t;
          return u * u * p0 + 2 * u * t * p1 + t * t * p2;
        };
        if (auto tx = quad_extremum(a.x, c.x, e.x)) add(at(*tx, a.x, c.x, e.x), at(*tx, a.y, c.y, e.y));
        if (auto ty = quad_extremum(a.y, c.y, e.y)) add(at(*ty, a.x, c.x, e.x), at(*ty, a.y, c.y, e.y));
        current = e;
        break;
      }
      case PathOp::Cubic: {
        const Point p0 = current, p1 = s.p[0], p2 = s.p[1], p3 = s.p[2];
        add(p3.x, p3.y);
        auto at = [](double t, double a, double b2, double c, double d) {
          const double u = 1 - t;
          return u * u * u * a + 3 * u * u * t * b2 + 3 * u * t * t * c + t * t * t * d;
        };
        auto extrema = [&](double a, double b2, double c, double d) {
          // Derivative / 3: qa·t² + qb·t + qc.
          const double qa = -a + 3 * b2 - 3 * c + d, qb = 2 * (a - 2 * b2 + c), qc = b2 - a;
          std::vector<double> ts;
          // With the square term all but gone, the quadratic formula would divide by nearly zero,
          // so the linear equation is solved. Coordinates 0, 1, 1, 0 give qa = 0, qb = -2, qc = 1
          // and so t = 0.5, where the curve reaches 0.75.
          if (std::abs(qa) < 1e-12) {
            if (qb != 0) ts.push_back(-qc / qb);
          } else {
            const double disc = qb * qb - 4 * qa * qc;
            if (disc >= 0) {
              ts.push_back((-qb + std::sqrt(disc)) / (2 * qa));
              ts.push_back((-qb - std::sqrt(disc)) / (2 * qa));
            }
          }
          for (double t : ts) {
            // Both coordinates are added though just one is at an extreme here. The point lies on
            // the curve, so this cannot make the box too large. Roots outside the open range need
            // no work because the ends are covered by the surrounding code.
            if (t > 0 && t < 1) add(at(t, p0.x, p1.x, p2.x, p3.x), at(t, p0.y, p1.y, p2.y, p3.y));
          }
        };
        extrema(p0.x, p1.x, p2.x, p3.x);
        extrema(p0.y, p1.y, p2.y, p3.y);
        current = p3;
        break;
      }
      case PathOp::Close:
        current = start;
        break;
    }
  }
  if (l > r) return {};
  return {static_cast<float>(l), static_cast<float>(t), static_cast<float>(r), static_cast<float>(b)};
}

// Mapping the control points is enough, because an affine map of a Bézier curve is the curve of
// the mapped points. Unused slots are left as they were.
Path Path::mapped(const Matrix& m) const {
  Path out = *this;
  for (Segment& s : out.segments) {
    for (int i = 0; i < point_count(s.op); ++i) s.p[static_cast<std::size_t>(i)] = map_point(m, s.p[static_cast<std::size_t>(i)]);
  }
  return out;
}

// Any text but "evenodd" means non-zero, the empty string included.
FillRule fill_rule(const std::string& rule) { return rule == "evenodd" ? FillRule::EvenOdd : FillRule::NonZero; }

std::span<const std::string_view> composite_names() { return kComposites; }
bool is_composite_name(std::string_view name) { return std::ranges::find(kComposites, name) != std::end(kComposites); }

// Looks at sizes and settings but not inside the path commands; malformed commands are refused
// later by build_canvas_path. The clip command limit applies to all clips of the draw together, so
// many small clips can exceed it as well as one large clip.
bool validate_canvas_draw(const Draw& draw) {
  if (!valid_effects(draw.effects)) return false;
  if (!unit(draw.alpha) || !finite_all(draw.transform)) return false;
  if (draw.path.size() > kMaxPathCommands || draw.clips.size() > kMaxClips) return false;
  std::size_t clip_commands = 0;
  for (const Clip& clip : draw.clips) clip_commands += clip.path.size();
  if (clip_commands > kMaxClipCommands) return false;
  if (draw.stroke && !valid_stroke(*draw.stroke)) return false;
  return valid_paint(draw.paint);
}

namespace {

// The command's opcode; none when it is empty or holds a value that is not finite or lies past the float range.
std::optional<int> command_opcode(const PathCommand& command) {
  constexpr double kFloatMax = 3.4028234663852886e38;
  if (command.empty()) return std::nullopt;
  for (double v : command) {
    if (!std::isfinite(v) || std::abs(v) > kFloatMax) return std::nullopt;
  }
  // Clamping before the cast keeps the conversion within int's range, and the cast drops any
  // fraction: 1.7 reads as 1, -3 as 0 and 300 as 255.
  return static_cast<int>(std::clamp(command[0], 0.0, 255.0));
}

// Reads two values without a bounds check, so the caller must have checked the command's length.
// The narrowing is in range because command_opcode has already refused values past the float
// range.
Point command_point(const PathCommand& command, std::size_t i) {
  return Point{static_cast<float>(command[i]), static_cast<float>(command[i + 1])};
}

}  // namespace

// Accepts four corners, or five when the last repeats the first, with sides that alternate between
// exactly level and exactly upright, starting with either. Opposite corners p[0] and p[2] then
// span the box, whichever way round it was drawn: (4, 3), (0, 3), (0, 0), (4, 0) gives 0, 0, 4, 3.
// A box without width or height still counts.
std::optional<Bounds> rect_of_points(std::span<const Point> p) {
  std::size_t n = p.size();
  if (n == 5 && !(p[4] == p[0])) return std::nullopt;
  if (n < 4 || n > 5) return std::nullopt;
  const bool horizontal_first = p[0].y == p[1].y && p[1].x == p[2].x && p[2].y == p[3].y && p[3].x == p[0].x;
  const bool vertical_first = p[0].x == p[1].x && p[1].y == p[2].y && p[2].x == p[3].x && p[3].y == p[0].y;
  if (!horizontal_first && !vertical_first) return std::nullopt;
  return Bounds{std::min(p[0].x, p[2].x), std::min(p[0].y, p[2].y), std::max(p[0].x, p[2].x), std::max(p[0].y, p[2].y)};
}

std::optional<Bounds> rect_of_commands(const PathCommands& commands) {
  std::size_t n = commands.size();
  // A trailing close is optional, so lists with and without it give the same rectangle. Four or
  // five commands must remain: one move and then lines.
  if (n > 0 && commands[n - 1].size() == 1 && command_opcode(commands[n - 1]) == static_cast<int>(PathOp::Close)) --n;
  if (n < 4 || n > 5) return std::nullopt;
  std::array<Point, 5> points;
  for (std::size_t i = 0; i < n; ++i) {
    const PathOp op = i == 0 ? PathOp::Move : PathOp::Line;
    if (commands[i].size() != 3 || command_opcode(commands[i]) != static_cast<int>(op)) return std::nullopt;
    points[i] = command_point(commands[i], 1);
  }
  return rect_of_points(std::span<const Point>(points.data(), n));
}

namespace {

// A conic piece is cut into at most 2^this quadratics.
constexpr int kMaxConicHalvings = 5;
// The quadratics the arcs of one path may make in all, beyond one for each arc command: arcs of a radius past a
// few hundred pixels take 32 to 128 each, so the bound lies well above the commands', keeping a path of arcs
// within tens of megabytes.
constexpr std::size_t kMaxArcPieces = std::size_t{1} << 20;

// The ends and control points of an arc's conics on the unit circle (each control point over its conic's weight),
// which depend on the arc's start and sweep alone. A page draws arcs of the same angles over and over (whole circles
// above all), so the last arc's are kept.
struct UnitArc {
  // These bits spell a NaN, which no arc brings here because command_opcode refuses values that
  // are not finite. The first lookup on a thread therefore misses and fills the cache.
  std::uint64_t start = ~std::uint64_t{0};  // the bits of the start and the sweep they were worked out for
  std::uint64_t sweep = 0;
  std::array<double, 2> from{};
  struct Piece {
    double w;
    std::array<double, 2> control, to;
  };
  // Five and not four: add_arc lets a sweep exceed a whole turn by up to 1e-9, and such a
  // remainder above 1e-12 becomes a fifth, tiny piece.
  std::array<Piece, 5> pieces{};
};

// The count, the quarters and the rest must be derived from the sweep as add_arc does, since the
// cache compares start and sweep alone. The returned reference is to per-thread storage, and the
// next call on the thread with other angles overwrites it.
const UnitArc& unit_arc(double start, double sweep, int count, int quarters, double rest) {
  constexpr double kQuarter = std::numbers::pi / 2;
  thread_local UnitArc arc;
  const auto start_bits = std::bit_cast<std::uint64_t>(start), sweep_bits = std::bit_cast<std::uint64_t>(sweep);
  if (arc.start == start_bits && arc.sweep == sweep_bits) return arc;
  const double direction = sweep < 0 ? -1 : 1;
  arc.from = {std::cos(start), std::sin(start)};
  for (int i = 0; i < count; ++i) {
    const double a0 = start + direction * kQuarter * i;
    const double step = i < quarters ? kQuarter : rest;
    // The last piece ends at start + sweep itself, so small errors in the steps do not move the
    // arc's end.
    const double a1 = i == count - 1 ? start + sweep : a0 + direction * step;
    // A step is at most a quarter turn, so the weight is at least about 0.7071 and the divisions
    // below are sound. For a quarter from angle 0 the control sits 1 / 0.7071 from the centre at
    // 45 degrees, which is the corner (1, 1).
    const double w = std::cos(step / 2), mid = (a0 + a1) / 2;
    arc.pieces[static_cast<std::size_t>(i)] = {w, {std::cos(mid) / w, std::sin(mid) / w}, {std::cos(a1), std::sin(a1)}};
  }
  arc.start = start_bits;
  arc.sweep = sweep_bits;
  return arc;
}

// An arc command cut into conics, a quarter turn from the start at a time and the rest last, each then halved
// into the fewest quadratics (a power of two, at least 2^cuts.fewest_halvings) that each stray at most
// cuts.tolerance from it; a quadratic with a point that is not finite is left out. Through an affine transform a conic stays a conic of the same weight, so
// the pieces are worked out in the ellipse's own frame and their points mapped. None when a point lies past the
// float range, as for any other command.
bool add_arc(PathBuilder& builder, const PathCommand& c, const ArcCuts& cuts, std::size_t& pieces) {
  constexpr double kFloatMax = 3.4028234663852886e38;
  constexpr double kQuarter = std::numbers::pi / 2;
  const double x = c[1], y = c[2], rx = c[3], ry = c[4], start = c[6], sweep = c[7];
  const Matrix m{c[8], c[9], c[10], c[11], c[12], c[13]};
  // A sweep of zero succeeds and adds nothing, not even a move. The negated comparisons here and
  // below make a NaN fail instead of slipping through.
  if (!(std::abs(sweep) > 0)) return sweep == 0;
  if (!(std::abs(sweep) <= 4 * kQuarter + 1e-9)) return false;
  const double cr = std::cos(c[5]), sr = std::sin(c[5]);
  // A point of the ellipse's unit frame (the unit circle stands for the ellipse) in device space.
  const auto device = [&](double ux, double uy) {
    const double ex = rx * ux, ey = ry * uy;
    const double px = x + ex * cr - ey * sr, py = y + ex * sr + ey * cr;
    return std::array<double, 2>{m[0] * px + m[2] * py + m[4], m[1] * px + m[3] * py + m[5]};
  };
  // The small addition lets a sweep that rounding left just short of a quarter count as that
  // quarter; the rest is then about zero and makes no piece. A sweep of 5π/4 gives 2 quarters, a
  // rest of π/4 and 3 conics.
  const int quarters = static_cast<int>(std::floor(std::abs(sweep) / kQuarter + 1e-12));
  const double rest = std::abs(sweep) - quarters * kQuarter;
  const int count = quarters + (rest > 1e-12 ? 1 : 0);
  const UnitArc& unit = unit_arc(start, sweep, count, quarters, rest);
  // Used to shape the first conic and not sent to the builder. The first quadratic starts wherever
  // the pen is, so the commands before the arc must already have brought it to the arc's start.
  std::array<double, 2> from = device(unit.from[0], unit.from[1]);
  for (int i = 0; i < count; ++i) {
    // The conic: its ends on the circle, its control point where their tangents meet, weight cos(step / 2).
    const UnitArc::Piece& piece = unit.pieces[static_cast<std::size_t>(i)];
    const double w = piece.w;
    std::array<double, 2> control = device(piece.control[0], piece.control[1]);
    const std::array<double, 2> to = device(piece.to[0], piece.to[1]);
    // A quadratic on the conic's points strays from it by |p0 − 2p1 + p2| · (1 − w) / (4 (1 + w)) at most; each
    // halving quarters that.
    const double spread = std::hypot(from[0] - 2 * control[0] + to[0], from[1] - 2 * control[1] + to[1]);
    double error = spread * (1 - w) / (4 * (1 + w));
    int halvings = 0;
    // A quarter circle of radius 100 has a spread of 141.4 and an error of 6.07; against a
    // tolerance of 0.25 it falls to 1.52, 0.38 and 0.095, so 3 halvings make 8 quadratics. An
    // error that is NaN never passes the test and runs to the cap, which keeps the loop finite.
    while (halvings < kMaxConicHalvings && (halvings < cuts.fewest_halvings || !(error <= cuts.tolerance))) {
      error /= 4;
      ++halvings;
    }
    // The first conic is charged one less, because the arc's own command already accounts for one
    // segment. Four conics of 4 quadratics each add 15.
    pieces += (std::size_t{1} << halvings) - (i == 0 ? 1 : 0);
    // The conic halved `halvings` times, its pieces in order: each halving of (p0, p1, p2; w) meets the conic at
    // (p0 + 2w·p1 + p2) / (2 + 2w), with controls (p0 + w·p1) / (1 + w) and (w·p1 + p2) / (1 + w), weight
    // sqrt((1 + w) / 2) each.
    struct Conic {
      std::array<double, 2> p0, p1, p2;
      double w;
    };
    // Halved from the back in place, so that each piece is read before its halves overwrite it.
    std::array<Conic, std::size_t{1} << kMaxConicHalvings> level;
    level[0] = {from, control, to, w};
    std::size_t made = 1;
    for (int h = 0; h < halvings; ++h, made *= 2) {
      for (std::size_t j = made; j-- > 0;) {
        // This has to be a copy: for j = 0 the first half is written back into level[0] while the
        // second half still needs the old end point.
        const Conic k = level[j];
        const double s = 1 + k.w, nw = std::sqrt(s / 2);
        const std::array<double, 2> q0{(k.p0[0] + k.w * k.p1[0]) / s, (k.p0[1] + k.w * k.p1[1]) / s};
        const std::array<double, 2> q2{(k.w * k.p1[0] + k.p2[0]) / s, (k.w * k.p1[1] + k.p2[1]) / s};
        const std::array<double, 2> on{(q0[0] + q2[0]) / 2, (q0[1] + q2[1]) / 2};
        level[2 * j] = {k.p0, q0, on, nw};
        level[2 * j + 1] = {on, q2, k.p2, nw};
      }
    }
    for (std::size_t j = 0; j < made; ++j) {
      const Conic& k = level[j];
      bool finite = true, in_range = true;
      for (const auto& v : {k.p1, k.p2}) {
        for (double d : v) {
          finite = finite && std::isfinite(d);
          in_range = in_range && std::abs(d) <= kFloatMax;
        }
      }
      // Tested before the range, since infinity and NaN fail the range test too and would then
      // refuse the whole path instead of dropping one piece.
      if (!finite) continue;
      if (!in_range) return false;
      const auto f = [](const std::array<double, 2>& v) {
        return Point{static_cast<float>(v[0]), static_cast<float>(v[1])};
      };
      builder.segment(PathOp::Quad, {f(k.p1), f(k.p2)});
    }
    from = to;
  }
  return true;
}

}  // namespace

std::optional<Path> build_canvas_path(const PathCommands& commands, const ArcCuts& cuts) {
  // Room for each command and the quadratics of a small arc (a whole turn of radius up to about 60 px takes 16),
  // so that a path of a few arcs does not grow its segments piece by piece.
  constexpr std::size_t kSmallArcPieces = 16;
  std::size_t room = commands.size();
  for (const PathCommand& command : commands) {
    // This pass runs before the commands are checked, so the size test must come first: it keeps
    // command[0] from being read in an empty command.
    if (command.size() == kArcCommandSize && command[0] == kArcOpcode) room += kSmallArcPieces;
  }
  PathBuilder builder(room);
  // The quadratics that arcs stand for beyond their own commands, bounded so that a short list of arcs cannot
  // make a huge path.
  std::size_t pieces = 0;
  for (const PathCommand& command : commands) {
    const std::optional<int> opcode_or = command_opcode(command);
    if (!opcode_or) return std::nullopt;
    const int opcode = *opcode_or;
    auto pt = [&](std::size_t i) { return command_point(command, i); };
    switch (opcode) {
      case static_cast<int>(PathOp::Move):
        if (command.size() != 3) return std::nullopt;
        builder.move_to(pt(1));
        break;
      case static_cast<int>(PathOp::Line):
        if (command.size() != 3) return std::nullopt;
        builder.segment(PathOp::Line, {pt(1)});
        break;
      case static_cast<int>(PathOp::Quad):
        if (command.size() != 5) return std::nullopt;
        builder.segment(PathOp::Quad, {pt(1), pt(3)});
        break;
      case static_cast<int>(PathOp::Cubic):
        if (command.size() != 7) return std::nullopt;
        builder.segment(PathOp::Cubic, {pt(1), pt(3), pt(5)});
        break;
      case static_cast<int>(PathOp::Close):
        if (command.size() != 1) return std::nullopt;
        builder.close();
        break;
      case kArcOpcode:
        // The size test stands first because add_arc reads as far as the fourteenth value. The
        // piece limit is tested after the arc is added, so the path can overshoot it by one arc's
        // pieces at most, 5 conics of 32.
        if (command.size() != kArcCommandSize || !add_arc(builder, command, cuts, pieces)) return std::nullopt;
        if (pieces > kMaxArcPieces) return std::nullopt;
        break;
      default:
        return std::nullopt;
    }
  }
  // None comes back here for commands that draw nothing, just as it does above for a refused
  // command, so callers cannot tell the two apart.
  return builder.finish();
}

// For {2, 0, 0, 4, 10, 20} the determinant is 8 and the inverse {0.5, 0, 0, 0.25, -5, -5}. A very
// small determinant can pass the first test and still overflow the divisions, hence the second
// check on the result.
std::optional<Matrix> invert(const Matrix& m) {
  const double det = m[0] * m[3] - m[1] * m[2];
  if (det == 0 || !std::isfinite(det)) return std::nullopt;
  Matrix inv{m[3] / det, -m[1] / det, -m[2] / det, m[0] / det, (m[2] * m[5] - m[3] * m[4]) / det,
             (m[1] * m[4] - m[0] * m[5]) / det};
  if (!finite_all(inv)) return std::nullopt;
  return inv;
}

std::size_t curve_steps(double second_difference, double tolerance) {
  const double root = std::sqrt(second_difference / (8 * tolerance));
  if (!(root > 0)) return 1;
  if (!(root < 4096)) return 4096;
  return static_cast<std::size_t>(ceil_to_int(root));
}

// Scales the counts down together so that no single curve bears the loss. At twice the budget 10
// steps become 5 and 3 become 1. Counts of 0 and 1 stay as they are, so a curve keeps at least its
// chord, and a path of very many curves can still end above the budget.
void fit_flatten_budget(std::span<std::size_t> steps, std::size_t total) {
  if (total <= kFlattenBudget) return;
  const double factor = static_cast<double>(kFlattenBudget) / static_cast<double>(total);
  for (std::size_t& n : steps) {
    if (n > 1) n = std::max<std::size_t>(1, static_cast<std::size_t>(static_cast<double>(n) * factor));
  }
}

// Splits quadratics where they cross x = 0, x = width, y = 0 or y = height, and passes other
// segments through unchanged. The pieces trace the same curve up to float rounding.
Path cut_quads_at_surface_edges(const Path& path, float width, float height) {
  // A cut: where along the piece, and the edge its point lies on (across for a row, down for a column).
  struct Cut {
    double t;
    bool row;
    float at;
  };
  // Where the quadratic coordinate (1 - t)² v0 + 2t(1 - t) v1 + t² v2 meets `edge`, strictly inside the piece.
  const auto meet = [](double v0, double v1, double v2, float edge, bool row, std::vector<Cut>& cuts) {
    // The curve lies within the range of its three values, so an edge outside that range or just
    // touching it cannot be crossed and needs no root finding.
    if (!(std::min({v0, v1, v2}) < edge && std::max({v0, v1, v2}) > edge)) return;
    const double a = v0 - 2 * v1 + v2, b = 2 * (v1 - v0), c = v0 - edge;
    const auto keep = [&](double t) {
      if (t > 0 && t < 1) cuts.push_back({t, row, edge});
    };
    if (std::abs(a) < 1e-12) {
      if (b != 0) keep(-c / b);
      return;
    }
    const double disc = b * b - 4 * a * c;
    if (disc < 0) return;
    // The roots without the cancellation of the textbook form.
    const double q = -0.5 * (b + std::copysign(std::sqrt(disc), b));
    // q is zero when b and the discriminant both are; c / q would then be 0 / 0. The other root is
    // 0 in that case, which keep() drops as the piece's own start.
    if (q != 0) keep(c / q);
    keep(q / a);
  };
  Path out;
  out.segments.reserve(path.segments.size());
  std::vector<Cut> cuts;
  Point current{}, start{};
  for (const Segment& s : path.segments) {
    cuts.clear();
    if (s.op == PathOp::Quad) {
      for (const float row : {0.0f, height}) meet(current.y, s.p[0].y, s.p[1].y, row, true, cuts);
      for (const float column : {0.0f, width}) meet(current.x, s.p[0].x, s.p[1].x, column, false, cuts);
    }
    if (cuts.empty()) {
      out.segments.push_back(s);
      if (s.op == PathOp::Move) start = s.p[0];
      if (s.op == PathOp::Close) current = start;
      else current = s.op == PathOp::Quad ? s.p[1] : s.op == PathOp::Cubic ? s.p[2] : s.p[0];
      continue;
    }
    std::sort(cuts.begin(), cuts.end(), [](const Cut& a, const Cut& b) { return a.t < b.t; });
    // Each cut splits what remains of the piece (de Casteljau at the cut's place in the remainder).
    Point p0 = current, p1 = s.p[0];
    const Point p2 = s.p[1];
    double done = 0;
    for (const Cut& cut : cuts) {
      // Two edges met at the same place, as at a corner of the surface, make one cut; the second
      // would add a piece of no length.
      if (!(cut.t > done)) continue;
      // Turns a place on the whole curve into a place on what is left of it. With cuts at 0.25 and
      // 0.5, the second lies at 0.25 / 0.75, a third of the way along the remainder.
      const double u = (cut.t - done) / (1 - done);
      const auto lerp = [u](Point a, Point b) {
        return Point{static_cast<float>(a.x + (b.x - a.x) * u), static_cast<float>(a.y + (b.y - a.y) * u)};
      };
      const Point q0 = lerp(p0, p1), q1 = lerp(p1, p2);
      // The split point then has one coordinate set to the edge's own value, because rounding to
      // float could leave it slightly to one side and the next piece would cross the edge again.
      Point m = lerp(q0, q1);
      (cut.row ? m.y : m.x) = cut.at;
      out.segments.push_back({PathOp::Quad, {q0, m}});
      p0 = m;
      p1 = q1;
      done = cut.t;
    }
    out.segments.push_back({PathOp::Quad, {p1, p2}});
    current = p2;
  }
  return out;
}

// Replaces curves with lines that stay within the tolerance unless the budget forces fewer steps.
// When a box is given, a curve whose points all lie past the same side of it becomes a single
// chord. Moves, lines and closes are kept as they are.
Path flatten(const Path& path, double tolerance, const std::optional<Bounds>& outside) {
  // The steps of every curve first, so that a path of many huge curves stays within the budget.
  std::vector<std::size_t> steps;
  std::size_t total = 0;
  Point current{};
  auto off_one_side = [&](std::initializer_list<Point> points) {
    if (!outside) return false;
    auto all = [&](auto test) { return std::ranges::all_of(points, test); };
    return all([&](Point p) { return p.x < outside->left; }) || all([&](Point p) { return p.x > outside->right; }) ||
           all([&](Point p) { return p.y < outside->top; }) || all([&](Point p) { return p.y > outside->bottom; });
  };
  for (const Segment& s : path.segments) {
    std::size_t n = 0;
    if (s.op == PathOp::Quad && !off_one_side({current, s.p[0], s.p[1]})) {
      const double ddx = current.x - 2.0 * s.p[0].x + s.p[1].x, ddy = current.y - 2.0 * s.p[0].y + s.p[1].y;
      // The second derivative of a quadratic is constant, twice its second difference. A cubic's
      // varies along the curve but never exceeds six times the larger of its two second
      // differences, which is what the next branch passes.
      n = curve_steps(2 * std::hypot(ddx, ddy), tolerance);
    } else if (s.op == PathOp::Cubic && !off_one_side({current, s.p[0], s.p[1], s.p[2]})) {
      const Point& a = current;
      const double dd = std::max(std::hypot(a.x - 2.0 * s.p[0].x + s.p[1].x, a.y - 2.0 * s.p[0].y + s.p[1].y),
                                 std::hypot(s.p[0].x - 2.0 * s.p[1].x + s.p[2].x, s.p[0].y - 2.0 * s.p[1].y + s.p[2].y));
      n = curve_steps(6 * dd, tolerance);
    } else if (s.op == PathOp::Quad || s.op == PathOp::Cubic) {
      n = 1;  // wholly past one side of the area kept: its chord clips the same
    }
    // One entry for each segment, 0 for those that are not curves, so that the second loop can
    // look up its steps by the same index.
    steps.push_back(n);
    total += n;
    if (s.op != PathOp::Close) current = end_point(s);
  }
  fit_flatten_budget(steps, total);

  Path out;
  current = {};
  for (std::size_t k = 0; k < path.segments.size(); ++k) {
    const Segment& s = path.segments[k];
    const std::size_t n = steps[k];
    switch (s.op) {
      case PathOp::Move:
      case PathOp::Line:
      case PathOp::Close:
        out.segments.push_back(s);
        break;
      case PathOp::Quad:
        // Stops one short of n so that the last line ends on the curve's own end point, not on a
        // computed one. With n of 1 the loop does not run and the chord alone is written.
        for (std::size_t i = 1; i < n; ++i) {
          const double t = static_cast<double>(i) / static_cast<double>(n), u = 1 - t;
          out.segments.push_back(
              {PathOp::Line,
               {Point{static_cast<float>(u * u * current.x + 2 * u * t * s.p[0].x + t * t * s.p[1].x),
                      static_cast<float>(u * u * current.y + 2 * u * t * s.p[0].y + t * t * s.p[1].y)}}});
        }
        out.segments.push_back({PathOp::Line, {s.p[1]}});
        break;
      case PathOp::Cubic: {
        const Point& a = current;
        const Point& b = s.p[0];
        const Point& c = s.p[1];
        const Point& d = s.p[2];
        for (std::size_t i = 1; i < n; ++i) {
          const double t = static_cast<double>(i) / static_cast<double>(n), u = 1 - t;
          const double w0 = u * u * u, w1 = 3 * u * u * t, w2 = 3 * u * t * t, w3 = t * t * t;
          out.segments.push_back({PathOp::Line,
                                  {Point{static_cast<float>(w0 * a.x + w1 * b.x + w2 * c.x + w3 * d.x),
                                         static_cast<float>(w0 * a.y + w1 * b.y + w2 * c.y + w3 * d.y)}}});
        }
        out.segments.push_back({PathOp::Line, {d}});
        break;
      }
    }
    if (s.op != PathOp::Close) current = end_point(s);
  }
  return out;
}

namespace {

// Walks one subpath through the dash pattern, emitting the "on" pieces. Parts of the line that cannot reach the
// visible area are skipped by moving the phase alone, so a far-reaching line costs no dashes there.
class DashWalker {
 public:
  DashWalker(std::span<const float> intervals, double sum, double offset, Path& out)
      : intervals_(intervals), sum_(sum), out_(out) {
    // Finds where in the pattern the line starts. With intervals {4, 2} an offset of 5 leaves 1
    // unit of the gap, and an offset of -1 is wrapped to 5 and gives the same. The sum must be
    // above zero, which dash_path checks before it makes a walker.
    double phase = std::fmod(offset, sum);
    if (phase < 0) phase += sum;
    while (phase >= intervals_[index_]) {
      phase -= intervals_[index_];
      next();
    }
    left_ = intervals_[index_] - phase;
  }

  // Draws from a to b and leaves an unfinished dash in dash_, so a dash bends round a corner into
  // the next call. For {4, 2} and a line of 10 it emits 0 to 4, skips to 6 and holds 6 to 10,
  // which goes out with the next walk, skip or finish.
  void walk(Point a, Point b) {
    if (on() && dash_.empty()) dash_.push_back(a);
    const double seg = length(a, b);
    double done = 0;
    while (seg - done > left_) {
      done += left_;
      const Point at = lerp(a, b, done / seg);
      if (on()) {
        dash_.push_back(at);
        emit();
      } else {
        dash_ = {at};
      }
      next();
      left_ = intervals_[index_];
    }
    left_ -= seg - done;
    if (on()) dash_.push_back(b);
  }

  // Moves the phase on by `distance` without drawing; a dash under way ends where the skip begins.
  void skip(double distance) {
    if (on()) emit();
    dash_.clear();
    if (distance < left_) {
      left_ -= distance;
      return;
    }
    // Whole repeats of the pattern are dropped by fmod, so the cost does not grow with the
    // distance. With {4, 2}, 1 unit left in a dash and a skip of 100, 99 reduces to 3; 2 of that
    // use up the gap, and 3 units of the next dash remain.
    distance = std::fmod(distance - left_, sum_);
    next();
    left_ = intervals_[index_];
    while (distance >= left_) {
      distance -= left_;
      next();
      left_ = intervals_[index_];
    }
    left_ -= distance;
  }

  void finish() {
    if (on()) emit();
    dash_.clear();
  }

  [[nodiscard]] std::size_t dashes() const { return dashes_; }

 private:
  // Even entries draw and odd ones are gaps. This holds over the wrap in next() only for an even
  // number of intervals, which is why dash_path refuses an odd one.
  [[nodiscard]] bool on() const { return index_ % 2 == 0; }
  void next() { index_ = (index_ + 1) % intervals_.size(); }
  void emit() {
    if (dash_.size() >= 2) {
      append_polyline(out_, dash_, false);
      ++dashes_;
    }
    dash_.clear();
  }

  std::span<const float> intervals_;
  double sum_;
  Path& out_;
  std::size_t index_ = 0;
  double left_ = 0;
  std::vector<Point> dash_;
  std::size_t dashes_ = 0;
};

}  // namespace

std::optional<Path> dash_path(const Path& flat, std::span<const float> intervals, float offset,
                              const std::optional<Bounds>& keep) {
  if (intervals.size() < 2 || intervals.size() % 2 != 0 || !std::isfinite(offset)) return std::nullopt;
  double sum = 0;
  for (float v : intervals) {
    if (v < 0) return std::nullopt;
    sum += v;
  }
  // A pattern of zeros would never advance along the line, so it is refused; written this way, the
  // test also catches a NaN among the intervals.
  if (!(sum > 0) || !std::isfinite(sum)) return std::nullopt;

  Path out;
  for (const Polyline& line : polylines(flat)) {
    std::vector<Point> points = line.points;
    // Repeating the first point gives the closing side its dashes too. Output pieces are open, so
    // a dash that ends at the seam is not joined to the one that starts there.
    if (line.closed && points.size() > 1) points.push_back(points.front());
    // A new walker for each subpath makes the pattern start again at the offset.
    DashWalker walker(intervals, sum, offset, out);
    for (std::size_t i = 1; i < points.size(); ++i) {
      const Point a = points[i - 1], b = points[i];
      if (!keep) {
        walker.walk(a, b);
      } else {
        const double seg = length(a, b);
        const auto inside = clip_segment(a, b, keep->left, keep->top, keep->right, keep->bottom);
        if (!inside) {
          walker.skip(seg);
        } else {
          // The skip, the walk and the second skip together cover the whole segment, so the dashes
          // beyond the box stay in step. For a segment of 10 inside from 0.2 to 0.6 these are 2, 4
          // and 4.
          if (inside->first > 0) walker.skip(seg * inside->first);
          walker.walk(lerp(a, b, inside->first), lerp(a, b, inside->second));
          if (inside->second < 1) walker.skip(seg * (1 - inside->second));
        }
      }
      if (walker.dashes() > kMaxDashes) return std::nullopt;
    }
    walker.finish();
    if (walker.dashes() > kMaxDashes) return std::nullopt;
  }
  return out;
}

// The furthest the pen's ink can lie from the centre line, in user space. Width 10 with miter
// joins and a limit of 10 reaches 50; a square cap's corner reaches the half width times the root
// of 2. The factor starts at 1, so a miter limit below 1 does not shrink it.
double PreparedStroke::reach() const {
  double factor = 1;
  if (join == LineJoin::Miter) factor = std::max(factor, miter);
  if (cap == LineCap::Square) factor = std::max(factor, std::sqrt(2.0));
  return width / 2 * factor;
}

// The pen's reach is added before the transform, because the pen is itself shaped by it. All four
// corners are mapped since a rotation or skew can make any of them the outermost.
Bounds PreparedStroke::device_bounds() const {
  const Bounds b = centre.bounds();
  const double r = reach();
  const double xs[2] = {b.left - r, b.right + r}, ys[2] = {b.top - r, b.bottom + r};
  double l = std::numeric_limits<double>::infinity(), t = l, rr = -l, bb = -l;
  for (double x : xs) {
    for (double y : ys) {
      const double dx = transform[0] * x + transform[2] * y + transform[4];
      const double dy = transform[1] * x + transform[3] * y + transform[5];
      l = std::min(l, dx);
      t = std::min(t, dy);
      rr = std::max(rr, dx);
      bb = std::max(bb, dy);
    }
  }
  auto f = [](double v) { return static_cast<float>(v); };
  return {f(l), f(t), f(rr), f(bb)};
}

std::optional<PreparedStroke> stroke_canvas_path(const Path& path, const StrokeStyle& stroke,
                                                 const Matrix& transform, const std::optional<Bounds>& visible) {
  // The path comes in already transformed, so it is taken back to user space, where the width and
  // dashes are measured. A transform that cannot be inverted, such as a scale of 0, gives no
  // stroke.
  const std::optional<Matrix> inverse = invert(transform);
  if (!inverse) return std::nullopt;
  PreparedStroke out;
  out.transform = transform;
  out.width = stroke.width;
  out.miter = stroke.miter;
  out.cap = stroke.cap == "round" ? LineCap::Round : stroke.cap == "square" ? LineCap::Square : LineCap::Butt;
  out.join = stroke.join == "round" ? LineJoin::Round : stroke.join == "bevel" ? LineJoin::Bevel : LineJoin::Miter;
  out.centre = prune_for_stroke(path.mapped(*inverse));
  if (std::ranges::any_of(stroke.dash, [](double d) { return d > 0; })) {
    // The path is flattened in user space but judged on screen, so the tolerance shrinks with
    // magnification: at a scale of 4 it is 0.025. The lower bound of 1 keeps it from growing past
    // 0.1 when the transform shrinks.
    const float scale = std::max({std::hypot(static_cast<float>(transform[0]), static_cast<float>(transform[1])),
                                  std::hypot(static_cast<float>(transform[2]), static_cast<float>(transform[3])), 1.0f});
    std::vector<float> intervals(stroke.dash.begin(), stroke.dash.end());
    // Dashes that cannot reach the visible area are left out: the user-space box whose image covers it, grown
    // by twice the pen's reach.
    std::optional<Bounds> keep;
    if (visible) {
      const double xs[2] = {visible->left, visible->right}, ys[2] = {visible->top, visible->bottom};
      double l = std::numeric_limits<double>::infinity(), t = l, r = -l, b = -l;
      for (double x : xs) {
        for (double y : ys) {
          const double ux = (*inverse)[0] * x + (*inverse)[2] * y + (*inverse)[4];
          const double uy = (*inverse)[1] * x + (*inverse)[3] * y + (*inverse)[5];
          l = std::min(l, ux);
          t = std::min(t, uy);
          r = std::max(r, ux);
          b = std::max(b, uy);
        }
      }
      // reach() reads the width, miter, cap and join, so those must be filled in before this
      // point.
      const double grow = 2 * out.reach() + 1;
      keep = Bounds{static_cast<float>(l - grow), static_cast<float>(t - grow), static_cast<float>(r + grow),
                    static_cast<float>(b + grow)};
    }
    std::optional<Path> dashed =
        dash_path(flatten(out.centre, 0.1 / scale), intervals, static_cast<float>(stroke.offset), keep);
    if (!dashed) return std::nullopt;
    out.centre = std::move(*dashed);
  }
  // Empty when pruning removed all segments or no dash was left to draw; either way there is no
  // stroke to hand on.
  if (out.centre.segments.empty()) return std::nullopt;
  return out;
}

// Written as a negated comparison so that a NaN coordinate counts as far away too.
bool needs_guard_band(const Bounds& b) {
  auto far = [](float v) { return !(std::abs(v) <= kGuardLimit); };
  return far(b.left) || far(b.top) || far(b.right) || far(b.bottom);
}

// Cuts a fill down to the canvas grown by a margin, so far-off points do not reach the caller.
// Each outline is written closed, because filling treats open subpaths as closed. Curves past one
// side of the box may be flattened to their chord since they clip to the same result.
Path guard_fill_path(const Path& path, std::uint32_t width, std::uint32_t height) {
  const double l = -kGuardMargin, t = -kGuardMargin, r = width + kGuardMargin, b = height + kGuardMargin;
  Path out;
  const Bounds keep{static_cast<float>(l), static_cast<float>(t), static_cast<float>(r), static_cast<float>(b)};
  for (const Polyline& line : polylines(flatten(path, 0.1, keep))) {
    const std::vector<Point> clipped = clip_polygon(line.points, l, t, r, b);
    append_polyline(out, clipped, true);
  }
  return out;
}

PreparedStroke guard_stroke(const PreparedStroke& stroke, std::uint32_t width, std::uint32_t height) {
  PreparedStroke out = stroke;
  // The other settings are copied and just the centre line is rebuilt; if the transform cannot be
  // inverted, the result is a stroke with an empty centre.
  out.centre = {};
  const std::optional<Matrix> inverse = invert(stroke.transform);
  if (!inverse) return out;
  // The user-space box whose image covers the canvas grown by the margin, grown by the pen's reach.
  const double xs[2] = {-kGuardMargin, width + kGuardMargin}, ys[2] = {-kGuardMargin, height + kGuardMargin};
  double l = std::numeric_limits<double>::infinity(), t = l, r = -l, b = -l;
  for (double x : xs) {
    for (double y : ys) {
      const Point u = map_point(*inverse, Point{static_cast<float>(x), static_cast<float>(y)});
      l = std::min<double>(l, u.x);
      t = std::min<double>(t, u.y);
      r = std::max<double>(r, u.x);
      b = std::max<double>(b, u.y);
    }
  }
  const double reach = stroke.reach();
  l -= reach;
  t -= reach;
  r += reach;
  b += reach;
  const float scale = std::max({std::hypot(static_cast<float>(stroke.transform[0]), static_cast<float>(stroke.transform[1])),
                                std::hypot(static_cast<float>(stroke.transform[2]), static_cast<float>(stroke.transform[3])),
                                1.0f});
  for (const Polyline& line : polylines(flatten(stroke.centre, 0.1 / scale))) {
    std::vector<Point> points = line.points;
    // A subpath wholly inside keeps its closed flag and so its join at the seam. One that must be
    // cut is written as open pieces instead; their new ends lie beyond the pen's reach of the
    // grown canvas, so the caps there do not show.
    const bool whole = std::ranges::all_of(points, [&](Point p) { return p.x >= l && p.x <= r && p.y >= t && p.y <= b; });
    if (whole) {
      append_polyline(out.centre, points, line.closed);
      continue;
    }
    if (line.closed && points.size() > 1) points.push_back(points.front());
    std::vector<Point> piece;
    for (std::size_t i = 1; i < points.size(); ++i) {
      const auto kept = clip_segment(points[i - 1], points[i], l, t, r, b);
      if (!kept) {
        append_polyline(out.centre, piece, false);
        piece.clear();
        continue;
      }
      const Point a = lerp(points[i - 1], points[i], kept->first);
      const Point c = lerp(points[i - 1], points[i], kept->second);
      // The entry point is needed just when a piece begins; after that the segment starts where
      // the last one ended. A segment that leaves the box before its end closes the piece, so the
      // next entry starts a new one and no line joins the two.
      if (piece.empty()) piece.push_back(a);
      piece.push_back(c);
      if (kept->second < 1) {
        append_polyline(out.centre, piece, false);
        piece.clear();
      }
    }
    append_polyline(out.centre, piece, false);
  }
  return out;
}

namespace {

// 1 / 0.00008: the hit test's flattening tolerance is 0.00008 pixels.
constexpr double kHitScale = 12499.999999999998;

// Pieces of a curve whose squared, scaled second difference is `e`: the smallest n with e <= n^4 while that is at
// most 24, else the fourth root of e, capped.
double hit_pieces(double e) {
  if (e <= 331776.015625) {
    // Each value let in here rounds as a float to at most 331776, the fourth power of 24, so the
    // fallback of 24 is right. An e of 20 lies between 16 and 81 and gives 3. Above the limit the
    // result may have a fraction, which add_curve allows for.
    const float ef = static_cast<float>(e);
    for (int n = 1; n < 24; ++n) {
      const float n4 = static_cast<float>(n) * n * n * n;
      if (ef <= n4) return n;
    }
    return 24;
  }
  return std::min(std::max(1.0, std::pow(e, 0.25)), static_cast<double>(kMaxHitPieces));
}

double squared_length(double x, double y) { return x * x + y * y; }

struct HitTest {
  double x = 0;
  double y = 0;
  bool on_edge = false;
  int winding = 0;
  std::size_t segments = 0;

  // False once the path has made too many segments.
  bool add(Point a, Point b) {
    if (++segments > kMaxHitSegments) return false;
    const double x0 = a.x, y0 = a.y, x1 = b.x, y1 = b.y;
    const double cross = (y - y0) * (x1 - x0) - (x - x0) * (y1 - y0);
    // The point is on the edge when it is within the segment's box and nearly on its line. A
    // segment of no length is left out, as its cross product is zero whatever the point.
    if ((x0 != x1 || y0 != y1) && x >= std::min(x0, x1) && x <= std::max(x0, x1) && y >= std::min(y0, y1) &&
        y <= std::max(y0, y1) && std::abs(cross) < 0.000001) {
      on_edge = true;
    }
    // Counts crossings on the side of larger x. The range takes in the lower end and leaves out
    // the upper, so a corner shared by two segments counts once and level segments not at all. For
    // the square (0, 0), (10, 0), (10, 10), (0, 10) and the point (5, 5), only the side at x = 10
    // counts, giving a winding of 1.
    if (y0 <= y && y < y1 && cross > 0) ++winding;
    if (y1 <= y && y < y0 && cross < 0) --winding;
    return true;
  }

  // Appends the curve's pieces from `from` through `at` (t in 0..1), ending exactly at `end`.
  template <typename At>
  bool add_curve(Point& from, double e, Point end, At at) {
    const double n = hit_pieces(e);
    // n may have a fraction: for 31.62 the steps are k / 31.62 for k up to 30, and a last, longer
    // piece runs to the exact end, 31 in all.
    const auto whole = static_cast<std::size_t>(std::floor(n));
    for (std::size_t k = 1; k < whole; ++k) {
      const Point next = at(static_cast<double>(k) / n);
      if (!add(from, next)) return false;
      from = next;
    }
    if (!add(from, end)) return false;
    from = end;
    return true;
  }
};

}  // namespace

// Walks the path as a fill would, closing each open subpath with a line back to its start. A point
// on an edge is inside under either rule. When the path makes too many segments the answer is
// false, even if an edge had already been hit.
bool path_contains(const Path& path, FillRule rule, double x, double y) {
  HitTest test{.x = x, .y = y};
  Point start;
  Point current;
  bool open = false;
  const auto close = [&] {
    if (open && !test.add(current, start)) return false;
    current = start;
    open = false;
    return true;
  };
  for (const Segment& s : path.segments) {
    switch (s.op) {
      case PathOp::Move:
        if (!close()) return false;
        start = current = s.p[0];
        open = true;
        break;
      case PathOp::Line:
        if (!test.add(current, s.p[0])) return false;
        current = s.p[0];
        open = true;
        break;
      case PathOp::Quad: {
        const Point p0 = current, p1 = s.p[0], p2 = s.p[1];
        const double dx = p0.x - 2.0 * p1.x + p2.x, dy = p0.y - 2.0 * p1.y + p2.y;
        // The length is squared because hit_pieces takes a fourth root, which leaves the square
        // root of the scaled second difference. A second difference of 1 gives 2 · 12500 = 25000
        // and about 158 pieces before the cap.
        const double e = std::pow(2.0 * std::sqrt(squared_length(dx, dy)) * kHitScale, 2);
        const auto at = [&](double t) {
          const double u = 1 - t;
          return Point{static_cast<float>(u * u * p0.x + 2 * u * t * p1.x + t * t * p2.x),
                       static_cast<float>(u * u * p0.y + 2 * u * t * p1.y + t * t * p2.y)};
        };
        if (!test.add_curve(current, e, p2, at)) return false;
        open = true;
        break;
      }
      case PathOp::Cubic: {
        const Point p0 = current, p1 = s.p[0], p2 = s.p[1], p3 = s.p[2];
        const double a = squared_length(6.0 * (p0.x - 2.0 * p1.x + p2.x), 6.0 * (p0.y - 2.0 * p1.y + p2.y));
        const double b = squared_length(6.0 * (p1.x - 2.0 * p2.x + p3.x), 6.0 * (p1.y - 2.0 * p2.y + p3.y));
        const double e = std::max(a, b) * kHitScale * kHitScale;
        const auto at = [&](double t) {
          const double u = 1 - t;
          const double w0 = u * u * u, w1 = 3 * u * u * t, w2 = 3 * u * t * t, w3 = t * t * t;
          return Point{static_cast<float>(w0 * p0.x + w1 * p1.x + w2 * p2.x + w3 * p3.x),
                       static_cast<float>(w0 * p0.y + w1 * p1.y + w2 * p2.y + w3 * p3.y)};
        };
        if (!test.add_curve(current, e, p3, at)) return false;
        open = true;
        break;
      }
      case PathOp::Close:
        if (!close()) return false;
        break;
    }
  }
  if (!close()) return false;
  if (test.on_edge) return true;
  // The remainder is compared with zero and not with 1, since a winding of -1 leaves -1.
  return rule == FillRule::EvenOdd ? (test.winding % 2) != 0 : test.winding != 0;
}

}  // namespace zog::draw::canvas2d
