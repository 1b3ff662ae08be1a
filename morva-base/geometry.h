// Plain geometry shared by the engine's layout records and the window runner.
#pragma once

#include <string>

namespace morva::base {

// The shortest decimal form of `value` that reads back as the same float, always with a fractional part
// ("1280.0", "0.5"); "nan", "inf" and "-inf" as they are. The form every debug text uses for lengths.
[[nodiscard]] std::string float_debug_text(float value);

// An axis-aligned rectangle: CSS pixels in layout and paint records, logical pixels in the window.
struct Rect {
  float x = 0.0f;
  float y = 0.0f;
  float width = 0.0f;
  float height = 0.0f;

  // `Rect { x: 0.0, y: 0.0, w: 1280.0, h: 720.0 }`: every value with at least one digit after the point.
  [[nodiscard]] std::string debug_form() const;
  friend bool operator==(const Rect&, const Rect&) = default;
};

}  // namespace morva::base
