// Window input on its way to what the window shows: SDL's pointer, wheel and key events taken to logical pixels,
// hit-tested against the last frame's hit index, and handed to the shown view's widgets (which keep focus and the
// pointer's drags), to its scroll containers, or to the content area's scroll. The window hands every event here
// and acts on the outcome; events that are not input change nothing.
#pragma once

#include <optional>
#include <string>

#include "morva-base/geometry.h"
#include "morva-scene/page/runtime/page.h"
#include "morva-scene/views/view_render.h"
#include "platform/file_dialog/file_dialog.h"
#include "zog-draw/hit/hit_index.h"

union SDL_Event;
struct SDL_MouseWheelEvent;

namespace morva::scene {

// What input reaches: the installed web page or the view shown while none is, the content area with its scroll,
// and the last frame's hit index.
struct InputTargets {
  Page* page = nullptr;
  ShownView* view = nullptr;
  SmoothScroll* scroll = nullptr;  // the content area's
  base::Rect viewport;             // the content area, logical pixels
  float scale_factor = 1.0f;       // device pixels per logical pixel, finite and above 0
  const zog::draw::HitIndex* hit_index = nullptr;
  // Where a view's file input asks for its files; none: no dialog.
  platform::FileOpenDialog* file_dialog = nullptr;
};

// A left press on the shown view: the key of the hit region under the pointer, whether one of its widgets took
// the press, and the href of the bound link pressed. The window runs the view's click actions for it once the
// input is handled (a navigation replaces the view).
struct ViewPress {
  std::string key;
  bool taken = false;
  std::optional<std::string> link;
};

// What an event asks of the window.
struct InputOutcome {
  bool frame_needed = false;
  std::optional<ViewPress> view_press;
  // Over the shown view, the pointer's shape changed: the hand over a navigation, the arrow elsewhere.
  std::optional<bool> hand_cursor;
  // A pointing device of another kind appeared: media queries on hover and pointer may answer differently, so the
  // page is laid out again.
  bool media_changed = false;
};

// Hands one event to the page, the view or the scroll it reaches.
[[nodiscard]] InputOutcome handle_window_input(const SDL_Event& event, const InputTargets& targets);

// The key of the shown view's widget whose hit region is topmost at a logical point of the window; none without a
// view or a hit index.
[[nodiscard]] std::optional<std::string> view_key_at(const InputTargets& targets, zog::draw::Vec2 logical);

// A wheel event's notches as the system reports them (precise where it gives them), SDL's signs: x to the right,
// y up, before a flipped direction is turned back.
struct WheelNotches {
  float x = 0;
  float y = 0;
};
[[nodiscard]] WheelNotches wheel_notches(const SDL_MouseWheelEvent& event);
// The notches with a flipped direction turned back, as the content moves: what scrolls and zooms go by.
[[nodiscard]] WheelNotches unflipped_wheel_notches(const SDL_MouseWheelEvent& event);

// Scrolls the content area by wheel notches (SDL's signs): 100 px a notch, smoothly, never above the top or left.
void scroll_by_wheel(SmoothScroll& scroll, float notches_x, float notches_y);

}  // namespace morva::scene
