// One hexadecimal digit, as CSS escapes, hex colours and unicode ranges read them.
#pragma once

#include <cstdint>
#include <optional>

namespace morva::css {

// The value 0 to 15 of "0" to "9", "A" to "F" or "a" to "f"; nothing for any other character.
[[nodiscard]] constexpr std::optional<std::uint8_t> hex_digit_value(char32_t c) {
  if (c >= '0' && c <= '9') return static_cast<std::uint8_t>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<std::uint8_t>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<std::uint8_t>(c - 'A' + 10);
  return std::nullopt;
}

}  // namespace morva::css
