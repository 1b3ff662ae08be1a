// One step of a touchpad gesture, without the X11 types of the events it comes from.
#pragma once

#include <cstdint>

namespace platform {

struct TouchpadSample {
  enum class Kind : std::uint8_t { Contact = 0, Pan = 1, Pinch = 2, InertiaBegan = 3, End = 4 };
  Kind kind = Kind::Contact;
  float dx = 0;        // Pan: window pixels moved
  float dy = 0;
  double scale = 0;    // Pinch: the magnification change since the last sample (0.1 is 10 % larger)
  double x = 0;        // where the fingers are, window pixels
  double y = 0;

  friend bool operator==(const TouchpadSample&, const TouchpadSample&) = default;
};

}  // namespace platform
