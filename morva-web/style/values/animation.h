// Animation and transition values. The parsers check a value's shape and keep it as `Keyword` text; times,
// easing curves and counts are read into numbers when style resolution applies them.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "morva-web/style/values/property_value.h"

namespace morva::web {

// A time: "0", or a number followed by "ms" or "s" (white space before the unit allowed; '-2s' and ' 3 s'
// pass). Kept as the trimmed text.
[[nodiscard]] std::optional<PropertyValue> parse_time(std::string_view value);

// "ease", "linear", "ease-in", "ease-out", "ease-in-out", 'cubic-bezier(...)' or 'steps(...)'; the arguments
// are not checked.
[[nodiscard]] std::optional<PropertyValue> parse_timing_function(std::string_view value);

// "infinite" or any number, negative and fractional ones included.
[[nodiscard]] std::optional<PropertyValue> parse_iteration_count(std::string_view value);

[[nodiscard]] std::optional<PropertyValue> parse_animation_direction(std::string_view value);
[[nodiscard]] std::optional<PropertyValue> parse_animation_fill_mode(std::string_view value);
[[nodiscard]] std::optional<PropertyValue> parse_animation_play_state(std::string_view value);

// The `animation` shorthand: always the eight animation longhands, each the comma-joined list of its value in
// every layer (a layer's missing parts are the defaults). Never fails: an unrecognised word is the name.
[[nodiscard]] std::optional<LonghandValues> expand_animation(std::string_view value);

// The `transition` shorthand: always the four transition longhands, joined like `animation`'s; an
// unrecognised word is the property.
[[nodiscard]] std::optional<LonghandValues> expand_transition(std::string_view value);

// The words of one layer: split at white space outside parentheses, so 'cubic-bezier(0, 0, 1, 1)' stays one
// token; an unclosed "(" keeps the rest of the layer in its token. Slices of `layer`.
[[nodiscard]] std::vector<std::string_view> split_value_tokens(std::string_view layer);

// Whether a shorthand token names a timing function. Unlike `parse_timing_function` it does not ask for the
// closing parenthesis.
[[nodiscard]] bool is_timing_function(std::string_view token);

}  // namespace morva::web
