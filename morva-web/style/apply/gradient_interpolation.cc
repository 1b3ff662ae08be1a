/*
 * Turns a gradient meant to blend in OkLab into a longer stop list that gives nearly the same
 * picture when blended in sRGB. Missing positions are filled in first, since the later steps read
 * every position without checking it. Each pair of neighbours with a gap between them then becomes
 * a segment with premultiplied OkLab ends, which is halved recursively until the straight byte
 * blend is close enough. New stops go into one output list in position order, between the original
 * stops.
 */
#include "morva-web/style/apply/gradient_interpolation.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace morva::web {

namespace {

// Levels 0 to 9 may each add stops, so one segment gains at most 1023 of them.
constexpr int kMaxSubdivisionDepth = 10;
// How far, in 8-bit steps, the linear sRGB blend may stray from the OkLab blend.
constexpr float kTolerance = 0.5f;

float srgb_to_linear(float c) { return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f); }

// Blending in OkLab can give slightly negative linear values. They take the straight branch, so
// pow never sees a negative base, which would give NaN.
float linear_to_srgb(float x) { return x <= 0.0031308f ? 12.92f * x : 1.055f * std::pow(x, 1.0f / 2.4f) - 0.055f; }

std::uint8_t to_byte(float unit) {
  const float scaled = std::round(unit * 255.0f);  // half away from zero
  // The clamp comes before the cast because converting an out-of-range float to a byte is
  // undefined. A unit value of 0.5 gives 127.5, which rounds to 128.
  return static_cast<std::uint8_t>(std::clamp(scaled, 0.0f, 255.0f));
}

// Linear sRGB to OkLab and back, with the published OkLab matrices (LMS through cube roots).
std::array<float, 3> linear_srgb_to_oklab(double r, double g, double b) {
  const double l = std::cbrt(0.4122214708 * r + 0.5363325363 * g + 0.0514459929 * b);
  const double m = std::cbrt(0.2119034982 * r + 0.6806995451 * g + 0.1073969566 * b);
  const double s = std::cbrt(0.0883024619 * r + 0.2817188376 * g + 0.6299787005 * b);
  return {static_cast<float>(0.2104542553 * l + 0.7936177850 * m - 0.0040720468 * s),
          static_cast<float>(1.9779984951 * l - 2.4285922050 * m + 0.4505937099 * s),
          static_cast<float>(0.0259040371 * l + 0.7827717662 * m - 0.8086757660 * s)};
}

std::array<float, 3> oklab_to_linear_srgb(double lightness, double a, double b) {
  // A negative sum keeps its sign, since pow accepts a negative base when the exponent is a whole
  // number. The results may lie outside 0 to 1, and the caller clamps them.
  const double l = std::pow(lightness + 0.3963377774 * a + 0.2158037573 * b, 3.0);
  const double m = std::pow(lightness - 0.1055613458 * a - 0.0638541728 * b, 3.0);
  const double s = std::pow(lightness - 0.0894841775 * a - 1.2914855480 * b, 3.0);
  return {static_cast<float>(4.0767416621 * l - 3.3077115913 * m + 0.2309699292 * s),
          static_cast<float>(-1.2684380046 * l + 2.6097574011 * m - 0.3413193965 * s),
          static_cast<float>(-0.0041960863 * l - 0.7034186147 * m + 1.7076147010 * s)};
}

// Channels stay on the 0 to 255 scale, so their differences can be compared directly with
// kTolerance.
std::array<float, 4> channels_of(css::Color c) {
  return {static_cast<float>(c.r), static_cast<float>(c.g), static_cast<float>(c.b), static_cast<float>(c.a)};
}

// Whether the straight 8-bit blend of the ends stays within tolerance of the OkLab blend at the quarter points.
bool linear_blend_suffices(const OklabSegment& segment, float t0, css::Color c0, float t1, css::Color c1) {
  const std::array<float, 4> k0 = channels_of(c0);
  const std::array<float, 4> k1 = channels_of(c1);
  // The ends match by construction, so only inner points are tested. With ends 100 and 104 the
  // straight blend at 0.25 is 101; an exact value of 102 is a full step away and asks for a split.
  // Alpha is held to the same limit.
  for (const float f : {0.25f, 0.5f, 0.75f}) {
    const std::array<float, 4> exact = channels_of(oklab_segment_color(segment, t0 + (t1 - t0) * f));
    for (std::size_t i = 0; i < 4; ++i) {
      if (std::fabs(k0[i] + (k1[i] - k0[i]) * f - exact[i]) > kTolerance) return false;
    }
  }
  return true;
}

// Positions for every stop: a missing first is 0 and a missing last 1, a position below an earlier one is raised
// to it, and stops without a position are spread evenly between their positioned neighbours.
void complete_positions(std::vector<css::GradientStop>& stops) {
  // Needs a list that is not empty. With both ends filled in, every run of stops without a
  // position has a positioned neighbour on each side.
  if (!stops.front().position) stops.front().position = 0.0f;
  if (!stops.back().position) stops.back().position = 1.0f;
  float largest = *stops.front().position;
  for (css::GradientStop& stop : stops) {
    if (!stop.position) continue;
    // Positions 0, 0.6, 0.4, 1 become 0, 0.6, 0.6, 1. This pass must finish before the spreading
    // below, which interpolates between the raised values.
    largest = std::max(largest, *stop.position);
    stop.position = largest;
  }
  std::size_t previous = 0;
  for (std::size_t k = 1; k < stops.size(); ++k) {
    if (!stops[k].position) continue;
    const float u = *stops[previous].position;
    const float v = *stops[k].position;
    // For positions 0, none, none, 0.9 the stop at k is the fourth, and the two between receive
    // 0.3 and 0.6.
    for (std::size_t j = previous + 1; j < k; ++j) {
      stops[j].position =
          u + static_cast<float>(j - previous) / static_cast<float>(k - previous) * (v - u);
    }
    previous = k;
  }
}

}  // namespace

PremultipliedOklab oklab_premultiplied(css::Color color) {
  const float alpha = static_cast<float>(color.a) / 255.0f;
  const std::array<float, 3> lab = linear_srgb_to_oklab(srgb_to_linear(static_cast<float>(color.r) / 255.0f),
                                                        srgb_to_linear(static_cast<float>(color.g) / 255.0f),
                                                        srgb_to_linear(static_cast<float>(color.b) / 255.0f));
  // Scaling by alpha keeps a fully transparent colour from tinting the blend: its four values are
  // all zero.
  return {lab[0] * alpha, lab[1] * alpha, lab[2] * alpha, alpha};
}

css::Color oklab_segment_color(const OklabSegment& segment, float t) {
  PremultipliedOklab mixed{};
  for (std::size_t i = 0; i < 4; ++i) mixed[i] = segment.start[i] + (segment.end[i] - segment.start[i]) * t;
  const float alpha = mixed[3];
  // Guards the divisions below against zero; written as a negation, it also catches NaN.
  if (!(alpha > 0.0f)) return css::Color::transparent();
  const std::array<float, 3> rgb = oklab_to_linear_srgb(mixed[0] / alpha, mixed[1] / alpha, mixed[2] / alpha);
  // The blend can leave the sRGB range, so each channel is limited to 0 to 1 after encoding.
  auto encode = [](float linear) { return to_byte(std::clamp(linear_to_srgb(linear), 0.0f, 1.0f)); };
  return css::Color::rgba(encode(rgb[0]), encode(rgb[1]), encode(rgb[2]), to_byte(std::min(alpha, 1.0f)));
}

// t0 and t1 are fractions of the whole segment, which is passed on unchanged. Every middle colour
// is thus computed from the original ends, and rounding does not build up from level to level.
void subdivide_oklab_segment(const OklabSegment& segment, float t0, css::Color c0, float t1, css::Color c1,
                             int depth, std::vector<css::GradientStop>& out) {
  if (depth >= kMaxSubdivisionDepth) return;
  if (linear_blend_suffices(segment, t0, c0, t1, c1)) return;
  const float middle = (t0 + t1) / 2.0f;
  const css::Color middle_color = oklab_segment_color(segment, middle);
  subdivide_oklab_segment(segment, t0, c0, middle, middle_color, depth + 1, out);
  // The fraction is mapped onto the gradient line: in a segment from 0.2 to 0.6, a middle of 0.25
  // lands at 0.3.
  const float position =
      segment.start_position + middle * (segment.end_position - segment.start_position);
  // Appended after the left half and before the right half, which is what keeps the output in
  // position order.
  out.push_back(css::GradientStop{middle_color, position});
  subdivide_oklab_segment(segment, middle, middle_color, t1, c1, depth + 1, out);
}

std::vector<css::GradientStop> expand_oklab_stops(std::vector<css::GradientStop> stops) {
  if (stops.empty()) return stops;
  complete_positions(stops);
  std::vector<css::GradientStop> expanded;
  expanded.reserve(stops.size());
  // The first stop is added here and each later one at the end of its turn, so a stop shared by
  // two segments appears once.
  expanded.push_back(stops.front());
  for (std::size_t i = 1; i < stops.size(); ++i) {
    const css::GradientStop& from = stops[i - 1];
    const css::GradientStop& to = stops[i];
    // Equal positions make a hard edge: nothing between them.
    if (*from.position < *to.position) {
      const OklabSegment segment{oklab_premultiplied(from.color), oklab_premultiplied(to.color), *from.position,
                                 *to.position};
      subdivide_oklab_segment(segment, 0.0f, from.color, 1.0f, to.color, 0, expanded);
    }
    expanded.push_back(to);
  }
  return expanded;
}

}  // namespace morva::web
