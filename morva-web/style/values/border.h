// Border values: the corner radii, `border-collapse`, `border-spacing` and the border shorthands.
#pragma once

#include <optional>
#include <string_view>

#include "morva-web/style/values/property_value.h"

namespace morva::web {

// The width, style and colour of a border value; a part the text does not give has its default (3 px, "none",
// "currentcolor").
struct BorderParts {
  PropertyValue width;
  PropertyValue style;
  PropertyValue color;
};
// Never fails: a part that fits no slot becomes the colour, or the width, as `Keyword` text.
[[nodiscard]] BorderParts parse_border_parts(std::string_view value);

// A corner radius: 'min(...)' kept as text, a percentage, a length or a calc(); one radius only (a second
// is not read), negative ones accepted.
[[nodiscard]] std::optional<PropertyValue> parse_border_radius(std::string_view value);
[[nodiscard]] std::optional<PropertyValue> parse_border_collapse(std::string_view value);
// One or two lengths, checked and kept as the trimmed text.
[[nodiscard]] std::optional<PropertyValue> parse_border_spacing(std::string_view value);

// `border`: the same width, style and colour on all four sides (twelve longhands). Never fails.
[[nodiscard]] std::optional<LonghandValues> expand_border(std::string_view value);
// `border-top` and the other sides: one side's width, style and colour. Never fail.
[[nodiscard]] std::optional<LonghandValues> expand_border_top(std::string_view value);
[[nodiscard]] std::optional<LonghandValues> expand_border_right(std::string_view value);
[[nodiscard]] std::optional<LonghandValues> expand_border_bottom(std::string_view value);
[[nodiscard]] std::optional<LonghandValues> expand_border_left(std::string_view value);
// `side` is "top", "right", "bottom" or "left"; any other name is a broken invariant.
[[nodiscard]] std::optional<LonghandValues> expand_border_side(std::string_view value, std::string_view side);
// One to four widths (or styles), split at plain white space, so a calc() with spaces does not fit.
[[nodiscard]] std::optional<LonghandValues> expand_border_width(std::string_view value);
[[nodiscard]] std::optional<LonghandValues> expand_border_style(std::string_view value);
// One to four colours; a part that is no colour is kept as `Keyword` ('currentcolor' among them).
[[nodiscard]] std::optional<LonghandValues> expand_border_color(std::string_view value);
// One to four radii; the elliptical form with "/" is not supported.
[[nodiscard]] std::optional<LonghandValues> expand_border_radius(std::string_view value);

}  // namespace morva::web
