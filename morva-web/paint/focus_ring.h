// When a form control shows the default focus ring: the style half (the page's own outline or focus rules turn it
// off) and the state half (a text control while it is edited, any other control while its focus is visible).
#pragma once

#include <optional>

#include "morva-web/paint/paint_records.h"

namespace morva::web {

struct ViewNode;
struct FormControlState;
struct InteractionRules;

// The style half of the focus-ring rule: false when the node's style specified an outline style, or when its
// focus or focus-visible rule (among its interaction `rules`, null when it has none) sets a box shadow or any
// outline property; true otherwise.
[[nodiscard]] bool default_focus_ring_allowed(const ViewNode& node, const InteractionRules* rules);

// The default focus ring (width 2, offset 2) of a control's paint record. A text control shows it while it is
// being edited, every other control while its focus is visible; in both cases only when the control has a
// state and its style allows the default ring.
[[nodiscard]] std::optional<FormControlFocusRingPaint> control_focus_ring(const ViewNode& node,
                                                                          const InteractionRules* rules,
                                                                          const FormControlState* state,
                                                                          bool text_control);

}  // namespace morva::web
