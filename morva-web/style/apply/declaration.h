// Declaration application: one declared value of one longhand written into the element's computed style.
// `resolve` calls apply_declaration once per longhand in cascade order (so later declarations overwrite
// earlier ones and colours read the `color` set so far); interaction restyles and script style writes call it
// the same way. The applier comes from the one name -> applier table (appliers.h); a name the registry does not
// know is reported on the log once per declaration. Nothing is reported to the caller: a value that does not fit
// its property leaves the field as it was, clears it or resets it, property by property.
#pragma once

#include <string_view>

#include "morva-css/computed_style.h"
#include "morva-web/style/values/lengths.h"
#include "morva-web/style/values/property_value.h"

namespace morva::web {

// Applies `value` of the longhand `name` (compared byte for byte) to `style`. `parent` is the parent element's
// final style, null at the root; `font_size` is the element's font size in px, against which em resolves.
void apply_declaration(css::ComputedStyle& style, std::string_view name, const PropertyValue& value,
                       const css::ComputedStyle* parent, float font_size, Viewport viewport);

// font-size: a Length by the unit rule with `base_size` for em, a Percentage of `base_size`, a Number as px,
// calc() and clamp() evaluated with `base_size` (unchanged when that fails), Inherit `base_size`; anything else
// leaves the size. `resolve` calls it before the other declarations, with the parent's size as the base.
void apply_font_size(css::ComputedStyle& style, const PropertyValue& value, float base_size, Viewport viewport);

}  // namespace morva::web
