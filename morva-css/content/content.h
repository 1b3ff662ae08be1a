// The `content` property's value as the generated children of ::before and ::after are built from it.
#pragma once

#include <optional>
#include <string_view>

#include "morva-css/values/interaction.h"
#include "morva-css/values/keywords.h"

namespace morva::css {

// Normal for "normal", for an empty value and for every malformed value (a malformed value is never
// reported: the pseudo-element simply gets no generated children); None for "none"; else the items.
// The two keywords compare byte for byte, the item keywords and function names ignoring ASCII case.
[[nodiscard]] ContentValue parse_content_value(std::string_view text);

// A counter-style name ("lower-roman", "Upper-Latin") as a list style, ASCII case ignored; nothing for any
// other name.
[[nodiscard]] std::optional<ListStyleType> list_style_type_from_name(std::string_view name);

}  // namespace morva::css
