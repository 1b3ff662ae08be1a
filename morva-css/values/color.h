// Colours as style values hold them: four 8-bit channels, not premultiplied.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "morva-base/error.h"

namespace morva::css {

struct Color {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  std::uint8_t a = 255;  // 0 is transparent, 255 opaque

  [[nodiscard]] static constexpr Color rgba(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a = 255) {
    return Color{r, g, b, a};
  }
  [[nodiscard]] static constexpr Color transparent() { return Color{0, 0, 0, 0}; }
  [[nodiscard]] static constexpr Color black() { return Color{0, 0, 0, 255}; }

  // "#rrggbb" or "#rrggbbaa", digits in either case; nothing is trimmed.
  [[nodiscard]] static base::Result<Color> parse_hex(std::string_view text);
  // "#rrggbb" in lower case, with "aa" only when the alpha is not 255.
  [[nodiscard]] std::string to_hex() const;

  friend constexpr bool operator==(const Color&, const Color&) = default;
};

}  // namespace morva::css
