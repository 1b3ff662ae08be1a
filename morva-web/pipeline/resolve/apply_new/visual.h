// Filters and masks: the first group of the applier for the newer properties. `filter`, `backdrop-filter` (and
// `-webkit-backdrop-filter`) are read into filter-function lists; of the mask properties the single-keyword ones
// are read, `mask-image` keeps its text as written, and `mask-size` and `mask-position` are accepted without
// effect.
#pragma once

#include <string_view>

#include "morva-css/computed_style.h"
#include "morva-web/pipeline/resolve/lengths.h"
#include "morva-web/pipeline/support/properties/property_value.h"

namespace morva::web {

// The levelled logger of this group.
inline constexpr std::string_view kVisualPropertiesLogger = "morva_web::pipeline::resolve::apply_new::visual";

// Applies one filter or mask property and returns true, or returns false for any other name. Only `Keyword`
// values are read; other kinds leave the field as it was (the property still counts as handled). The font size
// and viewport serve blur() lengths alone.
bool apply_filter_mask_property(css::ComputedStyle& style, std::string_view name, const PropertyValue& value,
                                float font_size, Viewport viewport);

}  // namespace morva::web
