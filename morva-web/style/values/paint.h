// SVG paints and stroke width, list-style, and the transform longhands. The transform parsers only screen
// the text and keep it whole; style resolution reads the transform functions.
#pragma once

#include <optional>
#include <string_view>

#include "morva-web/style/values/property_value.h"

namespace morva::web {

// `fill`, `stroke`: "currentcolor" (any ASCII case) as `Keyword` "currentcolor"; "none" (any case) as
// transparent black; otherwise a colour.
[[nodiscard]] std::optional<PropertyValue> parse_paint(std::string_view value);

// `stroke-width`: a length token (text after it is not read), or a finite, non-negative unitless number of px.
[[nodiscard]] std::optional<PropertyValue> parse_stroke_width(std::string_view value);

[[nodiscard]] std::optional<PropertyValue> parse_list_style_type(std::string_view value);
[[nodiscard]] std::optional<PropertyValue> parse_list_style_position(std::string_view value);

// `list-style`: the type and position words it recognises, in any order (a later one replaces an earlier
// one); other words, images among them, are passed over. Nothing when no word is recognised.
[[nodiscard]] std::optional<LonghandValues> expand_list_style(std::string_view value);

// `transform`: "none", or any text holding a "(", kept whole.
[[nodiscard]] std::optional<PropertyValue> parse_transform(std::string_view value);

// `translate`, `rotate`, `scale`: any non-empty text, kept whole.
[[nodiscard]] std::optional<PropertyValue> parse_individual_transform(std::string_view value);

}  // namespace morva::web
