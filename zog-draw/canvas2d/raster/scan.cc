#include "zog-draw/canvas2d/raster/scan.h"

#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

namespace zog::draw::canvas2d {
namespace {

// Subunits a pixel: positions are rounded to 1/256 of a pixel, so a pixel's coverage is its exact area under the
// rounded lines, and all sums are exact integers whatever order they are made in.
constexpr int kShift = 8;
constexpr std::int64_t kOne = std::int64_t{1} << kShift;
// Twice a whole pixel's area in square subunits: the unit of a swept cell.
constexpr std::int64_t kFull = 2 * kOne * kOne;
// Within a row's cells heights are kept in finer steps, kRowSteps a subunit, so that where a line crosses a column
// boundary costs its pixels no rounding (a subunit of height there moves up to half a 256th between two pixels).
constexpr std::int64_t kRowSteps = 256;
// A whole pixel's swept value in the cells' unit.
constexpr std::int64_t kCellFull = kFull * kRowSteps;
// Positions stay within 32 bits, so that products of two differences fit in 64.
constexpr std::int64_t kLimit = std::int64_t{3} << 29;
constexpr double kFar = 2.0 * kLimit;
// Scratch space kept between draws: lines of a path, and what depends on their number.
constexpr std::size_t kKeptEdges = std::size_t{1} << 16;

constexpr std::int32_t kNoSlope = INT32_MIN;

struct Fixed {
  std::int64_t x = 0;
  std::int64_t y = 0;
};

// A line with y0 < y1; `dir` is +1 when the path runs down it, −1 when up; `row`, the first row of the box it
// reaches, counted from the box's top.
struct Edge {
  std::int32_t x0, y0, x1, y1;
  std::int32_t dir;
  std::uint32_t row;
  std::int32_t slope = kNoSlope;
};

// What the lines through one pixel add: `cover`, the signed height they cross, and `area`, twice the signed area
// between the pixel's left side and them (each piece's height times the sum of its end offsets in the cell).
struct Cell {
  std::int64_t cover = 0;
  std::int64_t area = 0;
};

struct Scratch {
  std::vector<Edge> edges;
  std::vector<std::size_t> steps;
  std::vector<std::uint32_t> starts;  // per row of the box, where its edges begin in `order`
  std::vector<std::uint32_t> order;   // edges by their first row
  std::vector<std::uint32_t> active;
  std::vector<std::int64_t> active_x;  // where each active edge crosses the top of the row
  std::vector<std::int64_t> active_slope;  // each active edge's rows per pixel across (see `line_rows_per_pixel`)
  std::vector<Cell> cells;
};

Scratch& scratch() {
  thread_local Scratch s;
  return s;
}

// Small fills met again. A page that fills one shape over and over at whole-pixel steps (dots, markers, a
// particle's disc) hands the scan the same lines within the same box each time; the sweep's bytes depend on
// nothing else (every sum it makes is of differences of the lines' ends, and each crossing of a line lies where the
// same line a whole number of pixels away crosses, once the lines' ends stay within 2^22 subunits of the mask's
// origin: then each crossing, worked out in doubles, comes out as the exact rational crossing rounds), so the
// bytes of a fill kept here are written again rather than swept.
constexpr std::uint32_t kKeptSide = 64;
constexpr std::size_t kKeptLines = 128;
constexpr std::size_t kKeptFills = 32;
constexpr std::int32_t kKeptReach = std::int32_t{1} << 22;

// A table of kept fills' bytes, by a key of `Key`s the caller builds into `key` (the rule, the grid and the box's
// size go in `kind` and the slot's own fields).
template <class Key>
struct KeptBytes {
  struct Slot {
    std::uint64_t hash = 0;
    std::uint32_t width = 0;  // 0 while nothing is kept
    std::uint32_t height = 0;
    std::uint32_t kind = 0;
    std::vector<Key> key;
    std::vector<std::uint8_t> bytes;
  };
  std::array<Slot, kKeptFills> slots;
  std::vector<Key> key;

  // A key's hash starts from the box's size and the fill's kind, and takes each word of the key in turn.
  static std::uint64_t first_hash(std::uint32_t width, std::uint32_t height, std::uint32_t kind) {
    return (std::uint64_t{width} << 40) ^ (std::uint64_t{height} << 20) ^ kind;
  }
  static void mix(std::uint64_t& hash, std::uint64_t word) {
    hash = (hash ^ word) * 0x9e3779b97f4a7c15ULL;
    hash ^= hash >> 29;
  }

  // The slot for `key` under `hash`, `found` when it holds that key's bytes; else claimed for them.
  Slot& slot(std::uint64_t hash, std::uint32_t width, std::uint32_t height, std::uint32_t kind, bool& found) {
    Slot& at = slots[hash % kKeptFills];
    found = at.hash == hash && at.width == width && at.height == height && at.kind == kind &&
            at.key.size() == key.size() && std::memcmp(at.key.data(), key.data(), key.size() * sizeof(Key)) == 0;
    if (!found) {
      at.hash = hash;
      at.width = 0;  // kept once the fill has written its bytes
      at.height = height;
      at.kind = kind;
    }
    return at;
  }

  // Keeps the box's bytes of `rows` in `at`, under the key built last.
  void keep(Slot& at, const std::uint8_t* rows, std::size_t stride, const PixelBox& box) {
    const std::uint32_t width = box.right - box.left, height = box.bottom - box.top;
    at.key.swap(key);
    at.bytes.resize(std::size_t{width} * height);
    for (std::uint32_t r = 0; r < height; ++r) {
      std::memcpy(at.bytes.data() + std::size_t{r} * width, rows + (std::size_t{box.top} + r) * stride + box.left,
                  width);
    }
    at.width = width;
  }
};

// Kept by their lines less the box's top left corner; kind: the rule, the scale and whether the path is one convex
// outline.
using KeptFills = KeptBytes<Edge>;
using KeptFill = KeptFills::Slot;

KeptFills& kept_fills() {
  thread_local KeptFills kept;
  return kept;
}

// The nearest integer (halves to even) of a value within ±2^51: adding 1.5·2^52 leaves it in the low bits of the
// sum, without a branch or a library call.
std::int64_t round_to_int(double v) {
  const double shifted = v + 6755399441055744.0;
  std::int64_t bits = 0;
  std::memcpy(&bits, &shifted, sizeof bits);
  return bits - 0x4338000000000000;
}

// The nearest sixteenth of a pixel across (a point halfway between two goes right).
std::int64_t sixteenth(std::int64_t x) {
  constexpr int kStep = kShift - 4;
  return (x + (std::int64_t{1} << (kStep - 1))) >> kStep << kStep;
}

// Whether the path is one convex outline: one subpath whose points, control points included, all turn the same
// way and go round once (each coordinate changes direction at most twice).
class ConvexCheck {
 public:
  bool step(Point p) {
    const double dx = static_cast<double>(p.x) - last_.x, dy = static_cast<double>(p.y) - last_.y;
    last_ = p;
    if (dx == 0 && dy == 0) return true;
    if (steps_++ == 0) {
      first_dx_ = dx;
      first_dy_ = dy;
    } else if (!turn(dx, dy)) {
      return false;
    }
    dx_ = dx;
    dy_ = dy;
    return true;
  }
  void start(Point p) { last_ = p; }
  // The turn from the last step into the first closes the outline.
  [[nodiscard]] bool closes() { return steps_ > 2 && turn(first_dx_, first_dy_) && x_flips_ <= 2 && y_flips_ <= 2; }

 private:
  bool turn(double dx, double dy) {
    // Points on one line (a curve's end between its two control points) may turn either way by rounding.
    const double cross = dx_ * dy - dy_ * dx;
    if (std::abs(cross) > 1e-4 * (std::abs(dx_) + std::abs(dy_)) * (std::abs(dx) + std::abs(dy))) {
      const int side = cross > 0 ? 1 : -1;
      if (side_ == 0) side_ = side;
      if (side != side_) return false;
    }
    if (dx != 0 && last_sign_x_ != 0 && (dx > 0 ? 1 : -1) != last_sign_x_) ++x_flips_;
    if (dy != 0 && last_sign_y_ != 0 && (dy > 0 ? 1 : -1) != last_sign_y_) ++y_flips_;
    if (dx != 0) last_sign_x_ = dx > 0 ? 1 : -1;
    if (dy != 0) last_sign_y_ = dy > 0 ? 1 : -1;
    return true;
  }

  Point last_{};
  double dx_ = 0, dy_ = 0, first_dx_ = 0, first_dy_ = 0;
  int steps_ = 0, side_ = 0, x_flips_ = 0, y_flips_ = 0, last_sign_x_ = 0, last_sign_y_ = 0;
};

bool convex_outline(const Path& path) {
  // Most paths that are not (strokes' outlines, text) have more than one subpath: that is seen without the maths.
  if (std::count_if(path.segments.begin(), path.segments.end(), [](const Segment& s) { return s.op == PathOp::Move; }) != 1) {
    return false;
  }
  ConvexCheck check;
  bool started = false;
  Point first{};
  for (const Segment& s : path.segments) {
    int points = 0;
    switch (s.op) {
      case PathOp::Move:
        if (started) return false;
        started = true;
        first = s.p[0];
        check.start(first);
        break;
      case PathOp::Line: points = 1; break;
      case PathOp::Quad: points = 2; break;
      case PathOp::Cubic: points = 3; break;
      case PathOp::Close: break;
    }
    for (int i = 0; i < points; ++i) {
      if (!check.step(s.p[static_cast<std::size_t>(i)])) return false;
    }
  }
  return started && check.step(first) && check.closes();
}

class EdgeList {
 public:
  // `convex`: the path is one convex outline; `slopes`: its lines (not its curves' pieces) run at the slope the
  // browser gives them (see `line`).
  EdgeList(std::vector<Edge>& edges, const PixelBox& box, double origin_x, double origin_y, RowGrid grid, bool convex,
           bool slopes)
      : edges_(edges), quarters_(grid != RowGrid::Exact), convex_(convex), slopes_(slopes && quarters_),
        origin_y_(origin_y), ox_(round_to_int(origin_x * kOne)),
        oy_(round_to_int(origin_y * kOne)),
        top_(std::int64_t{box.top} << kShift), bottom_(std::int64_t{box.bottom} << kShift),
        right_(std::int64_t{box.right} << kShift) {
    edges_.clear();
  }

  // Whether quadratics are cut as the browser cuts them: on a path's quarter rows.
  [[nodiscard]] bool walks_quads() const { return quarters_; }

  // A point as `fixed` gives it, but the subunit at or left of (above) it, as the browser's curves take their points.
  [[nodiscard]] Fixed floored(Point p) const {
    auto along = [](float v, std::int64_t origin) {
      const double subunits = std::floor(std::clamp(static_cast<double>(v) * kOne, -kFar, kFar));
      return std::clamp(static_cast<std::int64_t>(subunits) - origin, -kLimit, kLimit);
    };
    return {along(p.x, ox_), along(p.y, oy_)};
  }

  [[nodiscard]] Fixed fixed(Point p) const {
    // Points come through the guard band, well inside the limit; the clamp only keeps any other path defined.
    auto along = [](float v, std::int64_t origin, bool floor) {
      const double subunits = std::clamp(static_cast<double>(v) * kOne, -kFar, kFar);
      return std::clamp((floor ? static_cast<std::int64_t>(std::floor(subunits)) : round_to_int(subunits)) - origin,
                        -kLimit, kLimit);
    };
    return {along(p.x, ox_, quarters_), along(p.y, oy_, false)};
  }

  // A corner of the path (a point it moves or draws a line to), `f` as `fixed` gives it, but on quarter rows already
  // put on its row from the point itself rather than from its rounding to a subunit, so that a point a hair either
  // side of halfway between two quarters goes the way it lies.
  [[nodiscard]] Fixed corner(Point p, Fixed f) const {
    if (quarters_) {
      const double quarters = std::floor((static_cast<double>(p.y) - origin_y_) * 4 + 0.5);
      f.y = std::clamp(round_to_int(std::clamp(quarters * (kOne / 4), -kFar, kFar)), -kLimit, kLimit);
    }
    return f;
  }

  // A line of the path, its ends as `fixed` (or a curve's walk) gives them; `walked`, a piece of a curve's walk;
  // `upright`, the x both its ends were given at, for a line that stands upright. Keeps it only where it can change
  // the box: lines wholly above, below or right of it do not.
  void line(Fixed a, Fixed b, bool walked = false, const float* upright = nullptr) {
    if (quarters_) {
      a.y = snap(a.y);
      b.y = snap(b.y);
    }
    // An upright side of a convex outline lies on the sixteenth of a pixel nearest the subunit nearest it (halfway
    // goes right): the browser's bytes for such a side at 10.03 are 15/16 of its column, not 0.97.
    if (convex_ && upright != nullptr) {
      const double subunits = std::clamp(static_cast<double>(*upright) * kOne, -kFar, kFar);
      a.x = b.x = sixteenth(std::clamp(round_to_int(subunits) - ox_, -kLimit, kLimit));
    }
    if (a.y == b.y) return;
    std::int32_t dir = 1;
    if (a.y > b.y) {
      std::swap(a, b);
      dir = -1;
    }
    // The browser runs a line from its top end at the slope of its run across, cut down to a 64th of a pixel,
    // over its rise (in 16.16 fixed point), so a long line drifts from its far end by up to a 64th (12 thin lines
    // of 10 to 87 degrees: 810 of 810 pixels of their whole rows its bytes, 768 at the exact slope).
    std::int32_t slope = kNoSlope;
    if (slopes_ && !walked) {
      const std::int64_t run = (b.x - a.x) >> 2, rise = (b.y - a.y) >> 2;
      const std::int64_t s16 = (run << 16) / rise;
      if (s16 > INT32_MIN && s16 <= INT32_MAX) {
        slope = static_cast<std::int32_t>(s16);
        b.x = a.x + ((s16 * (b.y - a.y)) >> 16);
      }
    }
    if (b.y <= top_ || a.y >= bottom_ || std::min(a.x, b.x) >= right_) return;
    const auto row = static_cast<std::uint32_t>((std::max(a.y, top_) - top_) >> kShift);
    edges_.push_back({static_cast<std::int32_t>(a.x), static_cast<std::int32_t>(a.y), static_cast<std::int32_t>(b.x),
                      static_cast<std::int32_t>(b.y), dir, row, slope});
  }

 private:
  // The nearest quarter of a pixel, a point halfway between two going down the page (to the larger y), on the
  // mask's grid: origins are whole pixels, so it is the canvas's grid too.
  static std::int64_t snap(std::int64_t y) {
    constexpr std::int64_t kQuarter = kOne / 4;
    return (y + kQuarter / 2) >> (kShift - 2) << (kShift - 2);
  }

  std::vector<Edge>& edges_;
  bool quarters_;  // also: points across go to the subunit at or left of them, not the nearest
  bool convex_;
  bool slopes_;
  double origin_y_;
  std::int64_t ox_, oy_, top_, bottom_, right_;
};

double length(std::int64_t dx, std::int64_t dy) {
  // Differences of 32-bit positions: their squares cannot overflow, so hypot's care is not needed.
  const double x = static_cast<double>(dx), y = static_cast<double>(dy);
  return std::sqrt(x * x + y * y) / static_cast<double>(kOne);
}

// A quadratic cut as the browser cuts the quadratics it fills. It is split where it turns in y, so that each piece runs
// one way down the page; each piece, taken from its top end, becomes 2^k lines at equal parameter steps, k from its
// bow (max + min / 2 of the second difference's halves, in eighths of a pixel: every fourfold of the bow one more
// halving, at least one, at most six), its points made by forward differences in 16.16 fixed point whose truncating
// shifts make them drift a little left and up. The top end and every point go to their quarter row, keeping their x;
// a point whose step down is two pixels or more goes instead to its whole row, along the line from the last point;
// and a line that would end on the quarter row it begins on runs on to the next point.
class CurveWalk {
 public:
  explicit CurveWalk(EdgeList& out) : out_(out) {}

  // The quadratic from `a` over `b` to `c`, mask positions in subunits as `EdgeList::floored` gives them. Its turn is
  // worked out from differences of those positions only, so that a quadratic moved by whole pixels is cut alike.
  void quad(Fixed a, Fixed b, Fixed c) {
    const double bx = static_cast<double>(b.x - a.x), by = static_cast<double>(b.y - a.y);
    const double cx = static_cast<double>(c.x - a.x), cy = static_cast<double>(c.y - a.y);
    const double t = unit_ratio(-by, cy - 2 * by);
    if (t == 0) {
      monotone(a, b, c);
      return;
    }
    const double abx = bx * t, aby = by * t;
    const double bcx = bx + (cx - bx) * t, bcy = by + (cy - by) * t;
    const double mx = abx + (bcx - abx) * t, my = aby + (bcy - aby) * t;
    const auto at = [&a](double x, double y) {
      return Fixed{a.x + static_cast<std::int64_t>(std::floor(x)), a.y + static_cast<std::int64_t>(std::floor(y))};
    };
    // Both pieces meet flat at the turn.
    const Fixed m = at(mx, my);
    monotone(a, {at(abx, aby).x, m.y}, m);
    monotone(m, {at(bcx, bcy).x, m.y}, c);
  }

 private:
  static constexpr std::int64_t kFixedOne = std::int64_t{1} << 16;

  // n / d when it lies strictly between 0 and 1; else 0.
  static double unit_ratio(double n, double d) {
    if (n < 0) {
      n = -n;
      d = -d;
    }
    if (d == 0 || n == 0 || n >= d) return 0;
    const double r = n / d;
    return r > 0 && r < 1 ? r : 0;
  }
  // 16.16 to the nearest quarter, halves down the page.
  static std::int64_t snap(std::int64_t y) { return (y + (kFixedOne >> 3)) >> 14 << 14; }

  void monotone(Fixed a, Fixed b, Fixed c) {
    std::int64_t x0 = a.x, y0 = a.y, x2 = c.x, y2 = c.y;
    const std::int64_t x1 = b.x, y1 = b.y;
    const bool up = y0 > y2;
    if (up) {
      std::swap(x0, x2);
      std::swap(y0, y2);
    }
    const std::int64_t ddx = x0 - 2 * x1 + x2, ddy = y0 - 2 * y1 + y2;
    const std::int64_t bow_x = std::abs((2 * x1 - x0 - x2) >> 2), bow_y = std::abs((2 * y1 - y0 - y2) >> 2);
    const std::int64_t bow = ((bow_x > bow_y ? bow_x + (bow_y >> 1) : bow_y + (bow_x >> 1)) + 16) >> 5;
    const int shift = std::clamp(static_cast<int>(std::bit_width(static_cast<std::uint64_t>(bow))) >> 1, 1, 6);
    const int step_shift = shift - 1;
    // 16.16: the point, its step and the step's step.
    std::int64_t x = x0 << 8, y = snap(y0 << 8);
    std::int64_t dx = (((x1 - x0) << 10) + ((ddx << 9) >> shift)) >> 2;
    std::int64_t dy = (((y1 - y0) << 10) + ((ddy << 9) >> shift)) >> 2;
    const std::int64_t ddx_step = ((ddx << 9) >> step_shift) >> 2, ddy_step = ((ddy << 9) >> step_shift) >> 2;
    const std::int64_t last_x = x2 << 8, last_y = snap(y2 << 8);
    if (y == last_y) return;
    std::int64_t sx = x, sy = y;  // where the next line begins
    for (int count = 1 << shift; count > 0;) {
      std::int64_t nx = last_x, ny = last_y;
      if (--count > 0) {
        const std::int64_t px = x + (dx >> step_shift), py = y + (dy >> step_shift);
        if (std::abs(dy >> step_shift) >= 2 * kFixedOne) {
          // Along the line from the last point, by its slope in 1/64ths of a pixel.
          const std::int64_t run = (px - sx) >> 10, rise = (py - sy) >> 10;
          ny = std::min(last_y, (py + (kFixedOne >> 1)) & ~(kFixedOne - 1));
          nx = rise != 0 ? px - (((run << 16) / rise) * (py - ny) >> 16) : px;
        } else {
          ny = std::min(last_y, snap(py));
          nx = px;
        }
        dx += ddx_step;
        dy += ddy_step;
        x = px;
        y = py;
      }
      if (((ny - sy) >> 10) != 0) {
        emit(sx, sy, nx, ny, up);
        sx = nx;
        sy = ny;
      }
    }
  }

  void emit(std::int64_t ax, std::int64_t ay, std::int64_t bx, std::int64_t by, bool up) {
    // Across, a line's ends are held to the 1/64 of a pixel at or left of them, as the browser's lines are.
    const Fixed a{ax >> 10 << 2, ay >> 8}, b{bx >> 10 << 2, by >> 8};
    if (up) {
      out_.line(b, a, true);
    } else {
      out_.line(a, b, true);
    }
  }

  EdgeList& out_;
};

// The path's lines, its curves flattened (each into a power of two of lines, fewer where the path's line budget
// runs out; a path's quadratics as `CurveWalk` cuts them) and every subpath closed. Curve points are computed from differences of the rounded control points, so
// the lines of a path moved by whole pixels move alike.
void build_edges(const Path& path, EdgeList& out, std::vector<std::size_t>& steps) {
  steps.clear();
  std::size_t total = 0;
  Fixed current{};
  for (const Segment& s : path.segments) {
    std::size_t n = 0;
    if (s.op == PathOp::Quad) {
      const Fixed a = current, b = out.fixed(s.p[0]), c = out.fixed(s.p[1]);
      n = std::bit_ceil(curve_steps(2 * length(a.x - 2 * b.x + c.x, a.y - 2 * b.y + c.y), kFillTolerance));
      current = c;
    } else if (s.op == PathOp::Cubic) {
      const Fixed a = current, b = out.fixed(s.p[0]), c = out.fixed(s.p[1]), d = out.fixed(s.p[2]);
      const double dd = std::max(length(a.x - 2 * b.x + c.x, a.y - 2 * b.y + c.y),
                                 length(b.x - 2 * c.x + d.x, b.y - 2 * c.y + d.y));
      n = std::bit_ceil(curve_steps(6 * dd, kFillTolerance));
      current = d;
    } else if (s.op != PathOp::Close) {
      current = out.fixed(s.p[0]);
    }
    steps.push_back(n);
    total += n;
  }
  // A path's quadratics (a glyph's among them) are cut as the browser cuts them (at most twice 64 lines each) while the
  // line budget holds that many (measured on 27029 pixels of glyphs of the text page, 4 quarter offsets: 5761 off by
  // more than a level with the tolerance's cuts, each curve halved first, 2983 with these).
  const bool walk_quads = out.walks_quads() && total <= kFlattenBudget / 128;
  fit_flatten_budget(steps, total);
  CurveWalk walk(out);
  Point here{}, start_point{};  // the path's point and its subpath's start, as given

  // `current` is where the path is, as curves are worked out from it; `from`, the same point as the lines there
  // begin, a corner already on its row.
  Fixed start{}, start_corner{}, from{};
  current = {};
  for (std::size_t k = 0; k < path.segments.size(); ++k) {
    const Segment& s = path.segments[k];
    switch (s.op) {
      case PathOp::Move:
        out.line(from, start_corner, false, here.x == start_point.x ? &here.x : nullptr);
        here = start_point = s.p[0];
        current = start = out.fixed(s.p[0]);
        from = start_corner = out.corner(s.p[0], start);
        break;
      case PathOp::Line: {
        const bool upright = here.x == s.p[0].x;
        here = s.p[0];
        current = out.fixed(s.p[0]);
        const Fixed p = out.corner(s.p[0], current);
        out.line(from, p, false, upright ? &here.x : nullptr);
        from = p;
        break;
      }
      case PathOp::Quad:
      case PathOp::Cubic: {
        const bool cubic = s.op == PathOp::Cubic;
        if (!cubic && walk_quads) {
          walk.quad(out.floored(here), out.floored(s.p[0]), out.floored(s.p[1]));
          here = s.p[1];
          current = out.fixed(s.p[1]);
          // The next line begins where the walk's last line ends: the end's floored subunit goes to the same quarter
          // row, where its rounding could go to the next one and leave a quarter row open to the box's right side.
          from = out.floored(s.p[1]);
          break;
        }
        here = cubic ? s.p[2] : s.p[1];
        const Fixed a = current, b = out.fixed(s.p[0]), c = out.fixed(s.p[1]), end = cubic ? out.fixed(s.p[2]) : c;
        const double bx = static_cast<double>(b.x - a.x), by = static_cast<double>(b.y - a.y);
        const double cx = static_cast<double>(c.x - a.x), cy = static_cast<double>(c.y - a.y);
        const double dx = static_cast<double>(end.x - a.x), dy = static_cast<double>(end.y - a.y);
        const std::size_t n = steps[k];
        Fixed previous = from;
        for (std::size_t i = 1; i < n; ++i) {
          const double t = static_cast<double>(i) / static_cast<double>(n), u = 1 - t;
          Fixed p;
          if (cubic) {
            const double w1 = 3 * u * u * t, w2 = 3 * u * t * t, w3 = t * t * t;
            p = {a.x + round_to_int(w1 * bx + w2 * cx + w3 * dx), a.y + round_to_int(w1 * by + w2 * cy + w3 * dy)};
          } else {
            const double w1 = 2 * u * t, w2 = t * t;
            p = {a.x + round_to_int(w1 * bx + w2 * cx), a.y + round_to_int(w1 * by + w2 * cy)};
          }
          out.line(previous, p);
          previous = p;
        }
        out.line(previous, end);
        current = from = end;
        break;
      }
      case PathOp::Close:
        out.line(from, start_corner, false, here.x == start_point.x ? &here.x : nullptr);
        here = start_point;
        current = start;
        from = start_corner;
        break;
    }
  }
  out.line(from, start_corner, false, here.x == start_point.x ? &here.x : nullptr);
}

// One row of cells over the box's columns; cells left of the box fold into its first cell, which only their cover
// reaches, and cells right of it are dropped, as no pixel of the box depends on them.
// Positions across come in subunits, or with `x_steps` 8 in 256ths of a subunit.
class Row {
 public:
  Row(std::vector<Cell>& cells, const PixelBox& box, int x_steps)
      : cells_(cells), shift_(kShift + x_steps), one_(std::int64_t{1} << shift_),
        left_(std::int64_t{box.left} << shift_), right_(std::int64_t{box.right} << shift_), first_(box.left) {
    cells_.assign(box.right - box.left, Cell{});
    reset();
  }

  void reset() {
    low_ = cells_.size();
    high_ = 0;
  }
  [[nodiscard]] std::size_t low() const { return low_; }
  [[nodiscard]] std::size_t high() const { return high_; }
  [[nodiscard]] std::vector<Cell>& cells() { return cells_; }

  // The piece of a line within one row, from (xa, ya) to (xb, yb), with the path's direction `dir` along it.
  void piece(std::int64_t xa, std::int64_t ya, std::int64_t xb, std::int64_t yb, std::int64_t dir) {
    ya *= kRowSteps;
    yb *= kRowSteps;
    if (xa > xb) {
      std::swap(xa, xb);
      std::swap(ya, yb);
      dir = -dir;
    }
    if (xa >= right_) return;
    // Where the piece crosses the column boundary x, always measured from its left end so that a walk begun at
    // the box's left side meets the same points as one begun further left.
    auto cross = [&](std::int64_t x) {
      return ya + round_to_int(static_cast<double>(x - xa) * static_cast<double>(yb - ya) / static_cast<double>(xb - xa));
    };
    std::int64_t x = xa, y = ya;
    if (xa < left_) {
      if (xb <= left_) {
        add(0, 0, 0, yb - ya, dir);
        return;
      }
      y = cross(left_);
      add(0, 0, 0, y - ya, dir);
      x = left_;
    }
    std::int64_t column = x >> shift_;
    while (true) {
      const std::int64_t cell_left = column << shift_;
      if (cell_left >= right_) return;
      const std::int64_t next = cell_left + one_;
      const std::size_t index = static_cast<std::size_t>(column - first_);
      if (xb <= next) {
        add(index, x - cell_left, xb - cell_left, yb - y, dir);
        return;
      }
      const std::int64_t ny = cross(next);
      add(index, x - cell_left, one_, ny - y, dir);
      x = next;
      y = ny;
      ++column;
    }
  }

  // Takes `value` (twice a signed area, in subunits across by row steps down) from the coverage of column `column`
  // alone.
  void adjust(std::int64_t column, std::int64_t value) {
    const std::int64_t index = column - first_;
    if (index < 0 || index >= static_cast<std::int64_t>(cells_.size())) return;
    cells_[static_cast<std::size_t>(index)].area -= value;
    low_ = std::min(low_, static_cast<std::size_t>(index));
    high_ = std::max(high_, static_cast<std::size_t>(index) + 1);
  }

 private:
  void add(std::size_t index, std::int64_t fx0, std::int64_t fx1, std::int64_t dy, std::int64_t dir) {
    Cell& cell = cells_[index];
    cell.cover += dir * dy;
    cell.area += dir * dy * (fx0 + fx1);
    low_ = std::min(low_, index);
    high_ = std::max(high_, index + 1);
  }

  std::vector<Cell>& cells_;
  int shift_;
  std::int64_t one_, left_, right_, first_;
  std::size_t low_ = 0, high_ = 0;
};

// Where the edge crosses the row boundary y, at the nearest subunit, or with `x_steps` 8 at the 256th of a subunit
// at or left of it.
std::int64_t x_at(const Edge& e, std::int64_t y, int x_steps = 0) {
  const std::int64_t x0 = std::int64_t{e.x0} << x_steps;
  if (y == e.y0) return x0;
  if (x_steps == 8 && e.slope != kNoSlope) return x0 + ((std::int64_t{e.slope} * (y - e.y0)) >> 8);
  if (y == e.y1) return std::int64_t{e.x1} << x_steps;
  const double run = static_cast<double>(y - e.y0) * static_cast<double>((std::int64_t{e.x1} - e.x0) << x_steps) /
                     static_cast<double>(std::int64_t{e.y1} - e.y0);
  if (x_steps == 0) return x0 + round_to_int(run);
  // The whole part at or below `run`, without a call.
  auto whole = static_cast<std::int64_t>(run);
  if (static_cast<double>(whole) > run) --whole;
  return x0 + whole;
}

// An edge piece within one row, from its top end (xa, ya) to its foot (xb, yb), that crosses columns: the browser
// covers the pixel its foot lies in with a triangle of its own, and the pixel its top end lies in too where the piece
// crosses one column boundary only or is shorter than the row; otherwise that pixel keeps its exact area (measured on
// 1085 rows where edges 1.3 to 5.3 pixels across a row, leaning either way, cross more than one column boundary: the
// foot's pixel is the browser's in 85% with its triangle and 44% with the exact area, the top end's in 87% with the
// exact area and 41% with its triangle). Each triangle's leg across is cut down to a 32nd of a pixel and the edge's
// rows per pixel across to 32nds, and its area is counted from those; the exact triangles the cells hold are swapped
// for them. `x_steps` is the cells' steps across a subunit, as a shift; `line_slope`, the line's rows per pixel
// (`line_rows_per_pixel`), or -1 to take the piece's.
void corner_triangles(Row& row, std::int64_t xa, std::int64_t ya, std::int64_t xb, std::int64_t yb, std::int64_t dir,
                      int x_steps, std::int64_t line_slope) {
  const int shift = kShift + x_steps;
  const std::int64_t left = std::min(xa, xb), right = std::max(xa, xb), dx = right - left, dy = yb - ya;
  const std::int64_t first = left >> shift, last = (right - 1) >> shift;
  if (last <= first || dy <= 0) return;
  constexpr int kLegStep = kShift - 5;  // a 32nd of a pixel in subunits
  // Rows per pixel across, in 32nds: the line's own where it has a run.
  const std::int64_t slope = line_slope >= 0 ? line_slope : (32 * dy << x_steps) / dx;
  // A triangle's area in the cells' unit (twice the area, in steps across by row steps down): the exact one the
  // cells hold, and the browser's.
  const auto exact = [&](std::int64_t leg) {
    return static_cast<double>(leg) * static_cast<double>(leg) * static_cast<double>(dy * kRowSteps) /
           static_cast<double>(dx);
  };
  const double unit = static_cast<double>((kCellFull << x_steps) / 256);  // a 256th of a pixel
  const auto counted = [&](std::int64_t leg) {
    const std::int64_t cut = leg >> (kLegStep + x_steps) << kLegStep;  // in subunits
    return static_cast<double>(cut * cut * slope) / 16384.0 * unit;
  };
  const bool both = last == first + 1 || dy < kOne;
  const bool foot_left = xb < xa;
  if (both || foot_left) {
    const std::int64_t enter = ((first + 1) << shift) - left;
    row.adjust(first, dir * round_to_int(counted(enter) - exact(enter)));
  }
  if (both || !foot_left) {
    const std::int64_t leave = right - (last << shift);
    row.adjust(last, dir * round_to_int(exact(leave) - counted(leave)));
  }
}

// A line's rows per pixel across in 32nds, its rise over its run cut down to a 64th of a pixel, which the corners'
// triangles take rather than those of the piece within a row, whose ends are rounded; -1 for a line without a run.
std::int64_t line_rows_per_pixel(const Edge& e) {
  const std::int64_t run = std::abs((std::int64_t{e.x1} - e.x0) >> 2), rise = (std::int64_t{e.y1} - e.y0) >> 2;
  return run > 0 ? (rise << 5) / run : -1;
}

// A crossing of a convex outline's side with a row boundary (in 256ths of a subunit) on the nearest sixteenth of a
// pixel, halfway going right, as the browser sweeps such outlines.
std::int64_t on_sixteenth(std::int64_t x) {
  constexpr int kStep = kShift + 8 - 4;
  return (x + (std::int64_t{1} << (kStep - 1))) >> kStep << kStep;
}

// Where a convex outline's side turns gently inside a row and grows steeper (the slopes across per row down differ
// by a pixel or less, and the line below the turn is at least a row tall), the browser covers that row with the
// line above the turn run on to the row's foot, and the line below only from there down. It does the same where
// such a turn grows flatter on a side leaning left down the page. A sharper turn, or one that grows flatter on a
// side leaning right, is covered as it lies.
void run_on_past_gentle_turns(std::vector<Edge>& edges, std::int64_t box_top) {
  const std::size_t n = edges.size();
  if (n < 3) return;
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t j = (i + 1) % n;
    if (edges[i].dir != edges[j].dir) continue;
    Edge& upper = edges[edges[i].dir > 0 ? i : j];
    Edge& lower = edges[edges[i].dir > 0 ? j : i];
    // The upper line's end, run at its own slope, may lie a few subunits off the point both lines were given.
    if (upper.y1 != lower.y0 || std::abs(upper.x1 - lower.x0) > 8 || (upper.y1 & (kOne - 1)) == 0) continue;
    const std::int64_t foot = (std::int64_t{upper.y1} | (kOne - 1)) + 1;
    const auto slope = [](const Edge& e) {
      return static_cast<double>(std::int64_t{e.x1} - e.x0) / static_cast<double>(std::int64_t{e.y1} - e.y0);
    };
    const bool flatter = std::abs(slope(lower)) >= std::abs(slope(upper));
    if (lower.y1 <= foot || std::int64_t{lower.y1} - lower.y0 < kOne || std::abs(slope(lower) - slope(upper)) > 1 ||
        (flatter && slope(upper) >= 0)) {
      continue;
    }
    const Edge above = upper, below = lower;
    upper.x1 = static_cast<std::int32_t>(x_at(above, foot, 8) >> 8);
    upper.y1 = static_cast<std::int32_t>(foot);
    lower.x0 = static_cast<std::int32_t>(x_at(below, foot, 8) >> 8);
    lower.y0 = static_cast<std::int32_t>(foot);
    lower.row = static_cast<std::uint32_t>((std::max(foot, box_top) - box_top) >> kShift);
  }
}

// A swept value (twice the signed area, in the cells' unit, `full` being a whole pixel's) as a coverage byte under the
// rule: the area times `scale` (255, or 256 held to 255), plus `half` of a unit before the division (half a unit
// rounds, none truncates).
std::uint8_t coverage_byte(std::int64_t value, FillRule rule, std::uint64_t scale, std::uint64_t half,
                           std::int64_t full) {
  std::int64_t a = value < 0 ? -value : value;
  if (rule == FillRule::EvenOdd) {
    a &= 2 * full - 1;
    if (a > full) a = 2 * full - a;
  } else if (a >= full) {
    return 255;
  }
  return static_cast<std::uint8_t>(std::min<std::uint64_t>(255, (static_cast<std::uint64_t>(a) * scale + half) /
                                                                    static_cast<std::uint64_t>(full)));
}

// Small paths met again, a step before their lines: the same path in the same place within its box (each point the
// same distance, exactly, from the box's top left corner, on a mask whose origin is a whole pixel) under the same rule
// and grid makes the same lines, less the box's corner, wherever the box lies; so its kept bytes are written without
// the lines being made. (A point moved by whole pixels rounds to a subunit alike, halves going to even, a whole pixel
// being an even number of subunits; its quarter row moves by whole rows; and whether the path is one convex outline
// is worked out from differences of its points, which are the same.)
constexpr double kKeptPathReach = 4096;
constexpr double kKeptPathLimit = 4194304;  // 2^22: well short of where the points' rounding clamps them
// Points at least this far from 0 (or at 0) lie on steps of 2^-30, so their distances from a whole-pixel corner
// within 2^23 are exact doubles.
constexpr double kKeptPathFine = 1.0 / 128;

// Kept by each segment's op, then its points less the box's corner on the canvas; kind: the rule and the grid.
using KeptPaths = KeptBytes<double>;
using KeptPath = KeptPaths::Slot;

KeptPaths& kept_paths() {
  thread_local KeptPaths kept;
  return kept;
}

KeptPath* kept_path_slot(const Path& path, const PixelBox& box, double origin_x, double origin_y, std::uint32_t kind,
                         bool& found) {
  found = false;
  const std::uint32_t width = box.right - box.left, height = box.bottom - box.top;
  if (width > kKeptSide || height > kKeptSide || path.segments.size() > kKeptLines) return nullptr;
  if (std::floor(origin_x) != origin_x || std::floor(origin_y) != origin_y) return nullptr;
  const double left = origin_x + box.left, top = origin_y + box.top;
  KeptPaths& kept = kept_paths();
  kept.key.clear();
  std::uint64_t hash = KeptPaths::first_hash(width, height, kind);
  const auto mix = [&hash](double v) { KeptPaths::mix(hash, std::bit_cast<std::uint64_t>(v)); };
  for (const Segment& segment : path.segments) {
    const double op = static_cast<double>(segment.op);
    kept.key.push_back(op);
    mix(op);
    const std::size_t points = segment.op == PathOp::Close ? 0
                               : segment.op == PathOp::Quad ? 2
                               : segment.op == PathOp::Cubic ? 3
                                                             : 1;
    for (std::size_t i = 0; i < points; ++i) {
      const double x = segment.p[i].x, y = segment.p[i].y;
      if (!(std::abs(x) < kKeptPathLimit && std::abs(y) < kKeptPathLimit)) return nullptr;
      if ((x != 0 && std::abs(x) < kKeptPathFine) || (y != 0 && std::abs(y) < kKeptPathFine)) return nullptr;
      const double rx = x - left, ry = y - top;
      if (!(std::abs(rx) < kKeptPathReach && std::abs(ry) < kKeptPathReach)) return nullptr;
      kept.key.push_back(rx);
      kept.key.push_back(ry);
      mix(rx);
      mix(ry);
    }
  }
  return &kept.slot(hash, width, height, kind, found);
}

// The slot for a small fill's bytes, `found` when it already holds them; none for a fill too large to keep or with
// lines too far out.
KeptFill* kept_slot(const std::vector<Edge>& edges, const PixelBox& box, std::uint32_t kind, bool& found) {
  found = false;
  const std::uint32_t width = box.right - box.left, height = box.bottom - box.top;
  if (width > kKeptSide || height > kKeptSide || edges.size() > kKeptLines) return nullptr;
  KeptFills& kept = kept_fills();
  kept.key.resize(edges.size());
  const auto left = static_cast<std::int32_t>(box.left << kShift), top = static_cast<std::int32_t>(box.top << kShift);
  std::uint64_t hash = KeptFills::first_hash(width, height, kind);
  const auto far = [](std::int32_t v) { return v >= kKeptReach || v <= -kKeptReach; };
  for (std::size_t i = 0; i < edges.size(); ++i) {
    const Edge& e = edges[i];
    if (far(e.x0) || far(e.x1) || far(e.y0) || far(e.y1)) return nullptr;
    const Edge k{e.x0 - left, e.y0 - top, e.x1 - left, e.y1 - top, e.dir, e.row, e.slope};
    kept.key[i] = k;
    const auto pair = [](std::int32_t a, std::int32_t b) {
      return std::uint64_t{static_cast<std::uint32_t>(a)} << 32 | static_cast<std::uint32_t>(b);
    };
    KeptFills::mix(hash, pair(k.x0, k.y0));
    KeptFills::mix(hash, pair(k.x1, k.y1 ^ (k.dir << 30)));
    KeptFills::mix(hash, static_cast<std::uint32_t>(k.slope));
  }
  return &kept.slot(hash, width, height, kind, found);
}

// Whether the browser gathers a path's coverage in runs rather than in a small mask: a path whose pixel bounds are
// more than 32 wide, or whose rows (their width taken up to a multiple of 4) hold more than 1024 bytes together. A
// row it takes in strips, because a line of the path ends inside it, then has its nearly empty and nearly full
// pixels snapped (below 8 to 0, above 247 to 255): the same shallow edge leaves 4 in a pixel of a path 32 wide and 0
// in one 33 wide, and a stroke's faint edge pixel keeps its 4 in a row no line ends inside but not once another
// subpath's line ends halfway down that row.
bool snaps_faint_pixels(const Path& path, double origin_x, double origin_y) {
  constexpr double kMaskWidth = 32, kMaskBytes = 1024;
  const Bounds b = path.bounds();
  const double width = std::ceil(b.right - origin_x) - std::floor(b.left - origin_x);
  const double height = std::ceil(b.bottom - origin_y) - std::floor(b.top - origin_y);
  return width > kMaskWidth || std::ceil(width / 4) * 4 * height > kMaskBytes;
}

std::uint8_t snapped(std::uint8_t byte) {
  constexpr std::uint8_t kFaint = 8, kNearlyFull = 247;
  return byte < kFaint ? 0 : byte > kNearlyFull ? 255 : byte;
}

}  // namespace

void scan_fill(const Path& path, FillRule rule, const PixelBox& box, double origin_x, double origin_y,
               std::uint8_t* rows, std::size_t stride, RowGrid grid, bool stroke) {
  if (box.empty()) return;
  const std::uint32_t width = box.right - box.left;
  const std::uint32_t height = box.bottom - box.top;
  const auto write_kept = [&](const std::vector<std::uint8_t>& bytes) {
    for (std::uint32_t r = 0; r < height; ++r) {
      std::memcpy(rows + (std::size_t{box.top} + r) * stride + box.left, bytes.data() + std::size_t{r} * width, width);
    }
  };
  bool path_found = false;
  KeptPath* kept_path = kept_path_slot(path, box, origin_x, origin_y,
                                       static_cast<std::uint32_t>(rule == FillRule::EvenOdd) |
                                           static_cast<std::uint32_t>(grid) << 1 | (stroke ? 8u : 0u),
                                       path_found);
  if (path_found) {
    write_kept(kept_path->bytes);
    return;
  }
  Scratch& s = scratch();
  const bool convex = grid == RowGrid::Quarters && convex_outline(path);
  // A path's area becomes coverage as a share of 256, held to 255, as the browser's does (half a pixel is 128,
  // fifteen sixteenths 240); exact rows keep 255 parts.
  const std::uint64_t scale = grid == RowGrid::Quarters ? 256 : 255;
  const bool snap = grid == RowGrid::Quarters && !convex && snaps_faint_pixels(path, origin_x, origin_y);
  // On quarter rows a path is covered as the browser covers it: its points go to the subunit at or left of them and
  // its lines' crossings of the rows are kept exactly from those (to a 256th of a subunit), the corners its lines cut
  // off pixels are triangles of their own, and a pixel's coverage is its whole 256ths (measured on 3016 pixels of
  // slanted edges and 60 upright ones, each side inside: all but 13 are the browser's, where the nearest subunits
  // and rounded 256ths miss 1009). A convex outline's crossings of whole rows go to sixteenths of a pixel.
  const bool triangles = grid == RowGrid::Quarters;
  const int x_steps = triangles ? 8 : 0;
  const std::int64_t full = kCellFull << x_steps;
  const std::uint64_t half = triangles ? 0 : static_cast<std::uint64_t>(full / 2);
  // A stroke's outline is made of pieces that end where the browser's outline has no corner, so only a convex one
  // (a single straight stroke) takes the browser's slopes; the others keep their exact lines.
  EdgeList list(s.edges, box, origin_x, origin_y, grid, convex, !stroke || convex);
  build_edges(path, list, s.steps);
  if (convex) run_on_past_gentle_turns(s.edges, std::int64_t{box.top} << kShift);

  bool found = false;
  KeptFill* kept = kept_slot(s.edges, box,
                             static_cast<std::uint32_t>(rule == FillRule::EvenOdd) | (scale == 256 ? 2u : 0u) |
                                 (convex ? 4u : 0u) | (snap ? 8u : 0u) | (triangles ? 16u : 0u) | (stroke ? 32u : 0u),
                             found);
  // Keeps the box's bytes for the path met again.
  const auto keep_path = [&] {
    if (kept_path != nullptr) kept_paths().keep(*kept_path, rows, stride, box);
  };
  if (found) {
    write_kept(kept->bytes);
    keep_path();
    return;
  }

  // The edges by the first row of the box they reach.
  s.starts.assign(height + 1u, 0);
  for (const Edge& e : s.edges) ++s.starts[e.row + 1];
  for (std::uint32_t r = 0; r < height; ++r) s.starts[r + 1] += s.starts[r];
  s.order.resize(s.edges.size());
  {
    std::vector<std::uint32_t>& next = s.active;  // the fill position of each row, briefly
    next.assign(s.starts.begin(), s.starts.end() - 1);
    for (std::uint32_t i = 0; i < s.edges.size(); ++i) s.order[next[s.edges[i].row]++] = i;
  }
  s.active.clear();
  s.active_x.clear();
  s.active_slope.clear();

  Row row(s.cells, box, x_steps);
  for (std::uint32_t r = 0; r < height; ++r) {
    const std::int64_t y = box.top + r, top = y << kShift, bottom = top + kOne;
    for (std::uint32_t k = s.starts[r]; k < s.starts[r + 1]; ++k) {
      const Edge& e = s.edges[s.order[k]];
      s.active.push_back(s.order[k]);
      const std::int64_t x = x_at(e, std::max<std::int64_t>(e.y0, top), x_steps);
      s.active_x.push_back(convex && e.y0 <= top ? on_sixteenth(x) : x);
      s.active_slope.push_back(triangles ? line_rows_per_pixel(e) : -1);
    }
    // The quarter rows within the row where any of the path's lines end (bit q - 1 for the row's top plus q
    // quarters): lines end on quarter rows, so those within it are its top plus one, two or three quarters.
    std::uint8_t cuts = 0;
    if (triangles) {
      const auto mark = [&](std::int64_t y) {
        if (y > top && y < bottom) cuts |= static_cast<std::uint8_t>(1u << (((y - top) >> (kShift - 2)) - 1));
      };
      for (const std::uint32_t i : s.active) {
        mark(s.edges[i].y0);
        mark(s.edges[i].y1);
      }
    }
    const bool snaps_row = snap && std::ranges::any_of(s.active, [&](std::uint32_t i) {
      const Edge& e = s.edges[i];
      return (e.y0 > top && e.y0 < bottom) || (e.y1 > top && e.y1 < bottom);
    });
    // An edge that goes on below the row crosses the next row's top where it left this one: that crossing is kept
    // for the next row rather than worked out again.
    for (std::size_t k = 0; k < s.active.size();) {
      const Edge& e = s.edges[s.active[k]];
      const std::int64_t ya = std::max<std::int64_t>(e.y0, top), yb = std::min<std::int64_t>(e.y1, bottom);
      const std::int64_t xb = convex && e.y1 >= bottom ? on_sixteenth(x_at(e, yb, x_steps)) : x_at(e, yb, x_steps);
      const std::int64_t line_slope = s.active_slope[k];
      row.piece(s.active_x[k], ya, xb, yb, e.dir);
      if (triangles) {
        // The browser takes such a path's rows in strips between the rows where any of its lines end (a text's
        // glyphs are each their own path: see `Shape::glyphs`).
        std::int64_t from_x = s.active_x[k], from_y = ya;
        for (int quarter = 1; cuts != 0 && quarter < 4; ++quarter) {
          const std::int64_t cut = top + (std::int64_t{quarter} << (kShift - 2));
          if ((cuts & (1u << (quarter - 1))) == 0 || cut <= ya || cut >= yb) continue;
          const std::int64_t cut_x = x_at(e, cut, x_steps);
          corner_triangles(row, from_x, from_y, cut_x, cut, e.dir, x_steps, line_slope);
          from_x = cut_x;
          from_y = cut;
        }
        corner_triangles(row, from_x, from_y, xb, yb, e.dir, x_steps, line_slope);
      }
      if (e.y1 <= bottom) {
        s.active[k] = s.active.back();
        s.active.pop_back();
        s.active_x[k] = s.active_x.back();
        s.active_x.pop_back();
        s.active_slope[k] = s.active_slope.back();
        s.active_slope.pop_back();
      } else {
        s.active_x[k] = xb;
        ++k;
      }
    }

    std::uint8_t* out = rows + static_cast<std::size_t>(y) * stride + box.left;
    const std::size_t low = row.low(), high = row.high();
    Cell* cells = row.cells().data();
    std::int64_t cover = 0;
    if (low < high) {
      std::memset(out, 0, low);
      std::uint8_t run = 0;  // the byte of pixels no line crosses, at the winding reached
      for (std::size_t i = low; i < high; ++i) {
        const Cell cell = cells[i];
        if (cell.cover == 0 && cell.area == 0) {
          out[i] = run;
          continue;
        }
        cover += cell.cover;
        out[i] = coverage_byte(2 * (kOne << x_steps) * cover - cell.area, rule, scale, half, full);
        if (cell.cover != 0) run = coverage_byte(2 * (kOne << x_steps) * cover, rule, scale, half, full);
        cells[i] = Cell{};
      }
    }
    // Past the last cell a line touched, the row keeps the winding it has reached.
    const std::size_t rest = low < high ? high : 0;
    std::memset(out + rest, coverage_byte(2 * (kOne << x_steps) * cover, rule, scale, half, full), width - rest);
    if (snaps_row) {
      for (std::size_t i = low; i < high; ++i) out[i] = snapped(out[i]);
      if (rest < width) std::memset(out + rest, snapped(out[rest]), width - rest);
    }
    row.reset();
  }
  if (kept != nullptr) kept_fills().keep(*kept, rows, stride, box);
  keep_path();
  // The scratch stays for the next draw, but not at the size of a huge path's lines.
  if (s.edges.capacity() > kKeptEdges) s = Scratch{};
}

}  // namespace zog::draw::canvas2d
