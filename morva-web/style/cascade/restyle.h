// The style services that the cascade and the document commit share: one element's style in an interaction
// state reduced to its difference from the base style, the comparisons of computed styles, border sides that
// follow the text colour, and the kind of a button input.
#pragma once

#include <bitset>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "morva-css/computed_style.h"
#include "morva-web/dom/element_tag.h"
#include "morva-web/style/cascade/element_adapters.h"
#include "morva-web/style/cascade/interaction_rules.h"
#include "morva-web/style/sheet/style_sheet.h"
#include "morva-web/style/values/lengths.h"
#include "morva-web/style/values/var_resolve.h"

namespace morva::web {

// Border sides in the order top, right, bottom, left.
using BorderSides = std::bitset<4>;

// What restyling one element reads: the element, its candidate rules, its base style, its parent's style
// and custom properties, the sheet, the viewport and its tag.
struct StateStyleInputs {
  ViewDocElement element;
  const std::vector<std::uint32_t>& candidates;
  const css::ComputedStyle& base_style;
  const css::ComputedStyle* parent_style = nullptr;
  const CustomPropertyMap* parent_custom_properties = nullptr;
  const StyleSheet& sheet;
  Viewport viewport;
  const ElementTag& tag;
};

// The element's style in `state` (matched declarations for the state, cascade, resolve against the parent's
// style and custom properties) against the base style: the difference, or nothing when no field is set.
[[nodiscard]] std::optional<StyleDiff> compute_state_style_diff(const StateStyleInputs& context,
                                                                const InteractionState& state);

// What an interaction state changes, as painting applies it: `build_style_diff` without the colours of border
// sides that neither style draws (style none or hidden, or no width). Those sides follow the text colour
// unseen, so a hover that only recolours text differs in `color` alone.
[[nodiscard]] StyleDiff build_state_diff(const css::ComputedStyle& base, const css::ComputedStyle& state);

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
// and fieldset; sides in `declared` had their colour written by a declaration (other than currentcolor)
// and keep it, so `border: 1px solid black` stays black under any text colour.
void apply_current_color_borders(css::ComputedStyle& style, const ElementTag& tag, BorderSides declared = {});

// The `type` of a button-like input: "button" 0, "submit" 1, "reset" 2 (trimmed, ASCII case ignored).
[[nodiscard]] std::optional<std::uint8_t> button_input_kind(std::string_view type);

}  // namespace morva::web
