// Keeping a native touchpad viewport (pan and pinch recognised by the platform) in step with the window: it
// follows the client size, applies a resize the window noted, and is asked for an update. The platform side is
// an interface of status codes (negative is an error); this build has no Linux backend, so only stand-ins
// implement it, and the rules here hold for whatever backend comes.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <variant>

namespace morva::scene {

// A status of the platform's touchpad calls; negative codes are errors.
using TouchpadStatus = std::int32_t;
[[nodiscard]] constexpr bool touchpad_failed(TouchpadStatus status) { return status < 0; }

class TouchpadBackend {
 public:
  virtual ~TouchpadBackend() = default;
  virtual TouchpadStatus set_viewport_rect(std::int32_t width, std::int32_t height) = 0;
  // Moves the content transform back to identity over the rectangle, without animation.
  virtual TouchpadStatus zoom_to_rect(std::int32_t width, std::int32_t height) = 0;
  virtual TouchpadStatus update() = 0;
  // The window's client rectangle (right and bottom edges), or an error.
  virtual TouchpadStatus client_size(std::int32_t& right, std::int32_t& bottom) = 0;
  // Clears the contact state, stops the viewport and releases its contacts.
  virtual void reset_interaction() = 0;
};

// Shared with the window's input hook, which notes a changed client area.
struct TouchpadShared {
  std::mutex lock;
  bool resize_pending = false;
};

struct TouchpadState {
  TouchpadBackend* backend = nullptr;
  std::uint32_t applied_width = 0;  // both 0 before the first size
  std::uint32_t applied_height = 0;
  TouchpadShared shared;
};

// A size with a zero side, or the size already applied, does nothing. A later size first resets the interaction,
// then sets the rectangle and zooms to it; the first size sets the rectangle only.
TouchpadStatus touchpad_set_viewport_size(TouchpadState& state, std::uint32_t width, std::uint32_t height);
// The noted resize, when there is one: the viewport zooms to the client rectangle (each side at least 1), then
// the update runs.
TouchpadStatus touchpad_apply_pending_resize(TouchpadState& state);
TouchpadStatus touchpad_update(TouchpadBackend& backend);

namespace touchpad_gesture {
struct Begin {};
struct Pan {
  float x = 0;
  float y = 0;
  bool inertia = false;
};
struct Pinch {
  double scale = 1;
};
struct Inertia {};
struct End {};
}  // namespace touchpad_gesture
using TouchpadGesture = std::variant<touchpad_gesture::Begin, touchpad_gesture::Pan, touchpad_gesture::Pinch,
                                     touchpad_gesture::Inertia, touchpad_gesture::End>;

// "Begin", "Pan { x: 1.0, y: -2.0, inertia: false }", "Pinch(1.5)", "Inertia", "End".
[[nodiscard]] std::string touchpad_gesture_text(const TouchpadGesture& gesture);

}  // namespace morva::scene
