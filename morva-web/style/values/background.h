// Background values: the seven background longhands and the `background` shorthand. Colours and single sizes
// and positions are read into values; everything else is checked and kept as its trimmed text, from which
// the cascade reads layers, gradients and positions.
#pragma once

#include <optional>
#include <string_view>

#include "morva-web/style/values/property_value.h"

namespace morva::web {

// The initial value of `background-color`, `-image`, `-size`, `-repeat`, `-position`, `-origin` or `-clip`.
// Any other name is a broken invariant.
[[nodiscard]] PropertyValue background_initial_value(std::string_view longhand);

// "currentcolor" in any ASCII case (kept lower case), or a colour.
[[nodiscard]] std::optional<PropertyValue> parse_background_color(std::string_view value);
// "none", or comma-separated layers each 'url(...)' or a linear, radial or conic gradient; the empty text is
// an empty list. Kept as text.
[[nodiscard]] std::optional<PropertyValue> parse_background_image(std::string_view value);
// "contain", "cover", or one or two sizes ("auto", a length, percentage or calc()); px and percentages below
// 0 are refused. One size is its value; two are kept as text.
[[nodiscard]] std::optional<PropertyValue> parse_background_size(std::string_view value);
// Exactly one repeat keyword (no pairs).
[[nodiscard]] std::optional<PropertyValue> parse_background_repeat(std::string_view value);
// One to four parts, each a side keyword or a length, percentage or calc(); one length-like part is its value,
// anything else is kept as text (keyword order is not checked).
[[nodiscard]] std::optional<PropertyValue> parse_background_position(std::string_view value);
// `background-clip`, `-webkit-background-clip`: a box keyword or "text".
[[nodiscard]] std::optional<PropertyValue> parse_background_clip(std::string_view value);
[[nodiscard]] std::optional<PropertyValue> parse_background_origin(std::string_view value);

// `background`: colour, image, repeat, size and box keywords, or layers with a final colour. The position is
// never read ('center / cover' sets only the size) and there is no attachment. Every longhand the text does
// not set gets its initial value, except after 'var(', which is kept whole as the colour alone.
[[nodiscard]] std::optional<LonghandValues> expand_background(std::string_view value);

}  // namespace morva::web
