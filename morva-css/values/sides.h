// The four-sided record shared by margins, padding, borders, insets and scroll margins.
#pragma once

namespace morva::css {

template <class T>
struct Sides {
  T top{};
  T right{};
  T bottom{};
  T left{};

  [[nodiscard]] static constexpr Sides all(const T& v) { return Sides{v, v, v, v}; }

  friend constexpr bool operator==(const Sides&, const Sides&) = default;
};

}  // namespace morva::css
