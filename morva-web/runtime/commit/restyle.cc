/*
 * Computes an element's style in an interaction state as a difference from its base style, by
 * matching, cascading, resolving and comparing in that order, each step taking the result of the
 * one before. The remaining functions are independent helpers that share no state with it or with
 * each other.
 */
#include "morva-web/runtime/commit/restyle.h"

#include <array>

#include "morva-base/text.h"
#include "morva-base/utf8.h"
#include "morva-web/pipeline/cascade/cascade.h"
#include "morva-web/pipeline/cascade/resolve.h"
#include "morva-web/pipeline/stylesheet/rule_matching.h"

namespace morva::web {

std::optional<StyleDiff> compute_state_style_diff(const StateStyleInputs& context, const InteractionState& state) {
  const std::vector<MatchedDeclaration> matched =
      collect_matched_declarations(context.sheet, context.element, state, context.candidates);
  const CascadedDeclarations cascaded = cascade(matched);
  // Kept in a local because resolve receives a pointer to it.
  const AttributeMap attributes = element_attribute_map(context.element);
  const ResolvedStyle resolved = resolve(cascaded, context.parent_style, context.parent_custom_properties,
                                         context.viewport, context.tag, &attributes, *context.sheet.registry);
  StyleDiff diff = build_style_diff(context.base_style, resolved.style);
  if (diff.empty()) return std::nullopt;
  return diff;
}

bool compare_computed_styles(const css::ComputedStyle& a, const css::ComputedStyle& b) { return a == b; }

bool margins_equal(const css::Sides<css::LengthPercentageAuto>& a, const css::Sides<css::LengthPercentageAuto>& b) {
  // Length equality already takes every zero-unit length as equal.
  return a == b;
}

void apply_current_color_borders(css::ComputedStyle& style, const ElementTag& tag, BorderSides declared) {
  static constexpr css::Color kCurrentColorMarker{0, 0, 0, 1};
  const bool keeps_black = tag == TagKind::Hr || tag == TagKind::Table || tag == TagKind::Input ||
                           tag == TagKind::Textarea || tag == TagKind::Select || tag == TagKind::Button ||
                           tag == TagKind::Fieldset;
  // The order must match the bit order of BorderSides, as the same index reads both.
  const std::array<css::Border*, 4> sides = {&style.border.top, &style.border.right, &style.border.bottom,
                                             &style.border.left};
  for (std::size_t i = 0; i < sides.size(); ++i) {
    css::Color& color = sides[i]->color;
    // The marker is replaced on every tag, even for a declared side; the tag list and the declared
    // bits protect only opaque black. An undeclared black top border on a div with red text turns
    // red, while on an hr it stays black.
    if (color == kCurrentColorMarker || (!keeps_black && !declared.test(i) && color == css::Color::black())) {
      color = style.color;
    }
  }
}

std::optional<std::uint8_t> button_input_kind(std::string_view type) {
  // The whole trimmed word must match: " Submit " gives 1, while "image" gives nothing.
  const std::string lowered = base::ascii_lowercase(base::trim_white_space(type));
  if (lowered == "button") return 0;
  if (lowered == "submit") return 1;
  if (lowered == "reset") return 2;
  return std::nullopt;
}

}  // namespace morva::web
