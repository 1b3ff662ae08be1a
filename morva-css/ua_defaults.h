// The user-agent defaults of HTML elements. The engine has no user-agent style sheet: its default display,
// margins and paddings are tables keyed by tag name, and the typographic and form-control defaults are applied
// per tag. Style resolution applies them after inheritance and before any declaration, so every authored
// declaration overrides them.
//
// Tag names are the lower-case names of known tags, or an unknown element's own name; they are compared byte for
// byte. A name that no table lists is block with zero margins and paddings (custom elements, SVG elements and
// known tags such as "ins" or "option" among them).
#pragma once

#include <string_view>

#include "morva-css/computed_style.h"

namespace morva::css {

[[nodiscard]] Display ua_default_display(std::string_view tag_name);

// The margins: "0" is the unitless zero length (not 0px), em margins stay em lengths for layout to resolve
// against the element's own font size.
[[nodiscard]] Sides<LengthPercentageAuto> ua_default_margin(std::string_view tag_name);

// The paddings; a zero padding is 0px.
[[nodiscard]] Sides<LengthPercentage> ua_default_padding(std::string_view tag_name);

// Writes the three tables' values for `tag_name` into `style`, then the tag's own defaults: heading sizes and
// weights, italics, underlines, monospace and small text, link colour (only when `link_has_href`), table cells,
// list markers, rules, fieldsets and the form controls' borders, paddings and overflow. `base_font_size` is the
// parent's font size (16 without a parent); font-size multipliers apply to it.
void apply_ua_element_defaults(ComputedStyle& style, std::string_view tag_name, float base_font_size,
                               bool link_has_href);

}  // namespace morva::css
