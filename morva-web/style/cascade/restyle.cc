/*
 * Compares an element's style in an interaction state with its base style, and supplies the
 * border-colour step of style resolution and the button-input codes. The state's style is resolved
 * in full, from rule matching through `resolve`, so declarations that stop matching in the state
 * show up as differences too. The diff is then cleared of border colours that neither style would
 * show.
 */
#include "morva-web/style/cascade/restyle.h"

#include <array>

#include "morva-base/text.h"
#include "morva-base/utf8.h"
#include "morva-web/style/cascade/cascade.h"
#include "morva-web/style/cascade/resolve.h"
#include "morva-web/style/cascade/rule_matching.h"

namespace morva::web {

std::optional<StyleDiff> compute_state_style_diff(const StateStyleInputs& context, const InteractionState& state) {
  const std::vector<MatchedDeclaration> matched =
      collect_matched_declarations(context.sheet, context.element, state, context.candidates);
  const CascadedDeclarations cascaded = cascade(matched);
  const AttributeMap attributes = element_attribute_map(context.element);
  const ResolvedStyle resolved = resolve(cascaded, context.parent_style, context.parent_custom_properties,
                                         context.viewport, context.tag, &attributes, *context.sheet.registry);
  // The base style is used only for this comparison; the resolution above starts again from the
  // parent's style.
  StyleDiff diff = build_state_diff(context.base_style, resolved.style);
  if (diff.empty()) return std::nullopt;
  return diff;
}

StyleDiff build_state_diff(const css::ComputedStyle& base, const css::ComputedStyle& state) {
  StyleDiff diff = build_style_diff(base, state);
  const auto drawn = [](const css::Border& side) {
    return side.width > 0.0f && side.style != css::BorderStyle::None && side.style != css::BorderStyle::Hidden;
  };
  // One drawn side is enough to keep the colour: a hover that turns `border: none` into 2 px solid
  // needs it to paint the new border.
  const auto drop_unseen = [&](std::optional<css::Color>& field, const css::Border& was, const css::Border& now) {
    if (!drawn(was) && !drawn(now)) field.reset();
  };
  drop_unseen(diff.border_top_color, base.border.top, state.border.top);
  drop_unseen(diff.border_right_color, base.border.right, state.border.right);
  drop_unseen(diff.border_bottom_color, base.border.bottom, state.border.bottom);
  drop_unseen(diff.border_left_color, base.border.left, state.border.left);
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
  const std::array<css::Border*, 4> sides = {&style.border.top, &style.border.right, &style.border.bottom,
                                             &style.border.left};
  for (std::size_t i = 0; i < sides.size(); ++i) {
    css::Color& color = sides[i]->color;
    // The marker is replaced whatever the tag or the declared bits. Opaque black is replaced only
    // when both allow it: with red text, an undeclared black side of a `div` turns red, while one
    // of a `table`, or one set by `border-top-color: black`, stays black.
    if (color == kCurrentColorMarker || (!keeps_black && !declared.test(i) && color == css::Color::black())) {
      color = style.color;
    }
  }
}

// The whole trimmed word must match: ` Submit ` gives 1, while `image` and an empty type give
// nothing.
std::optional<std::uint8_t> button_input_kind(std::string_view type) {
  const std::string lowered = base::ascii_lowercase(base::trim_white_space(type));
  if (lowered == "button") return 0;
  if (lowered == "submit") return 1;
  if (lowered == "reset") return 2;
  return std::nullopt;
}

}  // namespace morva::web
