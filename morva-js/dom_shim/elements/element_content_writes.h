// What the writes that replace an element's children (textContent, innerHTML) share with each other: the focus
// test over the children that go, and the shim's own style registry fed with a style element's new text.
#pragma once

#include <optional>
#include <string_view>

#include "morva-js/dom_shim/core/dom_helpers.h"
#include "morva-js/dom_shim/elements/element_natives.h"

namespace morva::js {

// Whether the focus (or the control being edited) lies below `target`, asked before its children go.
[[nodiscard]] FocusInSubtree focus_below(const ElementHandles& h, NodeId target);

// After an element's children went: the focus cleared when it went with them; for a style element, the new
// text handed to the shim's style registry (marked changed when the element is live); a new layout epoch.
void after_children_replaced(const ElementHandles& h, const FocusInSubtree& focus, bool style_target, bool live_target,
                             std::string_view style_text);

}  // namespace morva::js
