// A value read as the value of a `color` declaration, through the property registry: what the inline svg
// style pass asks of the registry.
#pragma once

#include <optional>
#include <string_view>

#include "morva-css/values/color.h"

namespace morva::web {

// The colour that a `color` declaration with this value gives through the shared property registry, or
// nothing when its value is not a colour (a CSS-wide keyword, currentcolor, an unparsable text; declaration
// expansion logs those at debug level).
[[nodiscard]] std::optional<css::Color> parse_color_declaration(std::string_view value);

}  // namespace morva::web
