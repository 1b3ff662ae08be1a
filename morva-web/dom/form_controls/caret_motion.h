// Where the caret of a text control goes for each editing key. Offsets are byte offsets into UTF-8 text;
// every offset returned lies on a character boundary.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace morva::web {

enum class CaretMotion : std::uint8_t {
  Left,
  Right,
  WordLeft,
  WordRight,
  LineStart,
  LineEnd,
  LineUp,
  LineDown,
  TextStart,
  TextEnd,
};

// `position` clamped to the text and moved back to the start of the character it falls in.
[[nodiscard]] std::size_t floor_char_boundary(std::string_view text, std::size_t position);

// The offset just after the character that starts at `position` (first moved back to a boundary); the text
// length at or past the end.
[[nodiscard]] std::size_t next_char_boundary(std::string_view text, std::size_t position);

// The start of the character before `position`; 0 at the start.
[[nodiscard]] std::size_t previous_char_boundary(std::string_view text, std::size_t position);

// The offset a motion reaches from `position`. Words are separated by Unicode White_Space, lines by line
// feed; line moves keep the column counted in characters, stopping at the end of a shorter line.
[[nodiscard]] std::size_t caret_target(std::string_view text, std::size_t position, CaretMotion motion);

}  // namespace morva::web
