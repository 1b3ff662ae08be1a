/*
 * Places a gradient's colour stops along its line and works out an SVG image's size by searching
 * its markup as plain text. Stops are resolved in two passes: the first writes the known positions
 * and marks the others with a negative value, the second fills the marked runs from their
 * neighbours. The SVG side builds on an attribute lookup whose views point into the caller's text,
 * and on a strict number reader.
 */
#include "morva-scene/paint/gradients.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <string>

#include "morva-base/text.h"
#include "morva-scene/paint/painter_helpers.h"

namespace morva::scene {

namespace {

// Must stay below 0, because the spreading pass finds the stops to fill by their sign alone.
constexpr float kUnplaced = -1.0f;

std::optional<float> read_float(std::string_view text) {
  if (text.empty()) return std::nullopt;
  float value = 0.0f;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // A number followed by anything else is refused: "12" reads as 12, "12px" gives none.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

std::vector<ResolvedGradientStop> resolve_gradient_stops(std::span<const css::GradientStop> stops,
                                                         float line_length) {
  std::vector<ResolvedGradientStop> out;
  out.reserve(stops.size());
  for (std::size_t i = 0; i < stops.size(); ++i) {
    float position = kUnplaced;
    const bool placed = stops[i].position && (!stops[i].position_in_px || line_length > 0.0f);
    if (placed) {
      position = stops[i].position_in_px ? *stops[i].position / line_length : *stops[i].position;
    } else if (i == 0) {
      position = 0.0f;
    } else if (i + 1 == stops.size()) {
      position = 1.0f;
    }
    out.push_back({position, rgba8_to_paint_color(stops[i].color)});
  }
  // Runs below 0 between two placed stops are spread evenly. A run at either end (only a negative position the
  // style gave can stand there) is spread from 0 or up to 1, the ends of the gradient line.
  std::size_t i = 0;
  while (i < out.size()) {
    if (out[i].position >= 0.0f) {
      ++i;
      continue;
    }
    const std::size_t first = i;
    while (i < out.size() && out[i].position < 0.0f) ++i;
    // Earlier runs are already filled, so the left neighbour is final. For 0, unplaced, unplaced,
    // 1 the count is 2 and the step 1/3, giving 1/3 and 2/3.
    const float before = first > 0 ? out[first - 1].position : 0.0f;
    const float after = i < out.size() ? out[i].position : 1.0f;
    const auto count = static_cast<float>(i - first);
    for (std::size_t k = first; k < i; ++k) {
      out[k].position = before + static_cast<float>(k - first + 1) * (after - before) / (count + 1);
    }
  }
  return out;
}

std::optional<std::string_view> find_attribute_text(std::string_view svg, std::string_view name) {
  for (const char quote : {'"', '\''}) {
    std::string pattern(name);
    pattern += '=';
    pattern += quote;
    const std::size_t at = svg.find(pattern);
    if (at == std::string_view::npos) continue;
    const std::size_t start = at + pattern.size();
    const std::size_t end = svg.find(quote, start);
    // An opening double quote without its closing one ends the search; the single-quoted form is
    // not tried.
    if (end == std::string_view::npos) return std::nullopt;
    return svg.substr(start, end - start);
  }
  return std::nullopt;
}

std::optional<float> read_positive_number(std::string_view svg, std::string_view name) {
  const auto value = find_attribute_text(svg, name);
  if (!value) return std::nullopt;
  // "120.5px" is cut to "120.5"; "-5" leaves nothing to read and "1.2.3" fails the strict read, so
  // both give none.
  std::size_t length = 0;
  while (length < value->size() && (base::is_ascii_digit((*value)[length]) || (*value)[length] == '.')) ++length;
  const auto number = read_float(value->substr(0, length));
  if (!number || !(*number > 0.0f)) return std::nullopt;
  return number;
}

std::optional<float> SvgNumberCursor::next_svg_number() {
  constexpr std::string_view kSeparators = "\t\n\f\r ,";
  while (!rest_.empty()) {
    const std::size_t start = rest_.find_first_not_of(kSeparators);
    if (start == std::string_view::npos) break;
    rest_.remove_prefix(start);
    // The last piece has no separator after it, so npos is brought down to the remaining length.
    const std::size_t end = std::min(rest_.find_first_of(kSeparators), rest_.size());
    const std::string_view piece = rest_.substr(0, end);
    rest_.remove_prefix(end);
    if (const auto number = read_float(piece)) return number;
  }
  rest_ = {};
  return std::nullopt;
}

std::optional<SvgSize> svg_intrinsic_size(std::string_view svg) {
  const auto width = read_positive_number(svg, "width");
  const auto height = read_positive_number(svg, "height");
  std::optional<SvgSize> view_box;
  if (const auto value = find_attribute_text(svg, "viewBox")) {
    SvgNumberCursor cursor(*value);
    std::array<std::optional<float>, 4> numbers;
    for (auto& number : numbers) number = cursor.next_svg_number();
    // An exhausted cursor keeps returning none, so a fourth number implies that the first three
    // were read too.
    if (numbers[3] && *numbers[2] > 0.0f && *numbers[3] > 0.0f) view_box = SvgSize{*numbers[2], *numbers[3]};
  }
  if (width && height) return SvgSize{*width, *height};
  // A width of 48 with a viewBox of 24 by 12 gives a height of 48 × 12 / 24 = 24.
  if (width && view_box) return SvgSize{*width, *width * view_box->height / view_box->width};
  if (height && view_box) return SvgSize{*height * view_box->width / view_box->height, *height};
  return view_box;
}

}  // namespace morva::scene
