#include "morva-base/svg_path.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <optional>
#include <string>

#include "morva-base/text.h"

namespace morva::base {
namespace {

using Kind = PathSegment::Kind;

[[nodiscard]] constexpr bool is_path_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

// A cursor over path data with the grammar's number and separator rules.
class PathReader {
 public:
  explicit PathReader(std::string_view data) : data_(data) {}

  void skip_spaces() {
    while (pos_ < data_.size() && is_path_space(data_[pos_])) ++pos_;
  }
  // White space with at most one comma in it.
  void skip_comma_spaces() {
    skip_spaces();
    if (pos_ < data_.size() && data_[pos_] == ',') {
      ++pos_;
      skip_spaces();
    }
  }
  [[nodiscard]] bool at_end() const { return pos_ >= data_.size(); }
  [[nodiscard]] char peek() const { return data_[pos_]; }
  void advance() { ++pos_; }

  // Whether what follows can start a number: an implicit repetition of the last command's arguments.
  [[nodiscard]] bool at_number_start() const {
    if (at_end()) return false;
    const char c = data_[pos_];
    return is_ascii_digit(c) || c == '+' || c == '-' || c == '.';
  }

  // sign? (digits ('.' digits?)? | '.' digits) (('e' | 'E') sign? digits)?
  [[nodiscard]] std::optional<double> number() {
    std::size_t i = pos_;
    if (i < data_.size() && (data_[i] == '+' || data_[i] == '-')) ++i;
    const std::size_t mantissa = i;
    while (i < data_.size() && is_ascii_digit(data_[i])) ++i;
    bool digits = i > mantissa;
    if (i < data_.size() && data_[i] == '.') {
      const std::size_t fraction = ++i;
      while (i < data_.size() && is_ascii_digit(data_[i])) ++i;
      digits = digits || i > fraction;
    }
    if (!digits) return std::nullopt;
    if (i < data_.size() && (data_[i] == 'e' || data_[i] == 'E')) {
      std::size_t j = i + 1;
      if (j < data_.size() && (data_[j] == '+' || data_[j] == '-')) ++j;
      const std::size_t exponent = j;
      while (j < data_.size() && is_ascii_digit(data_[j])) ++j;
      if (j > exponent) i = j;  // an 'e' without digits is not part of the number
    }
    std::size_t start = pos_;
    if (data_[start] == '+') ++start;  // from_chars takes no plus sign
    double value = 0.0;
    const auto [end, error] = std::from_chars(data_.data() + start, data_.data() + i, value);
    if (error == std::errc::result_out_of_range) {
      // strtod saturates where from_chars refuses: an infinity for huge magnitudes, zero for tiny ones.
      value = std::strtod(std::string(data_.substr(start, i - start)).c_str(), nullptr);
    } else if (error != std::errc() || end != data_.data() + i) {
      return std::nullopt;
    }
    pos_ = i;
    return value;
  }

  // An arc flag: a single '0' or '1', which needs no separator after it.
  [[nodiscard]] std::optional<bool> flag() {
    if (at_end() || (data_[pos_] != '0' && data_[pos_] != '1')) return std::nullopt;
    return data_[pos_++] == '1';
  }

 private:
  std::string_view data_;
  std::size_t pos_ = 0;
};

// The signed angle from u to v, in radians.
[[nodiscard]] double vector_angle(double ux, double uy, double vx, double vy) {
  return std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
}

// Appends the cubics of an elliptical arc from `from` to `to`.
void append_arc(std::vector<PathSegment>& out, PathPoint from, double rx, double ry, double rotation_degrees,
                bool large_arc, bool sweep, PathPoint to) {
  if (from == to) return;
  rx = std::fabs(rx);
  ry = std::fabs(ry);
  if (rx == 0.0 || ry == 0.0) {
    out.push_back({Kind::LineTo, {to}});
    return;
  }
  const double phi = rotation_degrees * std::numbers::pi / 180.0;
  const double cos_phi = std::cos(phi);
  const double sin_phi = std::sin(phi);
  const double dx = (from.x - to.x) / 2.0;
  const double dy = (from.y - to.y) / 2.0;
  const double x1 = cos_phi * dx + sin_phi * dy;
  const double y1 = -sin_phi * dx + cos_phi * dy;
  // Radii too small to reach the end point grow uniformly until they just do.
  const double lambda = (x1 * x1) / (rx * rx) + (y1 * y1) / (ry * ry);
  if (lambda > 1.0) {
    rx *= std::sqrt(lambda);
    ry *= std::sqrt(lambda);
  }
  const double rx2 = rx * rx;
  const double ry2 = ry * ry;
  const double denominator = rx2 * y1 * y1 + ry2 * x1 * x1;
  double coefficient = denominator == 0.0 ? 0.0 : std::sqrt(std::max(0.0, (rx2 * ry2 - denominator) / denominator));
  if (large_arc == sweep) coefficient = -coefficient;
  const double cx1 = coefficient * rx * y1 / ry;
  const double cy1 = -coefficient * ry * x1 / rx;
  const double cx = cos_phi * cx1 - sin_phi * cy1 + (from.x + to.x) / 2.0;
  const double cy = sin_phi * cx1 + cos_phi * cy1 + (from.y + to.y) / 2.0;
  const double ux = (x1 - cx1) / rx;
  const double uy = (y1 - cy1) / ry;
  const double vx = (-x1 - cx1) / rx;
  const double vy = (-y1 - cy1) / ry;
  const double start = vector_angle(1.0, 0.0, ux, uy);
  double sweep_angle = vector_angle(ux, uy, vx, vy);
  if (!sweep && sweep_angle > 0.0) sweep_angle -= 2.0 * std::numbers::pi;
  if (sweep && sweep_angle < 0.0) sweep_angle += 2.0 * std::numbers::pi;

  // One cubic per quarter turn or less; each approximates its piece of the unit circle with control points
  // 4/3·tan(θ/4) along the tangents, then maps it onto the rotated, scaled ellipse.
  const int pieces = std::max(1, static_cast<int>(std::ceil(std::fabs(sweep_angle) / (std::numbers::pi / 2.0) - 1e-9)));
  const double step = sweep_angle / pieces;
  const double k = 4.0 / 3.0 * std::tan(step / 4.0);
  const auto map = [&](double ex, double ey) {
    return PathPoint{cx + rx * cos_phi * ex - ry * sin_phi * ey, cy + rx * sin_phi * ex + ry * cos_phi * ey};
  };
  for (int i = 0; i < pieces; ++i) {
    const double a = start + step * i;
    const double b = a + step;
    const double cos_a = std::cos(a);
    const double sin_a = std::sin(a);
    const double cos_b = std::cos(b);
    const double sin_b = std::sin(b);
    const PathPoint c1 = map(cos_a - k * sin_a, sin_a + k * cos_a);
    const PathPoint c2 = map(cos_b + k * sin_b, sin_b - k * cos_b);
    const PathPoint end = i + 1 == pieces ? to : map(cos_b, sin_b);
    out.push_back({Kind::CubicTo, {c1, c2, end}});
  }
}

}  // namespace

std::vector<PathSegment> parse_svg_path(std::string_view data) {
  std::vector<PathSegment> out;
  PathReader reader(data);
  PathPoint current;
  PathPoint subpath_start;
  // The last control point of the previous segment, for the reflections of S and T.
  PathPoint last_cubic_control;
  PathPoint last_quad_control;
  char previous = 0;  // the previous command, upper-cased

  reader.skip_spaces();
  char command = 0;
  while (!reader.at_end()) {
    // A command letter, or more arguments for the last one.
    if (!reader.at_number_start()) {
      command = reader.peek();
      reader.advance();
      reader.skip_spaces();
    } else if (command == 0 || previous == 'Z') {
      break;  // numbers before any command, or after a close, are an error
    }
    if (out.empty() && command != 'M' && command != 'm') break;
    const bool relative = is_ascii_lower(command);
    const char upper = relative ? static_cast<char>(command - 32) : command;
    const PathPoint base = relative ? current : PathPoint{};

    // Reads `count` numbers separated by comma-whitespace; nothing when one is missing.
    const auto numbers = [&](std::size_t count) -> std::optional<std::array<double, 7>> {
      std::array<double, 7> values{};
      for (std::size_t i = 0; i < count; ++i) {
        const std::optional<double> value = reader.number();
        if (!value) return std::nullopt;
        values[i] = *value;
        reader.skip_comma_spaces();
      }
      return values;
    };

    bool ok = true;
    switch (upper) {
      case 'Z':
        out.push_back({Kind::Close, {}});
        current = subpath_start;
        break;
      case 'M':
      case 'L': {
        const auto v = numbers(2);
        if (!(ok = v.has_value())) break;
        const PathPoint p{base.x + (*v)[0], base.y + (*v)[1]};
        out.push_back({upper == 'M' ? Kind::MoveTo : Kind::LineTo, {p}});
        if (upper == 'M') subpath_start = p;
        current = p;
        break;
      }
      case 'H':
      case 'V': {
        const auto v = numbers(1);
        if (!(ok = v.has_value())) break;
        const PathPoint p = upper == 'H' ? PathPoint{(relative ? current.x : 0.0) + (*v)[0], current.y}
                                         : PathPoint{current.x, (relative ? current.y : 0.0) + (*v)[0]};
        out.push_back({Kind::LineTo, {p}});
        current = p;
        break;
      }
      case 'C':
      case 'S': {
        const bool smooth = upper == 'S';
        const auto v = numbers(smooth ? 4 : 6);
        if (!(ok = v.has_value())) break;
        std::size_t i = 0;
        PathPoint c1;
        if (smooth) {
          c1 = (previous == 'C' || previous == 'S')
                   ? PathPoint{2.0 * current.x - last_cubic_control.x, 2.0 * current.y - last_cubic_control.y}
                   : current;
        } else {
          c1 = {base.x + (*v)[0], base.y + (*v)[1]};
          i = 2;
        }
        const PathPoint c2{base.x + (*v)[i], base.y + (*v)[i + 1]};
        const PathPoint end{base.x + (*v)[i + 2], base.y + (*v)[i + 3]};
        out.push_back({Kind::CubicTo, {c1, c2, end}});
        last_cubic_control = c2;
        current = end;
        break;
      }
      case 'Q':
      case 'T': {
        const bool smooth = upper == 'T';
        const auto v = numbers(smooth ? 2 : 4);
        if (!(ok = v.has_value())) break;
        PathPoint control;
        std::size_t i = 0;
        if (smooth) {
          control = (previous == 'Q' || previous == 'T')
                        ? PathPoint{2.0 * current.x - last_quad_control.x, 2.0 * current.y - last_quad_control.y}
                        : current;
        } else {
          control = {base.x + (*v)[0], base.y + (*v)[1]};
          i = 2;
        }
        const PathPoint end{base.x + (*v)[i], base.y + (*v)[i + 1]};
        out.push_back({Kind::QuadTo, {control, end}});
        last_quad_control = control;
        current = end;
        break;
      }
      case 'A': {
        const auto radii = numbers(3);
        if (!(ok = radii.has_value())) break;
        const std::optional<bool> large_arc = reader.flag();
        reader.skip_comma_spaces();
        const std::optional<bool> sweep = large_arc ? reader.flag() : std::nullopt;
        reader.skip_comma_spaces();
        const auto end = sweep ? numbers(2) : std::nullopt;
        if (!(ok = end.has_value())) break;
        const PathPoint to{base.x + (*end)[0], base.y + (*end)[1]};
        append_arc(out, current, (*radii)[0], (*radii)[1], (*radii)[2], *large_arc, *sweep, to);
        current = to;
        break;
      }
      default:
        ok = false;
        break;
    }
    if (!ok) break;
    previous = upper;
    // After a move-to, further coordinate pairs are implicit line-tos.
    if (upper == 'M') command = relative ? 'l' : 'L';
    if (upper == 'Z') {
      reader.skip_spaces();
      if (!reader.at_end() && reader.at_number_start()) break;
    } else {
      reader.skip_comma_spaces();
    }
  }
  return out;
}

}  // namespace morva::base
