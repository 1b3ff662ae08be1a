#include "zog-draw/canvas2d/raster/stroker.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "zog-draw/canvas2d/raster/scan.h"

namespace zog::draw::canvas2d {
namespace {

struct Vec {
  double x = 0;
  double y = 0;
};

Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y}; }
Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y}; }
Vec operator-(Vec a) { return {-a.x, -a.y}; }
Vec operator*(Vec a, double k) { return {a.x * k, a.y * k}; }
double dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y; }
double cross(Vec a, Vec b) { return a.x * b.y - a.y * b.x; }
// A quarter turn from x towards y.
Vec perpendicular(Vec a) { return {-a.y, a.x}; }
Vec rotated(Vec a, double cos_t, double sin_t) { return {a.x * cos_t - a.y * sin_t, a.x * sin_t + a.y * cos_t}; }
Vec vec(Point p) { return {p.x, p.y}; }

// The control of a piece that is a line, where the controls of a subpath's pieces are kept.
constexpr Vec kLine{std::numeric_limits<double>::quiet_NaN(), 0};

// The control at `i` of `controls`, which holds them up to the last piece that is a quadratic, or null for a line.
const Vec* control_at(const std::vector<Vec>& controls, std::size_t i) {
  return i < controls.size() && !std::isnan(controls[i].x) ? &controls[i] : nullptr;
}

// The largest factor by which the transform stretches a length: its larger singular value.
double largest_scale(const Matrix& m) {
  const double t = m[0] * m[0] + m[1] * m[1] + m[2] * m[2] + m[3] * m[3];
  const double d = m[0] * m[3] - m[1] * m[2];
  return std::sqrt((t + std::sqrt(std::max(0.0, t * t - 4 * d * d))) / 2);
}

// One subpath of the centre line in pieces: its points (no two in a row alike), whether each point ends a segment
// of the path, where the stroke's join applies (the points inside a flattened curve join round), and which pieces
// are quadratics kept whole, whose sides are offset as curves.
struct Polyline {
  std::vector<Vec> points;
  std::vector<bool> corner;
  // The control point of the piece that ends at each point, kLine for a line, up to the last quadratic (empty for
  // a subpath of lines); the first point's is the closing piece's, when the subpath is closed.
  std::vector<Vec> control;
  bool closed = false;
};

class Flattener {
 public:
  Flattener(double tolerance, double half_width) : tolerance_(tolerance), half_(half_width) {}

  std::vector<Polyline> run(const Path& centre) {
    // The steps of every curve first, so that a path of many huge curves stays within the budget.
    std::vector<std::size_t> steps;
    std::size_t total = 0;
    Vec current;
    for (const Segment& s : centre.segments) {
      std::size_t n = 0;
      if (s.op == PathOp::Quad) {
        const Vec a = current, b = vec(s.p[0]), c = vec(s.p[1]);
        if (!offsets_well(a, b, c)) {
          const double d = std::hypot(a.x - 2 * b.x + c.x, a.y - 2 * b.y + c.y);
          n = std::bit_ceil(curve_steps(2 * d * outer_edge(d / 4, c - a), tolerance_));
        }
        current = c;
      } else if (s.op == PathOp::Cubic) {
        const Vec a = current, b = vec(s.p[0]), c = vec(s.p[1]), d = vec(s.p[2]);
        const double dd = std::max(std::hypot(a.x - 2 * b.x + c.x, a.y - 2 * b.y + c.y),
                                   std::hypot(b.x - 2 * c.x + d.x, b.y - 2 * c.y + d.y));
        const Vec bow = (b + c - a - d) * (3.0 / 8);
        n = std::bit_ceil(curve_steps(6 * dd * outer_edge(std::hypot(bow.x, bow.y), d - a), tolerance_));
        current = d;
      } else if (s.op != PathOp::Close) {
        current = vec(s.p[0]);
      }
      steps.push_back(n);
      total += n;
    }
    fit_flatten_budget(steps, total);

    current = {};
    for (std::size_t k = 0; k < centre.segments.size(); ++k) {
      const Segment& s = centre.segments[k];
      switch (s.op) {
        case PathOp::Move:
          finish();
          start_ = vec(s.p[0]);
          begin(start_);
          current = start_;
          break;
        case PathOp::Line:
          ensure_open(current);
          add(vec(s.p[0]), true);
          current = vec(s.p[0]);
          break;
        case PathOp::Quad: {
          ensure_open(current);
          const Vec a = current, b = vec(s.p[0]), c = vec(s.p[1]);
          if (steps[k] == 0) {
            add(c, true, &b);
            current = c;
            break;
          }
          for (std::size_t i = 1; i < steps[k]; ++i) {
            const double t = static_cast<double>(i) / static_cast<double>(steps[k]), u = 1 - t;
            add(a * (u * u) + b * (2 * u * t) + c * (t * t), false);
          }
          add(c, true);
          current = c;
          break;
        }
        case PathOp::Cubic: {
          ensure_open(current);
          const Vec a = current, b = vec(s.p[0]), c = vec(s.p[1]), d = vec(s.p[2]);
          for (std::size_t i = 1; i < steps[k]; ++i) {
            const double t = static_cast<double>(i) / static_cast<double>(steps[k]), u = 1 - t;
            add(a * (u * u * u) + b * (3 * u * u * t) + c * (3 * u * t * t) + d * (t * t * t), false);
          }
          add(d, true);
          current = d;
          break;
        }
        case PathOp::Close:
          if (open_) {
            add(start_, true);
            lines_.back().closed = true;
            finish();
          }
          current = start_;
          break;
      }
    }
    finish();
    return std::move(lines_);
  }

 private:
  void begin(Vec p) {
    lines_.push_back({{p}, {true}, {}, false});
    open_ = true;
  }
  void ensure_open(Vec current) {
    if (!open_) {
      start_ = current;
      begin(current);
    }
  }
  void add(Vec p, bool corner, const Vec* control = nullptr) {
    Polyline& line = lines_.back();
    if (p.x == line.points.back().x && p.y == line.points.back().y) {
      if (corner) line.corner.back() = true;
      return;
    }
    line.points.push_back(p);
    line.corner.push_back(corner);
    if (control != nullptr) {
      line.control.resize(line.points.size() - 1, kLine);
      line.control.push_back(*control);
    }
  }
  void finish() {
    if (!open_) return;
    open_ = false;
    Polyline& line = lines_.back();
    if (line.points.size() < 2) {
      lines_.pop_back();
      return;
    }
    if (line.closed) {
      // The closing point repeats the first; the first point takes the join between the last line and the first,
      // and the last piece's control.
      if (line.control.size() == line.points.size()) {
        line.control.front() = line.control.back();
        line.control.pop_back();
      }
      line.points.pop_back();
      line.corner.pop_back();
      line.corner.front() = true;
    }
  }

  // Whether the quadratic a, b, c is stroked as offset quadratics: its ends apart and its control off both ends.
  // A bend tighter than the pen's radius is offset too: its inner side then folds back past the centre line and is
  // filled so, as the browser fills it (a quarter arc of radius 10 stroked 60 wide shows its folded side as a wedge
  // beyond the centre; a whole circle stroked wider than it is keeps a hole).
  [[nodiscard]] static bool offsets_well(Vec a, Vec b, Vec c) {
    const Vec ab = b - a, bc = c - b;
    return !(a.x == c.x && a.y == c.y) && !(ab.x == 0 && ab.y == 0) && !(bc.x == 0 && bc.y == 0);
  }

  // How much more the pen's outer edge bends than a curve that strays `sag` from its chord: the edge lies half the
  // width further from the centre of the curve's bend, whose radius is about chord² / (8 · sag).
  [[nodiscard]] double outer_edge(double sag, Vec chord) const {
    const double squared = chord.x * chord.x + chord.y * chord.y;
    if (!(sag > 0)) return 1;
    return 1 + std::min(64.0, squared > 0 ? 8 * half_ * sag / squared : 64.0);
  }

  double tolerance_;
  double half_;
  std::vector<Polyline> lines_;
  Vec start_;
  bool open_ = false;
};

class Outliner {
 public:
  Outliner(const PreparedStroke& stroke, double scale)
      : m_(stroke.transform), half_(stroke.width / 2), scale_(scale), join_(stroke.join), cap_(stroke.cap),
        miter_(stroke.miter) {
    // Arcs are cut at the angle whose chord strays the tolerance from a circle of the pen's radius on the device.
    const double radius = half_ * scale;
    arc_step_ = radius > kStrokeTolerance ? 2 * std::acos(1 - kStrokeTolerance / radius) : std::numbers::pi;
  }

  // Round joins and caps at `corners` points in all share the flattening budget: a wide pen's arcs are cut into
  // fewer lines each rather than a path of many corners making billions.
  void budget_arcs(std::size_t corners) {
    const double fewest = std::numbers::pi * static_cast<double>(corners) / static_cast<double>(kFlattenBudget);
    arc_step_ = std::max(arc_step_, fewest);
  }

  void subpath(const Polyline& line) {
    const std::size_t n = line.points.size();
    starts_.resize(n);
    ends_.resize(n);
    lengths_.resize(n);
    curved_.assign(n, false);
    any_curved_ = !line.control.empty();
    const std::size_t chords = line.closed ? n : n - 1;
    for (std::size_t i = 0; i < chords; ++i) {
      const std::size_t j = (i + 1) % n;
      const Vec d = line.points[j] - line.points[i];
      lengths_[i] = std::hypot(d.x, d.y);
      if (const Vec* control = control_at(line.control, j)) {
        curved_[i] = true;
        starts_[i] = unit(*control - line.points[i]);
        ends_[i] = unit(line.points[j] - *control);
      } else {
        starts_[i] = ends_[i] = d * (1 / lengths_[i]);
      }
    }
    if (line.closed) {
      side_points(line, 1);
      forward(true);
      side_points(line, -1);
      backward(true);
      return;
    }
    // One contour: the first side, the cap at the end, the other side back and the cap at the start.
    side_points(line, 1);
    forward(false);
    cap(line.points.back(), ends_[n - 2]);
    side_points(line, -1);
    backward(false);
    cap(line.points.front(), -starts_[0]);
    out_.segments.push_back({PathOp::Close, {}});
  }

  Path take() { return std::move(out_); }

 private:
  static Vec unit(Vec v) { return v * (1 / std::hypot(v.x, v.y)); }

  // The side of curved piece `i` of the centre line, offset half the width: quadratics through the offset ends
  // whose controls lie where the offset tangents there meet, the piece halved while it turns more than a quarter
  // turn, as the browser offsets a quadratic (its strokes of quadratics turning 57° to 140°, 4 and 10 wide, are
  // byte for byte its fills of the offsets so made; halving on the middle's distance from the true offset, at 0.01
  // to 1 px, leaves 250 to 700 pixels apart).
  void piece(const Polyline& line, std::size_t i, double side) {
    if (!curved_[i]) return;
    const std::size_t j = (i + 1) % line.points.size();
    offset_quad(line.points[i], *control_at(line.control, j), line.points[j], side, 0);
  }

  void offset_quad(Vec a, Vec b, Vec c, double side, int depth) {
    constexpr int kMostHalvings = 6;
    const Vec t0 = unit(b - a), t1 = unit(c - b);
    const Vec oa = a + perpendicular(t0) * (half_ * side), oc = c + perpendicular(t1) * (half_ * side);
    const double den = cross(t0, t1);
    const Vec w = oc - oa;
    Vec control = (oa + oc) * 0.5;
    // A piece that turns more than a quarter turn is halved, and so is one whose offset tangents meet on one side
    // of an end and the other of the other: its side turns back within it. A side that runs back along the whole
    // piece (an inner side folded past the centre line) meets behind both ends and is a curve as it stands.
    bool fits = dot(t0, t1) >= 0;
    if (fits && std::abs(den) > 1e-12) {
      const double s = cross(w, t1) / den, u = cross(t0, w) / den;
      control = oa + t0 * s;
      fits = (s >= 0 && u >= 0) || (s <= 0 && u <= 0);
    }
    if (!fits && depth < kMostHalvings) {
      const Vec ab = (a + b) * 0.5, bc = (b + c) * 0.5, m = (ab + bc) * 0.5;
      offset_quad(a, ab, m, side, depth + 1);
      offset_quad(m, bc, c, side, depth + 1);
      return;
    }
    controls_.resize(side_.size(), kLine);
    side_.push_back(oc);
    controls_.push_back(control);
  }

  // The points of one side (`side` 1 the side a quarter turn from the direction of travel towards y, −1 the
  // other), in the path's direction.
  void side_points(const Polyline& line, double side) {
    side_.clear();
    controls_.clear();
    const std::size_t n = line.points.size();
    const bool closed = line.closed;
    const std::size_t chords = closed ? n : n - 1;
    used_ = 0;
    if (closed) {
      join(line, 0, chords - 1, 0, side, false);
    } else {
      side_.push_back(line.points[0] + perpendicular(starts_[0]) * (half_ * side));
    }
    if (any_curved_) piece(line, 0, side);
    for (std::size_t k = 1; k < n; ++k) {
      if (!closed && k == n - 1) break;
      join(line, k, k - 1, k, side, !any_curved_ || (!curved_[k - 1] && !curved_[k]));
      if (any_curved_) piece(line, k, side);
    }
    if (!closed) side_.push_back(line.points[n - 1] + perpendicular(ends_[n - 2]) * (half_ * side));
  }

  // The points of one side about point `k`, where line `in` ends and line `out` begins.
  void join(const Polyline& line, std::size_t k, std::size_t in, std::size_t out, double side, bool may_cut) {
    const Vec p = line.points[k];
    const Vec din = ends_[in], dout = starts_[out];
    const Vec nin = perpendicular(din) * (half_ * side), nout = perpendicular(dout) * (half_ * side);
    const Vec o1 = p + nin, o2 = p + nout;
    const double turn = cross(din, dout), along = dot(din, dout);
    // The side the path turns away from is the outer one; a turn straight back makes the first side outer.
    const bool outer = side * turn < 0 || (turn == 0 && along < 0 && side > 0);
    if (turn == 0 && along > 0) {
      side_.push_back(o1);
      used_ = 0;
      return;
    }
    if (!outer) {
      // The two sides' offsets cross at x, half the width from both lines: when the corner the lines cut off
      // there (x, o1, p, o2) lies within both lines' rectangles and clear of the one cut at the line's start,
      // the side runs through x. Otherwise it runs through the centre point, which keeps every piece's winding.
      const double sin_t = std::abs(turn);
      const double back = half_ * sin_t;  // how far o2 lies behind p along the line in, and o1 past it along out
      if (may_cut && along >= 0 && lengths_[in] - back >= used_ && back <= lengths_[out]) {
        const double cut = half_ * sin_t / (1 + along);  // tan(θ/2): how far x lies from p along each line
        side_.push_back(o1 - din * cut);
        used_ = back;
        return;
      }
      side_.push_back(o1);
      side_.push_back(p);
      side_.push_back(o2);
      used_ = 0;
      return;
    }
    used_ = 0;
    side_.push_back(o1);
    const double angle = std::atan2(std::abs(turn), along);
    const LineJoin kind = line.corner[k] ? join_ : LineJoin::Round;
    if (kind == LineJoin::Round) {
      const auto steps = static_cast<int>(std::ceil(angle / arc_step_));
      const double sign = turn < 0 || (turn == 0 && side > 0) ? -1 : 1;
      // A bend too slight for any point between (as between the lines of a flattened curve) needs no arc.
      const bool cut = steps > 1 && fill_arc(side_, p, nin, rotated(nin, 0, sign), angle, steps - 1);
      for (int i = cut ? steps : 1; i < steps; ++i) {
        const double t = angle * i / steps;
        side_.push_back(p + rotated(nin, std::cos(t), sign * std::sin(t)));
      }
    } else if (kind == LineJoin::Miter) {
      // The miter's length over the width is 1 / cos(θ/2), θ the turn; past the limit the corner is bevelled.
      const double cos_half = std::sqrt((1 + along) / 2);
      if (cos_half > 0 && 1 / cos_half <= miter_) side_.push_back(p + (nin + nout) * (1 / (1 + along)));
    }
    side_.push_back(o2);
  }

  // The cap at an end point `p` whose line leaves it in direction `d`, from the side just emitted to the other.
  void cap(Vec p, Vec d) {
    const Vec n = perpendicular(d) * half_;
    if (cap_ == LineCap::Square) {
      to(p + n + d * half_, nullptr);
      to(p - n + d * half_, nullptr);
    } else if (cap_ == LineCap::Round) {
      const auto steps = static_cast<int>(std::ceil(std::numbers::pi / arc_step_));
      cap_points_.clear();
      const bool cut = steps > 1 && fill_arc(cap_points_, p, n, d * half_, std::numbers::pi, steps - 1);
      for (int i = cut ? steps : 1; i < steps; ++i) {
        const double t = std::numbers::pi * i / steps;
        cap_points_.push_back(p + n * std::cos(t) + d * (half_ * std::sin(t)));
      }
      for (const Vec& point : cap_points_) to(point, nullptr);
    }
  }

  [[nodiscard]] Point device(Vec v) const {
    return Point{static_cast<float>(m_[0] * v.x + m_[2] * v.y + m_[4]),
                 static_cast<float>(m_[1] * v.x + m_[3] * v.y + m_[5])};
  }
  void to(Vec p, const Vec* control) {
    if (control != nullptr) {
      out_.segments.push_back({PathOp::Quad, {device(*control), device(p)}});
    } else {
      out_.segments.push_back({PathOp::Line, {device(p)}});
    }
  }

  // The side just worked out, in its own direction, from a move to its first point; a closed side is closed.
  void forward(bool closed) {
    const std::size_t m = side_.size();
    out_.segments.push_back({PathOp::Move, {device(side_[0])}});
    for (std::size_t i = 1; i < m; ++i) to(side_[i], control_at(controls_, i));
    if (closed) {
      if (const Vec* control = control_at(controls_, 0)) to(side_[0], control);
      out_.segments.push_back({PathOp::Close, {}});
    }
  }

  // The side just worked out, the other way: each piece keeps its control, which is kept with the point it ends at
  // going forward. A closed side begins with a move and is closed; an open one goes on from the outline's end.
  void backward(bool closed) {
    const std::size_t m = side_.size();
    if (closed) {
      out_.segments.push_back({PathOp::Move, {device(side_[m - 1])}});
    } else {
      to(side_[m - 1], nullptr);
    }
    for (std::size_t i = m - 1; i-- > 0;) to(side_[i], control_at(controls_, i + 1));
    if (closed) {
      if (const Vec* control = control_at(controls_, 0)) to(side_[m - 1], control);
      out_.segments.push_back({PathOp::Close, {}});
    }
  }

  // The points strictly inside the arc p + u·cos t + v·sin t, 0 < t < `angle` (u and v a quarter turn apart, each
  // the pen's radius long), as the browser cuts a round join or cap: as the arc drawn as a path and filled would be
  // cut, in pieces of a quarter turn from its start, each halved into the fewest quadratics that stray at most
  // kArcTolerance from it, each quadratic cut into the lines a fill cuts it into. False, with nothing added, where
  // that takes more than `most` points.
  bool fill_arc(std::vector<Vec>& out, Vec p, Vec u, Vec v, double angle, int most) const {
    constexpr int kMostHalvings = 5;
    constexpr double kQuarterTurn = std::numbers::pi / 2;
    const std::size_t begin = out.size();
    const auto at = [&](double t, double r) { return p + (u * std::cos(t) + v * std::sin(t)) * r; };
    const auto length = [](Vec a) { return std::hypot(a.x, a.y); };
    const int quarters = static_cast<int>(std::floor(angle / kQuarterTurn + 1e-12));
    const double rest = angle - quarters * kQuarterTurn;
    const int count = quarters + (rest > 1e-12 ? 1 : 0);
    for (int i = 0; i < count; ++i) {
      const double a0 = kQuarterTurn * i, step = i < quarters ? kQuarterTurn : rest;
      const double w = std::cos(step / 2);
      const Vec from = at(a0, 1), control = at(a0 + step / 2, 1 / w), to = at(a0 + step, 1);
      double error = length(from - control * 2 + to) * scale_ * (1 - w) / (4 * (1 + w));
      int halvings = 0;
      while (halvings < kMostHalvings && !(error <= kArcTolerance)) {
        error /= 4;
        ++halvings;
      }
      const int pieces = 1 << halvings;
      const double piece = step / pieces, piece_w = std::cos(piece / 2);
      for (int j = 0; j < pieces; ++j) {
        const double b0 = a0 + piece * j;
        const Vec q0 = at(b0, 1), q1 = at(b0 + piece / 2, 1 / piece_w), q2 = at(b0 + piece, 1);
        const std::size_t n = std::bit_ceil(curve_steps(2 * length(q0 - q1 * 2 + q2) * scale_, kFillTolerance));
        for (std::size_t k = 1; k <= n; ++k) {
          if (i == count - 1 && j == pieces - 1 && k == n) break;  // the arc's end is the caller's
          const double t = static_cast<double>(k) / static_cast<double>(n), r = 1 - t;
          out.push_back(q0 * (r * r) + q1 * (2 * r * t) + q2 * (t * t));
          if (out.size() - begin > static_cast<std::size_t>(most)) {
            out.resize(begin);
            return false;
          }
        }
      }
    }
    return true;
  }

  Matrix m_;
  double half_;
  double scale_;
  LineJoin join_;
  LineCap cap_;
  double miter_;
  double arc_step_;
  std::vector<Vec> starts_;  // each piece's direction where it starts, and where it ends
  std::vector<Vec> ends_;
  std::vector<double> lengths_;
  std::vector<bool> curved_;
  bool any_curved_ = false;
  std::vector<Vec> side_;
  std::vector<Vec> controls_;  // the side's controls, as a subpath's are kept
  std::vector<Vec> cap_points_;
  double used_ = 0;  // how far from its start the current line's side is taken by the corner cut there
  Path out_;
};

}  // namespace

Path stroke_outline(const PreparedStroke& stroke) {
  const double scale = largest_scale(stroke.transform);
  if (!(scale > 0) || !std::isfinite(scale)) return {};
  // The centre line's curves are cut into lines as a fill's are (a power of two of them, to the fill's tolerance
  // on the device) for the pen's outer edge: the browser fills its stroke's edges so cut, and they sag as its do.
  Flattener flattener(kFillTolerance / scale, stroke.width / 2);
  Outliner outliner(stroke, scale);
  const std::vector<Polyline> lines = flattener.run(stroke.centre);
  std::size_t corners = 0;
  for (const Polyline& line : lines) corners += line.points.size() + 2;  // its caps, when open
  outliner.budget_arcs(corners);
  for (const Polyline& line : lines) outliner.subpath(line);
  return outliner.take();
}

}  // namespace zog::draw::canvas2d
