// Plain geometry shared by the engine's layout records and the window runner.
#pragma once

#include <string>

namespace morva::base {

// An axis-aligned rectangle: CSS pixels in layout and paint records, logical pixels in the window.
struct Rect {
  float x = 0.0f;
  float y = 0.0f;
  float width = 0.0f;
  float height = 0.0f;

  // `Rect { x: 0.0, y: 0.0, w: 1280.0, h: 720.0 }`, the short form the window runner's messages show; the
  // values as diagnostic forms write numbers.
  [[nodiscard]] std::string debug_form() const;
  friend bool operator==(const Rect&, const Rect&) = default;
};

}  // namespace morva::base
