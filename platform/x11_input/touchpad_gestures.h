// Touchpad pinch and swipe gestures of the X input extension (XInput 2.4) on one window, as gesture samples: a
// contact when a gesture begins, pans with their movement, pinches with their change of scale, and an end.
// Events are handed in by the caller from its event loop, on the thread that reads the display.
#pragma once

#include <X11/Xlib.h>

#include "platform/x11_input/touchpad_sample.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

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
