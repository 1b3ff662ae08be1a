/*
 * Turns the text of SVG paint, stroke-width, list-style and transform declarations into property
 * values, keeping no state between calls. The registry's tables point at these functions, and the
 * two list-style longhand parsers are also handed to the word reader behind the shorthand, so a
 * keyword added to either list reaches longhand and shorthand together.
 */
#include "morva-web/style/values/paint.h"

#include <cmath>

#include "morva-web/style/values/color_parse.h"
#include "morva-web/style/values/keywords.h"
#include "morva-web/style/values/numeric_longhands.h"
#include "morva-web/style/values/shorthand_rules.h"
#include "morva-web/util/numbers.h"
#include "morva-web/util/text.h"

namespace morva::web {
namespace {

constexpr std::string_view kListStyleTypes[] = {
    "disc",        "circle",      "square",      "decimal",     "decimal-leading-zero", "lower-alpha",
    "upper-alpha", "lower-latin", "upper-latin", "lower-roman", "upper-roman",          "none"};
constexpr std::string_view kListStylePositions[] = {"inside", "outside"};

}  // namespace

std::optional<PropertyValue> parse_paint(std::string_view value) {
  const std::string_view trimmed = trim_white_space(value);
  // Stays a keyword because the colour it stands for depends on the element's own `color`, which
  // is not known while parsing.
  if (equals_ignoring_ascii_case(trimmed, "currentcolor")) return keyword_value("currentcolor");
  if (equals_ignoring_ascii_case(trimmed, "none")) return PropertyValue{css::Color::transparent()};
  if (const auto color = parse_color(trimmed)) return PropertyValue{*color};
  return std::nullopt;
}

std::optional<PropertyValue> parse_stroke_width(std::string_view value) {
  const std::string_view trimmed = trim_white_space(value);
  if (const auto length = parse_length(trimmed)) return PropertyValue{*length};
  const auto number = parse_f32(trimmed);
  // The finite test also drops NaN, which would slip past the sign test because NaN < 0 is false.
  if (!number || !std::isfinite(*number) || *number < 0.0f) return std::nullopt;
  return PropertyValue{css::Length::px(*number)};
}

std::optional<PropertyValue> parse_list_style_type(std::string_view value) {
  return parse_keyword_of(value, kListStyleTypes);
}

std::optional<PropertyValue> parse_list_style_position(std::string_view value) {
  return parse_keyword_of(value, kListStylePositions);
}

// "inside square" sets both longhands. The two keyword lists share no word, so the order in which
// the parsers are tried cannot change the result.
std::optional<LonghandValues> expand_list_style(std::string_view value) {
  return expand_words_by_first_taker(value, "list-style-type", parse_list_style_type, "list-style-position",
                                     parse_list_style_position);
}

std::optional<PropertyValue> parse_transform(std::string_view value) {
  const std::string_view trimmed = trim_white_space(value);
  // "rotate(45deg)" passes on its "("; a bare "rotate" and empty text are rejected.
  if (trimmed != "none" && trimmed.find('(') == std::string_view::npos) return std::nullopt;
  return keyword_value(trimmed);
}

std::optional<PropertyValue> parse_individual_transform(std::string_view value) { return parse_free_text(value); }

}  // namespace morva::web
