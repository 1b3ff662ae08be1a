// Mouse presses and releases on the widgets of a precompiled view: number spins and carets of input boxes,
// on/off controls and radio groups, the select list, and the node graph. The widget that takes a click records
// the focus and asks for a frame; pointer moves and keys then go to the focused widget, the wheel to the graph
// under the pointer.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "morva-scene/views/node_graph.h"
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

// The widget a press or release over the view goes to: a release to the focused widget, so that a drag or a text
// selection it started ends wherever the pointer is; a press, or a release while nothing has the focus, to the
// widget under the pointer (`hit_key`). None when there is neither.
[[nodiscard]] std::optional<std::string> click_target(const ViewSceneState& scene,
                                                      std::optional<std::string_view> hit_key, bool released);

// A press on a dialog's own controls: "__scrim__", "__close__", "__ok__" or "__cancel__" followed by the dialog's
// id, or "__modalbtn" followed by a button name, "__" and the dialog's id, closes that dialog. True when the key
// starts with one of these prefixes (the press ends there), whether or not a dialog was closed.
bool close_modal_for_key(ViewSceneState& scene, std::string_view key);

// Escape in a shown view: its open select lists and date pickers close, else the dialog opened last leaves the
// overlay stack; the view is marked changed. False when nothing was open.
bool close_top_overlay(ViewSceneState& scene);

// A pointer move at view point (x, y): the hover flags of the scroll containers (a container left starts its bars'
// fade), then what the focused widget follows (`follow_pointer`). True when the view changed (the caller
// requests a frame).
[[nodiscard]] bool handle_pointer_move(ViewSceneState& scene, float x, float y);
// The focused widget's part of a move: a node graph's drag, the mouse selection of an input box or text area, the
// hovered row of an open select list.
[[nodiscard]] bool follow_pointer(ViewSceneState& scene, float x, float y);

// One wheel step over the view's scroll containers: the innermost under the point scrolls as far as it can and
// passes the rest out to the containers around it. True when a container took the step (it moved, or the one
// under the pointer could move that way); false leaves the step to the view's own scroll.
[[nodiscard]] bool scroll_view_containers(ViewSceneState& scene, float x, float y, float notches_x,
                                          float notches_y);

// One wheel step at view point (x, y) over the widget `key`, in notches (SDL's signs: x to the right, y up). A node
// graph under the pointer takes it: it pans by the notches' pixels, or with the zoom modifier zooms a tenth a
// notch. False when no graph took it (the view scrolls instead).
[[nodiscard]] bool handle_view_wheel(ViewSceneState& scene, std::string_view key, float x, float y, float notches_x,
                                     float notches_y, bool zoom);

// The keys a view widget answers to.
enum class FieldKey : std::uint8_t { Space, Enter, ArrowUp, ArrowDown, ArrowLeft, ArrowRight, Other };

// A key press for the focused widget: a checkbox or toggle flips with Space or Enter; a select opens with Enter
// or Space and takes the arrow keys without effect; other widgets take no keys. True when the key was taken
// (the caller requests a frame).
[[nodiscard]] bool handle_field_key(ViewSceneState& scene, FieldKey key);

// Pixels a wheel notch moves: three lines of 33.3 px.
inline constexpr float kWheelNotchPixels = 100.0f;

// A click on the spin buttons of a number input: a step up (upper half) or down, held to the limits; a value
// that is not a number counts as 0. Gives false when the point is not on the spin buttons.
bool apply_number_spin(InputBoxState& input, float x, float y);

// A number as an input shows it: whole numbers without decimals, others in their shortest form.
[[nodiscard]] std::string format_number_value(double value);

}  // namespace morva::scene
