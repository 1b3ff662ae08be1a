// Touchpad pinch and swipe gestures of the X input extension (XInput 2.4) on one window, as gesture samples: a
// contact when a gesture begins, pans with their movement, pinches with their change of scale, and an end.
// Events are handed in by the caller from its event loop, on the thread that reads the display.
#pragma once

#include <X11/Xlib.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

struct TouchpadSample {
  enum class Kind : std::uint8_t { Contact = 0, Pan = 1, Pinch = 2, End = 4 };
  Kind kind = Kind::Contact;
  float dx = 0;        // Pan: window pixels moved
  float dy = 0;
  double scale = 0;    // Pinch: the magnification change since the last sample (0.1 is 10 % larger)
  double x = 0;        // where the fingers are, window pixels
  double y = 0;

  friend bool operator==(const TouchpadSample&, const TouchpadSample&) = default;
};

class TouchpadGestures {
 public:
  // Selects the window's gesture events; fails when the server has no XInput 2.4, with the reason.
  [[nodiscard]] static std::unique_ptr<TouchpadGestures> install(Display* display, Window window,
                                                                 std::string* error);

  // Offers an event of the display; true when it was one of the window's gestures (its samples then appended).
  bool handle_event(XEvent& event, std::vector<TouchpadSample>& samples);

  // The samples of one gesture event (`evtype` one of XI_GesturePinch*/XI_GestureSwipe*), given the pinch's scale
  // at the last update (1 at its beginning), which it updates. Exposed for tests: Xvfb has no touchpad.
  static void samples_of(int evtype, double x, double y, double dx, double dy, double scale, double& last_scale,
                         std::vector<TouchpadSample>& samples);

 private:
  TouchpadGestures(Display* display, Window window, int opcode) : display_(display), window_(window), opcode_(opcode) {}

  Display* display_;
  Window window_;
  int opcode_;
  double last_scale_ = 1.0;
};

}  // namespace platform
