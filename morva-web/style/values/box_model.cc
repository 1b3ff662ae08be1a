/*
 * Reads margins, paddings, sizes, aspect ratios and line clamps, and expands the margin and
 * padding shorthands. parse_box_length is the centre: parse_size adds the sizing keywords and
 * falls back on it, and parse_max_size adds "none" and falls back on parse_size. The shorthands
 * cut their text with split_box_values, read each part with parse_box_length and store the results
 * under the longhand names they are given; an unreadable part refuses the whole shorthand.
 */
#include "morva-web/style/values/box_model.h"

#include <array>
#include <cmath>

#include "morva-base/text.h"
#include "morva-css/syntax/token_stream.h"
#include "morva-web/style/values/calc.h"
#include "morva-web/style/values/keywords.h"
#include "morva-web/style/values/lengths.h"
#include "morva-web/style/values/numeric_longhands.h"
#include "morva-web/style/values/shorthand_rules.h"
#include "morva-web/util/numbers.h"
#include "morva-web/util/text.h"

namespace morva::web {
namespace {

// One to four box lengths over the four sides.
std::optional<LonghandValues> expand_box_sides(std::string_view value, const std::array<std::string_view, 4>& names) {
  std::array<std::string_view, 4> parts;
  const std::size_t count = split_box_values(value, parts);
  // split_box_values also counts parts it had no room to store, so five values arrive as 5 and are
  // refused rather than cut to four.
  if (count < 1 || count > parts.size()) return std::nullopt;
  std::array<PropertyValue, 4> values;
  for (std::size_t i = 0; i < count; ++i) {
    auto read = parse_box_length(parts[i]);
    if (!read) return std::nullopt;
    values[i] = std::move(*read);
  }
  return side_values(std::move(*expand_sides(std::span(values.data(), count))), names);
}

// One box length a gives (a, a); two give themselves.
std::optional<LonghandValues> expand_box_pair(std::string_view value, std::string_view first,
                                              std::string_view second) {
  std::array<std::string_view, 3> parts;  // a third slot tells two parts from more
  const std::size_t count = split_box_values(value, parts);
  // `count` can exceed the three slots, so it is capped to keep the span inside the array; a
  // capped 3 still differs from a valid pair.
  return expand_one_or_two(std::span(parts.data(), std::min(count, parts.size())), first, parse_box_length, second,
                           parse_box_length);
}

}  // namespace

std::optional<PropertyValue> read_auto_or_length_token(css::TokenStream& tokens) {
  const css::Token first = tokens.next();
  if (first.is_ident("auto")) return PropertyValue{PropertyValue::Auto{}};
  // The token was no "auto", so it goes back for the length reader to take it from the start.
  tokens.put_back();
  const auto token = parse_length_or_percentage_token(tokens);
  if (!token) return std::nullopt;
  if (const auto* length = std::get_if<css::Length>(&token->value)) return PropertyValue{*length};
  // What is not a Length in the token's value is a float, which is the percentage.
  return PropertyValue{PropertyValue::Percentage{std::get<float>(token->value)}};
}

std::optional<PropertyValue> parse_box_length(std::string_view value) {
  const std::string_view trimmed = trim_white_space(value);
  {
    // One token and nothing after it: '1px 2px' is no length.
    css::TokenStream tokens(trimmed);
    auto read = read_auto_or_length_token(tokens);
    tokens.skip_whitespace();
    // Both tests are needed: a readable first token with more text behind it is not accepted here,
    // and the whole text goes on to the function forms below.
    if (read && tokens.at_end()) return read;
  }
  if (auto calc = parse_length_percentage(trimmed)) return calc;
  if (auto clamp = parse_clamp(trimmed)) return clamp;
  // min() and max() are kept as written; the cascade reads them once the font size and viewport are known.
  // So is a clamp() with a sum for an argument, which parse_clamp does not read.
  if (is_math_length(trimmed)) {
    return keyword_value(trimmed);
  }
  return std::nullopt;
}

std::optional<PropertyValue> parse_size(std::string_view value) {
  const std::string_view trimmed = trim_white_space(value);
  for (const std::string_view keyword : {"fit-content", "min-content", "max-content"}) {
    // Returns the table's spelling and not the author's, so "Fit-Content" is stored as
    // "fit-content".
    if (equals_ignoring_ascii_case(trimmed, keyword)) return keyword_value(keyword);
  }
  return parse_box_length(trimmed);
}

std::optional<PropertyValue> parse_max_size(std::string_view value) {
  const std::string_view trimmed = trim_white_space(value);
  if (trimmed == "none") return keyword_value(trimmed);
  // Through parse_size this also lets "auto" and the sizing keywords pass.
  return parse_size(trimmed);
}

std::optional<PropertyValue> parse_aspect_ratio(std::string_view value) {
  const std::string_view trimmed = trim_white_space(value);
  if (equals_ignoring_ascii_case(trimmed, "auto")) return PropertyValue{PropertyValue::Auto{}};
  const auto positive = [](std::string_view text) -> std::optional<float> {
    const auto number = parse_f32(trim_white_space(text));
    // Written as a negated comparison so that NaN, for which every comparison is false, is refused
    // along with zero and negatives.
    if (!number || !(*number > 0.0f)) return std::nullopt;
    return number;
  };
  // "16 / 9" gives about 1.778. Each side must be above zero on its own, so "16 / 0" is refused
  // before the division.
  if (const std::size_t slash = trimmed.find('/'); slash != std::string_view::npos) {
    const auto width = positive(trimmed.substr(0, slash));
    const auto height = positive(trimmed.substr(slash + 1));
    if (!width || !height) return std::nullopt;
    return PropertyValue{PropertyValue::Number{*width / *height}};
  }
  if (const auto ratio = positive(trimmed)) return PropertyValue{PropertyValue::Number{*ratio}};
  return std::nullopt;
}

std::optional<PropertyValue> parse_line_clamp(std::string_view value) {
  const std::string_view trimmed = trim_white_space(value);
  if (trimmed == "none") return keyword_value(trimmed);
  const auto number = parse_number(trimmed);
  // A whole number: within one float step (2^-23) of its integer part.
  if (!number || !(*number >= 1.0f) || std::fabs(*number - std::trunc(*number)) > 1.1920929e-7f) return std::nullopt;
  // The number is stored as read, not truncated. "3" passes; "2.5" is 0.5 away from its integer
  // part and is refused, and "0.5" already fails the lower limit.
  return PropertyValue{PropertyValue::Number{*number}};
}

std::size_t split_box_values(std::string_view text, std::span<std::string_view> out) {
  std::size_t count = 0;
  // Counts each non-empty part even when `out` is full, so that callers can tell too many parts
  // from a full array.
  const auto keep = [&](std::string_view part) {
    part = trim_white_space(part);
    if (part.empty()) return;
    if (count < out.size()) out[count] = part;
    ++count;
  };
  // True while a part is being read, with `start` as its first byte. White space at depth 0 ends
  // the part; a run of white space therefore makes no empty parts.
  bool open = false;
  std::size_t start = 0;
  int depth = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == ')') {
      if (depth > 0) --depth;  // never starts a part: a stray ")" between parts is dropped
      ++i;
      continue;
    }
    // Inside parentheses white space does not cut: "1px calc(2px + 3px)" gives "1px" and "calc(2px
    // + 3px)", and the result is 2.
    if (depth == 0) {
      if (const std::size_t space = white_space_length_at(text, i); space != 0) {
        if (open) keep(text.substr(start, i - start));
        open = false;
        // Advances by the length of the white space found, which need not be one byte.
        i += space;
        continue;
      }
    }
    if (c == '(') ++depth;
    if (!open) {
      open = true;
      start = i;
    }
    ++i;
  }
  // The last part has no white space after it to end it. If a "(" was left open, this part runs
  // from its start to the end of the text.
  if (open) keep(text.substr(start));
  return count;
}

std::optional<LonghandValues> expand_margin(std::string_view value) {
  // The names must stand in the order top, right, bottom, left, as the spread values are paired
  // with them by position; the same holds for the padding.
  return expand_box_sides(value, {"margin-top", "margin-right", "margin-bottom", "margin-left"});
}

std::optional<LonghandValues> expand_padding(std::string_view value) {
  return expand_box_sides(value, {"padding-top", "padding-right", "padding-bottom", "padding-left"});
}

std::optional<LonghandValues> expand_margin_inline(std::string_view value) {
  // "4px" sets both sides to 4px; "1px 2px" sets the left to 1px and the right to 2px. The sides
  // are fixed, whatever the writing direction.
  return expand_box_pair(value, "margin-left", "margin-right");
}

std::optional<LonghandValues> expand_margin_block(std::string_view value) {
  return expand_box_pair(value, "margin-top", "margin-bottom");
}

std::optional<LonghandValues> expand_padding_inline(std::string_view value) {
  return expand_box_pair(value, "padding-left", "padding-right");
}

std::optional<LonghandValues> expand_padding_block(std::string_view value) {
  // The first value goes to the top, the second to the bottom: "1px 2px" gives a top padding of
  // 1px and a bottom padding of 2px.
  return expand_box_pair(value, "padding-top", "padding-bottom");
}

}  // namespace morva::web
