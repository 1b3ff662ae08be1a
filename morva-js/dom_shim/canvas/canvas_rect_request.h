// The request of the rectangle fast path (fillRect, strokeRect and clearRect with plain colours), read without
// building a JSON tree: the script sends one for every rectangle.
#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace morva::js {

struct CanvasRectRequest {
  std::array<double, 4> rect{};       // x, y, width, height in user space
  std::array<double, 6> transform{};  // a, b, c, d, e, f
  std::array<double, 4> color{};      // straight r, g, b, a in 0..1, globalAlpha in a
  double stroke = 0;                  // line width; 0 fills
  bool clear = false;
};

// {"rect": 4 finite numbers, "transform": 6 finite numbers, "color": 4 numbers in 0..1, "stroke": a finite
// number not below 0, "clear": an optional bool}; other keys are ignored. None when a member is missing or does
// not read.
[[nodiscard]] std::optional<CanvasRectRequest> read_canvas_rect_request(std::string_view json);

}  // namespace morva::js
