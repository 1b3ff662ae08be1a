// `background-image`: the declared text turned into the style's list of background layers. Each comma-separated
// layer is an image reference (url()) or a linear, radial or conic gradient; anything else is dropped, layer by
// layer. A gradient may name its interpolation colour space with an "in" clause: "srgb" (the default) and
// "oklab" are supported; an OkLab gradient is stored as a denser list of sRGB stops whose linear blend follows
// the OkLab blend (gradient_interpolation.h), so painting knows one kind of gradient. Any other space drops
// the layer with a warning.
#pragma once

#include <optional>
#include <string_view>
#include <utility>

#include "morva-css/computed_style.h"
#include "morva-web/style/values/property_value.h"

namespace morva::web {

// Replaces `style.background_image` with the layers of a `Keyword` value ("none" gives no layer; the old list is
// always cleared first). Any other kind of value leaves the style as it was. Never fails.
void apply_background_image(css::ComputedStyle& style, const PropertyValue& value);

// A gradient angle in degrees: a trimmed text of at least 3 bytes ending in "deg", "rad" or "turn" with a number
// before the unit; a bare number is no angle.
[[nodiscard]] std::optional<float> parse_gradient_angle(std::string_view text);

// The centre of a radial or conic gradient from the text after "at": one or two tokens, each a side keyword,
// "center" or a percentage, as fractions of the box; any other token counts as the centre. None for zero or more
// than two tokens.
[[nodiscard]] std::optional<std::pair<float, float>> parse_gradient_center(std::string_view text);

}  // namespace morva::web
