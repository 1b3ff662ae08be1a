// The restyle pieces that the cascade and the document commit share: one element restyled in an interaction
// state and compared with its base style, the comparisons of computed styles, the completion of border
// colours, and the kind of a button input.
#pragma once

#include <bitset>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "morva-css/computed_style.h"
#include "morva-web/css/element_adapters.h"
#include "morva-web/model/view_document/element_tag.h"
#include "morva-web/pipeline/cascade/interaction_rules.h"
#include "morva-web/pipeline/resolve/lengths.h"
#include "morva-web/pipeline/stylesheet/style_sheet.h"
#include "morva-web/pipeline/support/properties/var_resolve.h"

namespace morva::web {

// Border sides in the order top, right, bottom, left.
using BorderSides = std::bitset<4>;

// What restyling one element reads: the element, its candidate rules, its base style, its parent's style
// and custom properties, the sheet, the viewport and its tag.
struct RestyleContext {
  ViewDocElement element;
  const std::vector<std::uint32_t>& candidates;
  const css::ComputedStyle& base_style;
  const css::ComputedStyle* parent_style = nullptr;
  const CustomPropertyMap* parent_custom_properties = nullptr;
  const StyleSheet& sheet;
  Viewport viewport;
  const ElementTag& tag;
};

// The element's style in `state` (matched declarations for the state, cascade, attribute map, resolve)
// against the base style: the difference, or nothing when no difference field is set.
[[nodiscard]] std::optional<StyleDiff> restyle_element(const RestyleContext& context, const InteractionState& state);

// Field by field equality of two computed styles, stopping at the first difference: floats by IEEE equality
// (a NaN equals nothing, itself included; -0 equals +0), variants only within the same variant (a zero-unit
// length equals any zero-unit length but not px 0), optionals by presence then value, lists and texts exactly.
[[nodiscard]] bool compare_computed_styles(const css::ComputedStyle& a, const css::ComputedStyle& b);

// Four-sided margins compared kind by kind and unit by unit; a zero-unit length equals any other zero-unit
// length whatever its number.
[[nodiscard]] bool margins_equal(const css::Sides<css::LengthPercentageAuto>& a,
                                 const css::Sides<css::LengthPercentageAuto>& b);

// Border sides whose colour is the currentcolor marker (black with alpha 1) take the element's `color`, and
// so do sides still opaque black (the default) for every tag but hr, table, input, textarea, select, button
// and fieldset; sides in `declared` had their colour written by a declaration and keep it.
void complete_border_colors(css::ComputedStyle& style, const ElementTag& tag, BorderSides declared = {});

// The `type` of a button-like input: "button" 0, "submit" 1, "reset" 2 (trimmed, ASCII case ignored).
[[nodiscard]] std::optional<std::uint8_t> button_input_kind(std::string_view type);

}  // namespace morva::web
