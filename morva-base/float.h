// Narrowing a parsed number to a 32-bit float, as every reader of the project's files does it.
#pragma once

#include <cmath>
#include <limits>

namespace morva::base {

// The nearest 32-bit float, rounding as IEEE 754 does: magnitudes from 2^128 - 2^103 up (halfway
// between the largest float and the next power of two) become an infinity of their sign, and NaN
// stays NaN.
[[nodiscard]] inline float narrow_to_float(double value) {
  constexpr double kOverflow = 0x1.ffffffp127;
  constexpr double kMax = std::numeric_limits<float>::max();
  if (std::isnan(value)) return std::numeric_limits<float>::quiet_NaN();
  if (std::fabs(value) >= kOverflow) return static_cast<float>(std::copysign(std::numeric_limits<double>::infinity(), value));
  // Between the largest float and the overflow point the nearest float is the largest one; the
  // conversion itself is only defined inside the range.
  if (std::fabs(value) > kMax) return static_cast<float>(std::copysign(kMax, value));
  return static_cast<float>(value);
}

}  // namespace morva::base
