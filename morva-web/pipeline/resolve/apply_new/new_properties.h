// The applier of the logical (flow-relative) box properties, border-image, contain-intrinsic sizes, scroll
// margins and paddings, and the long tail of newer keyword, name and number properties. Most of these reach
// style resolution as unparsed text, so units and keywords are read from the text here. Each property writes
// the computed-style field of the same name (hyphens as underscores; the -webkit- aliases write the
// unprefixed field). Names compare exactly; a value of a kind a property does not read changes nothing.
#pragma once

#include <optional>
#include <string_view>
#include <utility>

#include "morva-css/computed_style.h"
#include "morva-web/pipeline/resolve/lengths.h"
#include "morva-web/pipeline/support/properties/property_value.h"

namespace morva::web {

// Applies `value` when `name` is one of these properties and says so (even when the value changed nothing);
// false for any other name.
[[nodiscard]] bool apply_new_property(css::ComputedStyle& style, std::string_view name, const PropertyValue& value,
                                      float font_size, Viewport viewport);

// "fit-content", "max-content", "min-content", "auto"; or a number with the unit px, em (× font size), rem,
// vw, vh, pt, pc, cm, mm, in (all as px) or "%". Anything else, the empty text included, gives nothing.
[[nodiscard]] std::optional<css::LengthPercentageAuto> parse_size_keyword(std::string_view text, float font_size,
                                                                          Viewport viewport);

// A number with an absolute unit (px, pt, pc, cm, mm, in: as px) or "%"; em and the viewport units give
// nothing.
[[nodiscard]] std::optional<css::LengthPercentage> parse_absolute_length(std::string_view text);

// border-spacing: a Length (converted) for both axes, or text of one or two px lengths (horizontal, vertical).
[[nodiscard]] std::optional<std::pair<float, float>> parse_spacing_pair(const PropertyValue& value, float font_size,
                                                                       Viewport viewport);

// font-variant-numeric: the first word of the text that names a numeric variant, or nothing.
[[nodiscard]] std::optional<css::FontVariantNumeric> first_numeric_variant(std::string_view text);

}  // namespace morva::web
