#include "zog-draw/canvas2d/raster/hairline.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace zog::draw::canvas2d {

namespace {

// A hairline's ends sit on 64ths of a pixel, the part of a 64th left over dropped: an end pixel's share of the
// line, and the line's slope, are counted from there.
constexpr double kSubpixels = 64;
constexpr std::int64_t kPixel = 64;
// How far past its end a cap carries the line along its long axis, in 64ths: a square cap half a pixel, a round
// one a little less (measured: the browser's round caps on a level line cover 6 and 63 64ths of the pixels past
// ends 25 64ths away).
constexpr std::int64_t kSquareCapReach = 32;
constexpr std::int64_t kRoundCapReach = 25;

std::int64_t cap_reach(LineCap cap) {
  switch (cap) {
    case LineCap::Butt: return 0;
    case LineCap::Square: return kSquareCapReach;
    case LineCap::Round: return kRoundCapReach;
  }
  return 0;
}

// A curve is cut into a power of two of lines, the fewest that keep within this of it (device pixels): the browser's
// hairline of a quadratic that strays 14 px from its chord is drawn along 8 lines.
constexpr double kHairlineTolerance = 0.25;
constexpr std::size_t kMostCurveHalvings = 10;

// The lines a curve is cut into, given how far it may stray from its chord.
std::size_t hairline_steps(double stray) {
  std::size_t n = 1;
  for (std::size_t k = 0; k < kMostCurveHalvings && stray / static_cast<double>(n * n) > kHairlineTolerance; ++k) {
    n *= 2;
  }
  return n;
}

// The centre line in device space as polylines: its curves cut into lines, each subpath's points and whether it is
// closed.
struct Polyline {
  std::vector<Point> points;
  bool closed = false;
};

std::vector<Polyline> hairline_polylines(const Path& device) {
  // The steps of every curve first, so that a path of many curves stays within the flattening budget.
  std::vector<std::size_t> steps;
  std::size_t total = 0;
  Point current{};
  for (const Segment& s : device.segments) {
    std::size_t n = 0;
    auto second = [](Point a, Point b, Point c) { return std::hypot(a.x - 2.0 * b.x + c.x, a.y - 2.0 * b.y + c.y); };
    // A quadratic strays from its chord by at most a quarter of its second difference, a cubic by three quarters of
    // its larger one; each halving divides that by four.
    if (s.op == PathOp::Quad) n = hairline_steps(second(current, s.p[0], s.p[1]) / 4);
    if (s.op == PathOp::Cubic) {
      n = hairline_steps(0.75 * std::max(second(current, s.p[0], s.p[1]), second(s.p[0], s.p[1], s.p[2])));
    }
    steps.push_back(n);
    total += n;
    if (s.op == PathOp::Move || s.op == PathOp::Line) current = s.p[0];
    if (s.op == PathOp::Quad) current = s.p[1];
    if (s.op == PathOp::Cubic) current = s.p[2];
  }
  fit_flatten_budget(steps, total);

  std::vector<Polyline> out;
  Point start{};
  current = {};
  for (std::size_t k = 0; k < device.segments.size(); ++k) {
    const Segment& s = device.segments[k];
    const std::size_t n = steps[k];
    auto to = [&](Point p) {
      if (out.empty() || out.back().closed) out.push_back({{current}, false});
      out.back().points.push_back(p);
      current = p;
    };
    switch (s.op) {
      case PathOp::Move:
        out.push_back({{s.p[0]}, false});
        start = current = s.p[0];
        break;
      case PathOp::Line:
        to(s.p[0]);
        break;
      case PathOp::Quad: {
        const Point a = current;
        for (std::size_t i = 1; i < n; ++i) {
          const double t = static_cast<double>(i) / static_cast<double>(n), u = 1 - t;
          to({static_cast<float>(u * u * a.x + 2 * u * t * s.p[0].x + t * t * s.p[1].x),
              static_cast<float>(u * u * a.y + 2 * u * t * s.p[0].y + t * t * s.p[1].y)});
        }
        to(s.p[1]);
        break;
      }
      case PathOp::Cubic: {
        const Point a = current;
        for (std::size_t i = 1; i < n; ++i) {
          const double t = static_cast<double>(i) / static_cast<double>(n), u = 1 - t;
          const double w0 = u * u * u, w1 = 3 * u * u * t, w2 = 3 * u * t * t, w3 = t * t * t;
          to({static_cast<float>(w0 * a.x + w1 * s.p[0].x + w2 * s.p[1].x + w3 * s.p[2].x),
              static_cast<float>(w0 * a.y + w1 * s.p[0].y + w2 * s.p[1].y + w3 * s.p[2].y)});
        }
        to(s.p[2]);
        break;
      }
      case PathOp::Close:
        if (!out.empty() && !out.back().closed) out.back().closed = true;
        current = start;
        break;
    }
  }
  return out;
}

std::int64_t floor_div(std::int64_t v, std::int64_t d) { return v >= 0 ? v / d : -((-v + d - 1) / d); }

// The mask the lines go into: its box and the device point at its origin.
class HairlinePlot {
 public:
  HairlinePlot(CoverageMask& mask, const PixelBox& box, double origin_x, double origin_y)
      : mask_(mask), box_(box), origin_x_(origin_x), origin_y_(origin_y) {}

  // One line from a to b (device points), carried past a and b by the reaches given (64ths).
  void line(Point a, Point b, std::int64_t reach_a, std::int64_t reach_b) {
    std::int64_t x0 = snap(a.x - origin_x_), y0 = snap(a.y - origin_y_);
    std::int64_t x1 = snap(b.x - origin_x_), y1 = snap(b.y - origin_y_);
    // A steep line is drawn with the axes swapped: its rows split their coverage across two columns.
    const bool steep = std::abs(y1 - y0) > std::abs(x1 - x0);
    if (steep) {
      std::swap(x0, y0);
      std::swap(x1, y1);
    }
    if (x0 > x1) {
      std::swap(x0, x1);
      std::swap(y0, y1);
      std::swap(reach_a, reach_b);
    }
    if (x0 == x1) return;
    const double slope = static_cast<double>(y1 - y0) / static_cast<double>(x1 - x0);
    const std::int64_t begin = x0 - reach_a, end = x1 + reach_b;
    // The long axis's pixels the line crosses, cut to the box.
    const std::int64_t lo_limit = steep ? box_.top : box_.left, hi_limit = steep ? box_.bottom : box_.right;
    const std::int64_t first = std::max(floor_div(begin, kPixel), lo_limit);
    const std::int64_t last = std::min(floor_div(end - 1, kPixel), hi_limit - 1);
    for (std::int64_t c = first; c <= last; ++c) {
      const std::int64_t share = std::min(end, (c + 1) * kPixel) - std::max(begin, c * kPixel);
      // The centre's position across at this pixel's middle, less half a pixel: the two pixels it falls between
      // take its fraction and the rest.
      const double across =
          (static_cast<double>(y0) + (static_cast<double>(c * kPixel + kPixel / 2 - x0)) * slope) / kSubpixels - 0.5;
      const double whole = std::floor(across);
      int low = std::min(255, static_cast<int>((across - whole) * 256));
      int high = 255 - low;
      if (share < kPixel) {
        low = static_cast<int>(low * share / kPixel);
        high = static_cast<int>(high * share / kPixel);
      }
      const auto i = static_cast<std::int64_t>(whole);
      plot(steep, c, i, high);
      plot(steep, c, i + 1, low);
    }
  }

 private:
  static std::int64_t snap(double v) { return static_cast<std::int64_t>(std::floor(v * kSubpixels)); }

  // Joins coverage m into the pixel at (along, across) of the line's axes, as a second draw over the first joins
  // it in levels: m, and what was there scaled by 256 - m in 256ths.
  void plot(bool steep, std::int64_t along, std::int64_t across, int m) {
    if (m <= 0) return;
    const std::int64_t x = steep ? across : along, y = steep ? along : across;
    if (x < box_.left || x >= box_.right || y < box_.top || y >= box_.bottom) return;
    std::uint8_t& p = mask_.row(static_cast<std::uint32_t>(y))[x];
    p = m >= 255 ? std::uint8_t{255} : static_cast<std::uint8_t>(m + ((p * (256 - m)) >> 8));
  }

  CoverageMask& mask_;
  PixelBox box_;
  double origin_x_;
  double origin_y_;
};

}  // namespace

std::optional<std::uint32_t> hairline_alpha_share(const PreparedStroke& stroke) {
  // The pen's reach across, in device pixels, at its widest: the transform's larger stretch times the width.
  const Matrix& m = stroke.transform;
  const double sum = m[0] * m[0] + m[1] * m[1] + m[2] * m[2] + m[3] * m[3];
  const double det = m[0] * m[3] - m[1] * m[2];
  const double stretch = std::sqrt((sum + std::sqrt(std::max(0.0, sum * sum - 4 * det * det))) / 2);
  const double width = stroke.width * stretch;
  if (!(width <= 1)) return std::nullopt;
  return std::min<std::uint32_t>(256, static_cast<std::uint32_t>(width * 256));
}

void fill_hairline(CoverageMask& mask, const PreparedStroke& stroke, const PixelBox& box, double origin_x,
                   double origin_y) {
  if (box.empty()) return;
  HairlinePlot plot(mask, box, origin_x, origin_y);
  const std::int64_t reach = cap_reach(stroke.cap);
  // Each subpath's lines in turn; only an open subpath's two ends take the cap.
  for (Polyline& line : hairline_polylines(stroke.centre.mapped(stroke.transform))) {
    std::vector<Point>& points = line.points;
    if (line.closed && points.size() > 1 && !(points.back() == points.front())) points.push_back(points.front());
    for (std::size_t i = 1; i < points.size(); ++i) {
      const std::int64_t at_start = !line.closed && i == 1 ? reach : 0;
      const std::int64_t at_end = !line.closed && i + 1 == points.size() ? reach : 0;
      plot.line(points[i - 1], points[i], at_start, at_end);
    }
  }
}

}  // namespace zog::draw::canvas2d
