// Border sides and corner radii.
#pragma once

#include "morva-css/values/color.h"
#include "morva-css/values/keywords.h"
#include "morva-css/values/length.h"
#include "morva-css/values/sides.h"

namespace morva::css {

// One border side; every field a document leaves out takes the default below.
struct Border {
  float width = 0.0f;  // CSS pixels
  BorderStyle style = BorderStyle::None;
  Color color = Color::black();

  friend constexpr bool operator==(const Border&, const Border&) = default;
};

// Corner radii, clockwise from the top-left corner (so bottom_right comes before bottom_left).
template <class T>
struct Corners {
  T top_left{};
  T top_right{};
  T bottom_right{};
  T bottom_left{};

  [[nodiscard]] static constexpr Corners all(const T& v) { return Corners{v, v, v, v}; }

  friend constexpr bool operator==(const Corners&, const Corners&) = default;
};

}  // namespace morva::css
