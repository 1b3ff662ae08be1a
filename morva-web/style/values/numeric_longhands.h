// Length, number and colour longhands, and the two one-token readers most numeric parsers share. Each parser
// trims its text and tries its forms in a fixed order; the first that reads the text gives the value, so the
// order is part of the behaviour.
#pragma once

#include <optional>
#include <string_view>

#include "morva-css/values/length.h"
#include "morva-web/style/values/property_value.h"

namespace morva::css {
class TokenStream;
}

namespace morva::web {

// Reads one token of `tokens` as a length: a dimension with a known length unit (absolute units converted to
// px; units are case-sensitive) or the number 0 (either sign) as zero; any other token, or the end, is none.
// No sign or range test: '-3px' is -3 px.
[[nodiscard]] std::optional<css::Length> parse_length(css::TokenStream& tokens);

// The same for the first token of `text`; nothing is read after it, so '3px 4px' is 3 px.
[[nodiscard]] std::optional<css::Length> parse_length(std::string_view text);

// The value of the number token at the start of `text`; a dimension or percentage is no number. Nothing is
// read after it.
[[nodiscard]] std::optional<float> parse_number(std::string_view text);

// `opacity`: a percentage as its fraction (150% is 1.5, not clamped), or a number text in [0, 1].
[[nodiscard]] std::optional<PropertyValue> parse_opacity(std::string_view value);
// `color`, the border colours and `outline-color`: a colour, or "currentcolor" in any ASCII case (kept lower
// case as a Keyword).
[[nodiscard]] std::optional<PropertyValue> parse_color_value(std::string_view value);
// `accent-color`: "auto" in any ASCII case (kept lower case) or a colour.
[[nodiscard]] std::optional<PropertyValue> parse_accent_color(std::string_view value);
// `-webkit-tap-highlight-color`: exactly "auto" or a colour.
[[nodiscard]] std::optional<PropertyValue> parse_tap_highlight_color(std::string_view value);
// The border widths and `outline-width`: "thin" 1 px, "medium" 3 px, "thick" 5 px, a length, or a calc() that
// is a length (a calc() percentage is refused).
[[nodiscard]] std::optional<PropertyValue> parse_line_width(std::string_view value);
// `outline-offset`: a length.
[[nodiscard]] std::optional<PropertyValue> parse_outline_offset(std::string_view value);
// `scroll-margin-block-start`, `scroll-margin-block-end`: a length or a calc() that is a length.
[[nodiscard]] std::optional<PropertyValue> parse_scroll_margin(std::string_view value);
// `top`, `right`, `bottom`, `left` and the logical insets: exactly "auto", or a length, percentage, calc(),
// clamp(), min() or max().
[[nodiscard]] std::optional<PropertyValue> parse_inset(std::string_view value);
// `z-index`: exactly "auto", 'calc(infinity)' and 'calc(-infinity)' (the word in any case) as infinities, or a
// number (fractions kept).
[[nodiscard]] std::optional<PropertyValue> parse_z_index(std::string_view value);
// `flex-grow`, `flex-shrink`: a number not below 0.
[[nodiscard]] std::optional<PropertyValue> parse_flex_factor(std::string_view value);
// `flex-basis`: exactly "content" or "auto", or a size (parse_size).
[[nodiscard]] std::optional<PropertyValue> parse_flex_basis(std::string_view value);
// `row-gap`, `column-gap`: exactly "normal", or a length, percentage or calc().
[[nodiscard]] std::optional<PropertyValue> parse_gap(std::string_view value);
// `order`: any number.
[[nodiscard]] std::optional<PropertyValue> parse_order(std::string_view value);
// `letter-spacing`, `word-spacing`: exactly "normal" or a length.
[[nodiscard]] std::optional<PropertyValue> parse_spacing(std::string_view value);
// `line-height`: "normal", a number, a percentage, a length, or a calc() (a unitless one is a number).
[[nodiscard]] std::optional<PropertyValue> parse_line_height(std::string_view value);
// `vertical-align`: one of its eight keywords, a percentage or a length.
[[nodiscard]] std::optional<PropertyValue> parse_vertical_align(std::string_view value);
// `tab-size`, `-moz-tab-size`: a number not below 0, or a length.
[[nodiscard]] std::optional<PropertyValue> parse_tab_size(std::string_view value);
// `text-size-adjust`, `-webkit-text-size-adjust`: "auto", "none", a percentage or any number.
[[nodiscard]] std::optional<PropertyValue> parse_text_size_adjust(std::string_view value);
// `text-underline-offset`: "auto", a percentage or a length.
[[nodiscard]] std::optional<PropertyValue> parse_text_underline_offset(std::string_view value);
// `font-size`: the absolute-size keywords as px, "smaller" and "larger", a percentage, a calc(), a clamp() or
// a length.
[[nodiscard]] std::optional<PropertyValue> parse_font_size(std::string_view value);
// `font-weight`: "normal" 400, "bold" 700, "bolder" and "lighter" as keywords, or a number text in [1, 1000].
[[nodiscard]] std::optional<PropertyValue> parse_font_weight(std::string_view value);

// Whether a calc() text names no unit: its only letters are the word "calc" and it holds no "%"
// ('calc(1.5 * 1)' yes, 'calc(1em + 2px)' and 'calc(1e1)' no).
[[nodiscard]] bool is_unitless_calc(std::string_view text);

}  // namespace morva::web
