// Box model values: margins, paddings, sizes, `aspect-ratio`, `line-clamp`, and the margin and padding
// shorthands. The box keywords (`display`, `box-sizing`, `table-layout`, `-webkit-box-orient`) are rows of the
// keyword table in keywords.h.
//
// No sign check anywhere: negative paddings and sizes pass through here and the cascade clamps them.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "morva-web/style/values/property_value.h"

namespace morva::css {
class TokenStream;
}

namespace morva::web {

// The first token of `tokens` as "auto" (any ASCII case) `Auto`, a length, a percentage or the number 0.
[[nodiscard]] std::optional<PropertyValue> read_auto_or_length_token(css::TokenStream& tokens);

// A margin, padding or size value: "auto" or one length or percentage token with nothing after it, a
// calc(), a clamp(), or min() and max() kept as written (a Keyword). "auto" is accepted for paddings too.
[[nodiscard]] std::optional<PropertyValue> parse_box_length(std::string_view value);
// `width`, `height`, `min-width`, `min-height`: "fit-content", "min-content" or "max-content" in any ASCII
// case (kept lower case), or a box length.
[[nodiscard]] std::optional<PropertyValue> parse_size(std::string_view value);
// `max-width`, `max-height`: exactly "none", or a size.
[[nodiscard]] std::optional<PropertyValue> parse_max_size(std::string_view value);
// "auto" in any ASCII case, 'w / h' as the number w ÷ h, or one number; every number above 0 ('infinity'
// passes, the cascade clamps it).
[[nodiscard]] std::optional<PropertyValue> parse_aspect_ratio(std::string_view value);
// `line-clamp`, `-webkit-line-clamp`: "none", or a whole number of at least 1.
[[nodiscard]] std::optional<PropertyValue> parse_line_clamp(std::string_view value);

// Cuts `text` at white space outside parentheses; a ")" that would start a part is dropped. Stores the first
// `out.size()` parts and returns how many there are in all.
[[nodiscard]] std::size_t split_box_values(std::string_view text, std::span<std::string_view> out);

// `margin`, `padding`: one to four box lengths over the four sides.
[[nodiscard]] std::optional<LonghandValues> expand_margin(std::string_view value);
[[nodiscard]] std::optional<LonghandValues> expand_padding(std::string_view value);
// One or two box lengths over the physical sides: left and right for -inline, top and bottom for -block.
[[nodiscard]] std::optional<LonghandValues> expand_margin_inline(std::string_view value);
[[nodiscard]] std::optional<LonghandValues> expand_margin_block(std::string_view value);
[[nodiscard]] std::optional<LonghandValues> expand_padding_inline(std::string_view value);
[[nodiscard]] std::optional<LonghandValues> expand_padding_block(std::string_view value);

}  // namespace morva::web
