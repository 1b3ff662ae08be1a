/*
 * Passes window sizes on to a touchpad backend and prints its gestures. Sizes arrive in two ways:
 * directly, where the state remembers the last one applied, or as a flag raised under the shared
 * lock, where the client rectangle is read from the backend afterwards. The backend pointer must
 * be set before either path reaches it.
 */
#include "morva-scene/page/services/touchpad_viewport.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "morva-base/debug_form.h"
#include "morva-base/overloaded.h"

namespace morva::scene {
namespace {

// Values above the int32 maximum are capped, since a plain cast would turn them negative.
std::int32_t capped(std::uint32_t value) {
  return static_cast<std::int32_t>(std::min<std::uint32_t>(value, std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

TouchpadStatus touchpad_set_viewport_size(TouchpadState& state, std::uint32_t width, std::uint32_t height) {
  if (width == 0 || height == 0) return 0;
  if (width == state.applied_width && height == state.applied_height) return 0;
  const bool first = state.applied_width == 0 && state.applied_height == 0;
  if (!first) state.backend->reset_interaction();
  // Recorded before the backend is called, so asking for the same size again returns 0 without
  // reaching it.
  state.applied_width = width;
  state.applied_height = height;
  const TouchpadStatus set = state.backend->set_viewport_rect(capped(width), capped(height));
  // After 800x600, a change to 1024x768 goes on to the zoom; the first size, or a failed
  // rectangle, ends here.
  if (touchpad_failed(set) || first) return set;
  return state.backend->zoom_to_rect(capped(width), capped(height));
}

TouchpadStatus touchpad_apply_pending_resize(TouchpadState& state) {
  {
    const std::lock_guard guard(state.shared.lock);
    // Reading and clearing the flag in one locked step means a resize noted during the backend
    // calls below raises it again for the next run.
    if (!std::exchange(state.shared.resize_pending, false)) return 0;
  }
  std::int32_t right = 0;
  std::int32_t bottom = 0;
  if (const TouchpadStatus read = state.backend->client_size(right, bottom); touchpad_failed(read)) return read;
  // A collapsed window still gives a usable rectangle: 0 by 600 becomes 1 by 600.
  const TouchpadStatus zoomed = state.backend->zoom_to_rect(right < 2 ? 1 : right, bottom < 2 ? 1 : bottom);
  if (touchpad_failed(zoomed)) return zoomed;
  return touchpad_update(*state.backend);
}

TouchpadStatus touchpad_update(TouchpadBackend& backend) { return backend.update(); }

std::string touchpad_gesture_text(const TouchpadGesture& gesture) {
  using namespace touchpad_gesture;
  // The pinch scale is narrowed to float before printing, so it shows float digits like the pan
  // values.
  return std::visit(base::Overloaded{
                        [](const Begin&) { return std::string("Begin"); },
                        [](const Pan& pan) {
                          return "Pan { x: " + base::debug_form(pan.x) + ", y: " + base::debug_form(pan.y) +
                                 ", inertia: " + (pan.inertia ? "true" : "false") + " }";
                        },
                        [](const Pinch& pinch) { return "Pinch(" + base::debug_form(static_cast<float>(pinch.scale)) + ")"; },
                        [](const Inertia&) { return std::string("Inertia"); },
                        [](const End&) { return std::string("End"); },
                    },
                    gesture);
}

}  // namespace morva::scene
