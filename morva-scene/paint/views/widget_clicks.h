// Mouse presses and releases on the widgets of a precompiled view: number spins and carets of input boxes,
// on/off controls and radio groups, the select list, and the node graph. The widget that takes a click records
// the focus and asks for a frame.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "morva-scene/paint/views/node_graph.h"
#include "platform/file_dialog/file_dialog.h"

namespace morva::scene {

struct ViewSceneState;
struct InputBoxState;

// What a file input asks the native open dialog for: one filter ("Accepted files") with the accepted
// extensions when the input lists any, and one file or several.
struct FileDialogRequest {
  std::optional<std::string> filter_name;
  std::vector<std::string> extensions;
  bool multiple = false;
};
// Shows the dialog; none when it was cancelled or failed.
using FilePicker = std::function<std::optional<std::vector<std::string>>(const FileDialogRequest&)>;

// The desktop's open dialog as a file input's picker: the input's filter and its one-or-several choice.
[[nodiscard]] FilePicker file_picker_for(platform::FileOpenDialog& dialog);

// False when a widget took the click and changed (the caller requests a frame), true otherwise. File inputs
// open their dialog through `pick_files`; without one they only take the focus.
[[nodiscard]] bool handle_mouse_click(ViewSceneState& scene, std::string_view key, const ClickEvent& event,
                                      const FilePicker& pick_files = {});

// A click on the spin buttons of a number input: a step up (upper half) or down, held to the limits; a value
// that is not a number counts as 0. Gives false when the point is not on the spin buttons.
bool apply_number_spin(InputBoxState& input, float x, float y);

// A number as an input shows it: whole numbers without decimals, others in their shortest form.
[[nodiscard]] std::string format_number_value(double value);

}  // namespace morva::scene
