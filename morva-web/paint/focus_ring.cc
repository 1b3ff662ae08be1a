/*
 * Decides whether a control gets the default focus ring. The control's state is tested first, then
 * its own style, then its focus rules, and the first that objects settles it with no ring.
 */
#include "morva-web/paint/focus_ring.h"

#include "morva-web/dom/form_controls/form_control_state.h"
#include "morva-web/dom/view_node.h"
#include "morva-web/style/cascade/interaction_rules.h"

namespace morva::web {
namespace {

// A focus or focus-visible rule that draws its own focus indication.
bool sets_focus_indication(const std::optional<StyleDiff>& rule) {
  if (!rule) return false;
  // A shadow list that is present but empty does not count, so it leaves the default ring on.
  return (rule->box_shadow && !rule->box_shadow->empty()) || rule->outline_color || rule->outline_width ||
         rule->outline_style || rule->outline_style_specified || rule->outline_offset;
}

}  // namespace

bool default_focus_ring_allowed(const ViewNode& node, const InteractionRules* rules) {
  if (node.computed_style->outline_style_specified) return false;
  if (rules == nullptr) return true;
  return !sets_focus_indication(rules->focus) && !sets_focus_indication(rules->focus_visible);
}

std::optional<FormControlFocusRingPaint> control_focus_ring(const ViewNode& node, const InteractionRules* rules,
                                                            const FormControlState* state, bool text_control) {
  if (state == nullptr) return std::nullopt;
  // A text control whose focus is visible but which is not being edited gets no ring.
  const bool focused = text_control ? state->editing : state->focus_visible;
  if (!focused || !default_focus_ring_allowed(node, rules)) return std::nullopt;
  return FormControlFocusRingPaint{.width = 2.0f, .offset = 2.0f};
}

}  // namespace morva::web
