// box-shadow and text-shadow: the declared text read into lists of shadows. Items are the comma-separated parts
// of the text; in an item, lengths are taken in the order they appear (offsets, blur, spread), a colour and,
// for box shadows, "inset" may stand anywhere. Items with fewer than two lengths are left out.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "morva-css/computed_style.h"
#include "morva-web/style/values/property_value.h"

namespace morva::web {

// A `Keyword` value: "none" empties `box_shadow`, any other text replaces it with the shadows read from it (no
// readable item gives an empty list). Other kinds of value leave it.
void apply_box_shadow(css::ComputedStyle& style, const PropertyValue& value);
// The same for `text_shadow`; a text shadow has no spread and no inset ("inset" is an unreadable colour there).
void apply_text_shadow(css::ComputedStyle& style, const PropertyValue& value);

[[nodiscard]] std::vector<css::BoxShadow> read_box_shadows(std::string_view text);
[[nodiscard]] std::vector<css::TextShadow> read_text_shadows(std::string_view text);

// The tokens of one item: runs of characters other than space and tab outside parentheses, so
// 'rgb(0, 0, 0, 0.5)' is one token.
[[nodiscard]] std::vector<std::string_view> split_shadow_tokens(std::string_view item);

// One shadow length in px: "0"; a length (em and rem are 16 px: shadows do not follow the font size); a calc()
// that evaluates without a reference size; a number with one of the suffixes px, rem, em, pc, pt, cm, mm, in; a
// zero number. Percentages, other numbers and anything else give nothing.
[[nodiscard]] std::optional<float> parse_shadow_length(std::string_view token);

}  // namespace morva::web
