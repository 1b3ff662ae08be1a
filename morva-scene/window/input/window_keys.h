// The window's own keys, after the scene, the focused inline frame and the 3D canvases had theirs and before the
// page's: Tab leaving the shown scene for the address bar, the print, reload and close shortcuts, and Escape
// closing the topmost overlay.
#pragma once

#include <cstdint>

namespace morva::scene {

// A shortcut the runner keeps for itself on a key press (the page still gets the key, but for Close).
enum class WindowShortcut : std::uint8_t { None, PrintDisabled, Reload, CloseOverlay, Close };
// `scancode` is the window library's; `control` and `super` whether those modifiers are held. Print, reload and
// close (W closes the window, Q quits the app: one window per process, so both end it) need one of them; Escape
// closes the topmost overlay whatever is held.
[[nodiscard]] WindowShortcut window_shortcut(int scancode, bool control, bool super);

// What Tab does when no page node has focus: the scene gives up its keyboard focus, or the address bar takes it
// (with the scene's active node cleared first when there is one).
enum class TabOut : std::uint8_t { BlurScene, AddressBar };
[[nodiscard]] TabOut tab_out(bool shift, bool scene_node_active, bool scene_has_focus);

}  // namespace morva::scene
