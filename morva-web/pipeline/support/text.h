// White space and case helpers shared by the engine's attribute, declaration and value readers.
#pragma once

#include <string>
#include <string_view>

#include "morva-base/text.h"

namespace morva::web {

// ASCII white space as the HTML standard defines it: tab, line feed, form feed, carriage return, space.
[[nodiscard]] constexpr bool is_ascii_white_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

// The Unicode White_Space property: U+0009 to U+000D, U+0020, U+0085, U+00A0, U+1680, U+2000 to U+200A,
// U+2028, U+2029, U+202F, U+205F, U+3000.
[[nodiscard]] constexpr bool is_unicode_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// `text` without leading and trailing Unicode white space (UTF-8; malformed bytes are never white space).
[[nodiscard]] std::string_view trim_white_space(std::string_view text);

// `text` without leading and trailing ASCII white space.
[[nodiscard]] std::string_view trim_ascii_white_space(std::string_view text);

// Whether `text` is empty or all Unicode white space.
[[nodiscard]] inline bool is_blank(std::string_view text) { return trim_white_space(text).empty(); }

using base::ascii_lower;
using base::ascii_lowercase;
using base::equals_ignoring_ascii_case;

}  // namespace morva::web
