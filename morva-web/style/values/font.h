// The `font` shorthand, in its simple form: [style] [weight] size[/line-height] family, in that order.
#pragma once

#include <optional>
#include <string_view>

#include "morva-web/style/values/property_value.h"

namespace morva::web {

// A system font keyword ("caption", "menu", ...) sets only `font-family`. Otherwise: "italic" or "oblique"
// only as the first word; a weight ("bold", "bolder", "lighter" or a number the `font-weight` parser takes)
// only right before the size; the size word, with the line height joined to it by "/" ('12px/1.5'); then the
// family, every later word joined by single spaces and otherwise kept as written. "normal" is no style or
// weight here, a free-standing "/" becomes part of the family, and an unreadable line height is left out.
// Longhands the text does not name are absent, not reset.
[[nodiscard]] std::optional<LonghandValues> expand_font(std::string_view value);

}  // namespace morva::web
