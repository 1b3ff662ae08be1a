// The request of the rectangle fast path (fillRect, strokeRect and clearRect with plain colours), read without
// building a JSON tree: the script sends one for every rectangle.
#pragma once

#include <array>
#include <optional>
#include <span>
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

// The same request as the script sends it on its fast road, sixteen numbers: the rectangle (4), the transform
// (6), the colour (4), the stroke width and 1 for a clear (else 0). Admitted as the JSON form is.
inline constexpr std::size_t kCanvasRectNumbers = 16;
[[nodiscard]] std::optional<CanvasRectRequest> read_canvas_rect_numbers(std::span<const double> numbers);

}  // namespace morva::js
