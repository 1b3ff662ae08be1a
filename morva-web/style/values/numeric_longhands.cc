/*
 * Turns the text of one longhand declaration into a typed PropertyValue, or into nothing when no
 * accepted form reads it. A parser trims the text, compares its keywords, then offers the text to
 * a chain of readers; an empty optional from one reader hands the text to the next. Relative units
 * and percentages stay unresolved, because no font size or viewport is passed in. Sign and range
 * rules belong to the single parsers, so a shared reader such as parse_length must not start to
 * refuse negative values.
 */
#include "morva-web/style/values/numeric_longhands.h"

#include <limits>

#include "morva-css/syntax/token_stream.h"
#include "morva-web/style/values/box_model.h"
#include "morva-web/style/values/calc.h"
#include "morva-web/style/values/color_parse.h"
#include "morva-web/style/values/keywords.h"
#include "morva-web/style/values/lengths.h"
#include "morva-web/util/numbers.h"
#include "morva-web/util/text.h"

namespace morva::web {
namespace {

PropertyValue number_value(float value) { return PropertyValue{PropertyValue::Number{value}}; }

std::optional<PropertyValue> length_value(std::optional<css::Length> length) {
  if (!length) return std::nullopt;
  return PropertyValue{*length};
}

// The number stays in percent, not as a fraction: '50%' becomes Percentage 50. parse_opacity
// divides by 100 itself because it yields a Number.
std::optional<PropertyValue> percentage_value(std::optional<float> percent) {
  if (!percent) return std::nullopt;
  return PropertyValue{PropertyValue::Percentage{*percent}};
}

std::optional<PropertyValue> color_value(std::string_view text) {
  if (const auto color = parse_color(text)) return PropertyValue{*color};
  return std::nullopt;
}

// A calc() that comes out as a length in px or stays a tree; a calc() percentage is refused.
std::optional<PropertyValue> calc_length(std::string_view text) {
  auto value = parse_length_percentage(text);
  if (!value || value->kind() == PropertyValue::Kind::Percentage) return std::nullopt;
  return value;
}

// The whole text as a float ('1e2', 'inf', 'nan' included) within [low, high]; NaN is never within.
std::optional<PropertyValue> number_text_within(std::string_view text, float low, float high) {
  const auto number = parse_f32(text);
  // Written as a negated "within" test on purpose: NaN compares false both ways, so it is refused
  // here, while "below low or above high" would let it through.
  if (!number || !(*number >= low && *number <= high)) return std::nullopt;
  return number_value(*number);
}

std::optional<PropertyValue> non_negative_number(std::string_view text) {
  const auto number = parse_number(text);
  // Zero passes, '-0' included, since -0 is not below 0.
  if (!number || *number < 0.0f) return std::nullopt;
  return number_value(*number);
}

// 'calc(infinity)', 'calc(+infinity)', 'calc(-infinity)' with the word in any case; "calc(" itself is lower
// case only.
std::optional<float> calc_infinity(std::string_view text) {
  // The two affixes take 5 + 1 characters, hence the 6 here and in the substr below. 'calc(
  // infinity )' has 16 characters, leaving 10 that trim to "infinity".
  if (text.size() < 6 || !text.starts_with("calc(") || !text.ends_with(')')) return std::nullopt;
  const std::string_view inner = trim_white_space(text.substr(5, text.size() - 6));
  constexpr float kInfinity = std::numeric_limits<float>::infinity();
  if (equals_ignoring_ascii_case(inner, "infinity") || equals_ignoring_ascii_case(inner, "+infinity")) return kInfinity;
  if (equals_ignoring_ascii_case(inner, "-infinity")) return -kInfinity;
  return std::nullopt;
}

struct AbsoluteSize {
  std::string_view keyword;
  float px;
};
// Fixed px values, so these keywords do not depend on the parent's font size. parse_font_size
// compares them exactly, in lower case.
constexpr AbsoluteSize kAbsoluteSizes[] = {{"xx-small", 9},  {"x-small", 10}, {"small", 13},   {"medium", 16},
                                           {"large", 18},    {"x-large", 24}, {"xx-large", 32}};

constexpr std::string_view kVerticalAlignKeywords[] = {"baseline", "sub",    "super",    "top",
                                                       "middle",   "bottom", "text-top", "text-bottom"};

}  // namespace

std::optional<css::Length> parse_length(css::TokenStream& tokens) {
  // The token is consumed even when it turns out to be no length, so a caller that wants to try
  // another reading must do so from its own copy of the text or stream.
  const css::Token token = tokens.next();
  if (token.kind == css::TokenKind::Dimension) {
    return length_unit_from_name(token.value, static_cast<float>(token.number));
  }
  // Zero is the one number that needs no unit: '0' gives the Zero unit, not 0 px, and '5' gives
  // nothing.
  if (token.kind == css::TokenKind::Number && token.number == 0.0) return css::Length::zero();
  return std::nullopt;
}

std::optional<css::Length> parse_length(std::string_view text) {
  css::TokenStream tokens(text);
  return parse_length(tokens);
}

std::optional<float> parse_number(std::string_view text) {
  css::TokenStream tokens(text);
  // A number and its unit form one token, so '12px' is a Dimension and never reads as 12. That
  // lets parsers try a number before a length.
  const css::Token token = tokens.next();
  if (token.kind != css::TokenKind::Number) return std::nullopt;
  return static_cast<float>(token.number);
}

// The result is a Number for both forms: '50%' and '0.5' both give 0.5, and '1e2' gives 100. The
// float limits passed as bounds keep out the infinities that the text reader would accept.
std::optional<PropertyValue> parse_opacity(std::string_view value) {
  const std::string_view trimmed = trim_white_space(value);
  if (const auto percent = parse_percentage(trimmed)) return number_value(*percent / 100.0f);
  // Any finite number, as any percentage: the value is clamped to [0, 1] when applied (CSS Color 4), and a
  // percentage outside 0% to 100% is written back as its number, which must read again.
  return number_text_within(trimmed, std::numeric_limits<float>::lowest(), std::numeric_limits<float>::max());
}

std::optional<PropertyValue> parse_color_value(std::string_view value) {
  // Trimming has to come first, because is_currentcolor compares exactly 12 bytes and trims
  // nothing.
  const std::string_view trimmed = trim_white_space(value);
  // Kept as the keyword: each applier knows what it stands for on its property.
  if (is_currentcolor(trimmed)) return keyword_value("currentcolor");
  return color_value(trimmed);
}

std::optional<PropertyValue> parse_accent_color(std::string_view value) {
  const std::string_view trimmed = trim_white_space(value);
  // Stores the literal and not the text, so 'AUTO' and 'auto' give the same keyword.
  if (equals_ignoring_ascii_case(trimmed, "auto")) return keyword_value("auto");
  return color_value(trimmed);
}

std::optional<PropertyValue> parse_tap_highlight_color(std::string_view value) {
  const std::string_view trimmed = trim_white_space(value);
  if (trimmed == "auto") return keyword_value(trimmed);
  return color_value(trimmed);
}

std::optional<PropertyValue> parse_line_width(std::string_view value) {
  const std::string_view trimmed = trim_white_space(value);
  if (trimmed == "thin") return PropertyValue{css::Length::px(1)};
  if (trimmed == "medium") return PropertyValue{css::Length::px(3)};
  if (trimmed == "thick") return PropertyValue{css::Length::px(5)};
  // A calc() does not begin with a dimension or number token, so it falls through to calc_length.
  if (auto length = length_value(parse_length(trimmed))) return length;
  return calc_length(trimmed);
}

std::optional<PropertyValue> parse_outline_offset(std::string_view value) {
  // Only the first token is read, so a calc() gives nothing here, unlike in parse_scroll_margin.
  return length_value(parse_length(trim_white_space(value)));
}

std::optional<PropertyValue> parse_scroll_margin(std::string_view value) {
  const std::string_view trimmed = trim_white_space(value);
  if (auto length = length_value(parse_length(trimmed))) return length;
  return calc_length(trimmed);
}

std::optional<PropertyValue> parse_inset(std::string_view value) {
  const std::string_view trimmed = trim_white_space(value);
  // Auto must be its own kind: to_length_percentage_auto gives nothing for a Keyword outside the
  // sizing words, so a keyword "auto" would be lost there.
  if (trimmed == "auto") return PropertyValue{PropertyValue::Auto{}};
  return parse_box_length(trimmed);
}

std::optional<PropertyValue> parse_z_index(std::string_view value) {
  const std::string_view trimmed = trim_white_space(value);
  if (trimmed == "auto") return PropertyValue{PropertyValue::Auto{}};
  // Passed through as ±infinity: the cascade clamps z-index into its integer range.
  if (const auto infinity = calc_infinity(trimmed)) return number_value(*infinity);
  // No rounding and no sign test: '-1' stays -1 and '2.5' stays 2.5.
  if (const auto number = parse_number(trimmed)) return number_value(*number);
  return std::nullopt;
}

std::optional<PropertyValue> parse_flex_factor(std::string_view value) {
  return non_negative_number(trim_white_space(value));
}

std::optional<PropertyValue> parse_flex_basis(std::string_view value) {
  const std::string_view trimmed = trim_white_space(value);
  // "content" stays a Keyword while "auto" becomes the Auto kind, so code that applies the value
  // can tell the two apart.
  if (trimmed == "content") return keyword_value(trimmed);
  if (trimmed == "auto") return PropertyValue{PropertyValue::Auto{}};
  return parse_size(trimmed);
}

std::optional<PropertyValue> parse_gap(std::string_view value) {
  const std::string_view trimmed = trim_white_space(value);
  // to_length_percentage turns this keyword into a zero length, its result for whatever it cannot
  // convert.
  if (trimmed == "normal") return keyword_value(trimmed);
  return read_length_percentage(trimmed);
}

std::optional<PropertyValue> parse_order(std::string_view value) {
  if (const auto number = parse_number(trim_white_space(value))) return number_value(*number);
  return std::nullopt;
}

std::optional<PropertyValue> parse_spacing(std::string_view value) {
  const std::string_view trimmed = trim_white_space(value);
  if (trimmed == "normal") return keyword_value(trimmed);
  return length_value(parse_length(trimmed));
}

std::optional<PropertyValue> parse_line_height(std::string_view value) {
  const std::string_view trimmed = trim_white_space(value);
  if (trimmed == "normal") return keyword_value(trimmed);
  // Must come before the length: '0' would read as either, and here it has to be the multiplier 0.
  // '1.2' gives Number 1.2, '120%' Percentage 120 and '24px' a length.
  if (const auto number = parse_number(trimmed)) return number_value(*number);
  if (auto percent = percentage_value(parse_percentage(trimmed))) return percent;
  if (auto length = length_value(parse_length(trimmed))) return length;
  // Numbers in a calc() count as px, so 'calc(1.5)' arrives as a length of 1.5 and is turned back
  // into a Number below. 'calc(24px)' names a unit and stays a length.
  auto calc = parse_length_percentage(trimmed);
  if (!calc) return std::nullopt;
  // A calc() without units ('calc(1.5)') is a number, the line-height multiplier, not a length in px.
  if (const auto* length = calc->get_if<css::Length>(); length != nullptr && is_unitless_calc(trimmed)) {
    // A Zero length means 0 by its unit alone, so its value field is not relied on.
    return number_value(length->unit == css::LengthUnit::Zero ? 0.0f : length->value);
  }
  return calc;
}

std::optional<PropertyValue> parse_vertical_align(std::string_view value) {
  const std::string_view trimmed = trim_white_space(value);
  if (auto keyword = parse_keyword_of(trimmed, kVerticalAlignKeywords)) return keyword;
  if (auto percent = percentage_value(parse_percentage(trimmed))) return percent;
  return length_value(parse_length(trimmed));
}

std::optional<PropertyValue> parse_tab_size(std::string_view value) {
  const std::string_view trimmed = trim_white_space(value);
  // The number goes first, so '0' is a count of 0 and not a zero length. '-4' fails here and again
  // as a length, because it has no unit.
  if (auto number = non_negative_number(trimmed)) return number;
  return length_value(parse_length(trimmed));
}

// '100%' and '100' stay different kinds, Percentage 100 and Number 100.
std::optional<PropertyValue> parse_text_size_adjust(std::string_view value) {
  const std::string_view trimmed = trim_white_space(value);
  if (trimmed == "auto" || trimmed == "none") return keyword_value(trimmed);
  if (auto percent = percentage_value(parse_percentage(trimmed))) return percent;
  if (const auto number = parse_number(trimmed)) return number_value(*number);
  return std::nullopt;
}

std::optional<PropertyValue> parse_text_underline_offset(std::string_view value) {
  const std::string_view trimmed = trim_white_space(value);
  if (trimmed == "auto") return keyword_value(trimmed);
  if (auto percent = percentage_value(parse_percentage(trimmed))) return percent;
  return length_value(parse_length(trimmed));
}

std::optional<PropertyValue> parse_font_size(std::string_view value) {
  const std::string_view trimmed = trim_white_space(value);
  for (const AbsoluteSize& size : kAbsoluteSizes) {
    if (size.keyword == trimmed) return PropertyValue{css::Length::px(size.px)};
  }
  // Both are relative to the inherited size, which is not known here, so they stay keywords.
  if (trimmed == "smaller" || trimmed == "larger") return keyword_value(trimmed);
  // A negative font size is invalid, so the declaration is dropped; a calc() or clamp() that comes out
  // negative is valid and clamped to 0 when applied.
  if (const auto percent = parse_percentage(trimmed)) return *percent < 0.0f ? std::nullopt : percentage_value(percent);
  // Tried before the plain length so that the sign test further down does not touch a calc() or
  // clamp().
  if (auto calc = parse_length_percentage(trimmed)) return calc;
  if (auto clamp = parse_clamp(trimmed)) return clamp;
  const auto length = parse_length(trimmed);
  // The sign of the number decides for every unit: '-1em' is dropped like '-1px', while '0'
  // passes.
  if (length && length->value < 0.0f) return std::nullopt;
  return length_value(length);
}

std::optional<PropertyValue> parse_font_weight(std::string_view value) {
  const std::string_view trimmed = trim_white_space(value);
  if (trimmed == "normal") return number_value(400);
  if (trimmed == "bold") return number_value(700);
  if (trimmed == "bolder" || trimmed == "lighter") return keyword_value(trimmed);
  // The whole text must be the number, so '400 700' is refused where parse_number would read 400.
  // '1' and '1000' pass, '0.5' and '1001' do not.
  return number_text_within(trimmed, 1.0f, 1000.0f);
}

// Splits the text into runs of letters and accepts only the run "calc", compared in lower case.
// Text without letters also gives true, so parse_line_height asks only after the calc reader has
// accepted the text.
bool is_unitless_calc(std::string_view text) {
  std::size_t run_start = 0;
  bool in_run = false;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    // The loop runs one step past the end with a NUL, which closes a run that reaches the last
    // character.
    const char c = i < text.size() ? text[i] : '\0';
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (letter) {
      if (!in_run) run_start = i;
      in_run = true;
      continue;
    }
    // Digits end a run too: 'calc(1e1)' yields "calc" and then "e", which fails, and 'calc(2em)'
    // fails on "em".
    if (in_run && text.substr(run_start, i - run_start) != "calc") return false;
    in_run = false;
    if (c == '%') return false;
  }
  return true;
}

}  // namespace morva::web
