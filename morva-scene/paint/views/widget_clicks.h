// Mouse presses and releases on the widgets of a precompiled view: number spins and carets of input boxes,
// on/off controls and radio groups, the select list, and the node graph. The widget that takes a click records
// the focus and asks for a frame.
#pragma once

#include <string>
#include <string_view>

#include "morva-scene/paint/views/node_graph.h"

namespace morva::scene {

struct ViewSceneState;
struct InputBoxState;

// False when a widget took the click and changed (the caller requests a frame), true otherwise.
[[nodiscard]] bool handle_mouse_click(ViewSceneState& scene, std::string_view key, const ClickEvent& event);

// A click on the spin buttons of a number input: a step up (upper half) or down, held to the limits; a value
// that is not a number counts as 0. Gives false when the point is not on the spin buttons.
bool apply_number_spin(InputBoxState& input, float x, float y);

// A number as an input shows it: whole numbers without decimals, others in their shortest form.
[[nodiscard]] std::string format_number_value(double value);

}  // namespace morva::scene
