// The user-agent defaults applied to one element during style resolution: the tables and per-tag defaults of
// morva-css, looked up by the element's tag name.
#pragma once

#include <optional>
#include <string_view>

#include "morva-css/computed_style.h"
#include "morva-web/dom/attribute_map.h"
#include "morva-web/dom/element_tag.h"

namespace morva::web {

// Applies the defaults of `tag` to `style`. `base_font_size` is the parent's font size (16 without a parent).
// `attributes` is the element's attribute map with lower-cased names, or null (text nodes, generated content):
// a link is coloured and underlined only when the map holds "href", and a "dir" of ltr or rtl (in any case) sets
// the direction.
void apply_ua_element_defaults(css::ComputedStyle& style, const ElementTag& tag, float base_font_size,
                               const AttributeMap* attributes);

// The direction a "dir" attribute's value names: ltr or rtl in any letter case; none for auto or any other value.
[[nodiscard]] std::optional<css::Direction> dir_attribute_direction(std::string_view value);

}  // namespace morva::web
