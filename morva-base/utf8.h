// Strict UTF-8, the one decoder of the code base: overlong forms, UTF-16 surrogates, values beyond U+10FFFF
// and cut sequences are ill-formed. Where text is decoded lossily, each ill-formed sequence becomes one
// U+FFFD, as long as its maximal subpart (the Encoding Standard's UTF-8 decoder), so the byte that broke a
// sequence starts the next one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace morva::base {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// One character read from UTF-8: its code point (U+FFFD when ill-formed) and the bytes it took (at least one).
struct Utf8Char {
  char32_t code_point = kReplacementCharacter;
  std::size_t length = 1;
  bool valid = false;

  friend bool operator==(const Utf8Char&, const Utf8Char&) = default;
};

// The character that starts at byte `offset` of `text` (`offset` < size).
[[nodiscard]] Utf8Char decode_utf8_at(std::string_view text, std::size_t offset);

// The character that ends just before byte `end` (0 < `end` <= size). An ill-formed tail reads as one
// invalid byte.
[[nodiscard]] Utf8Char decode_utf8_before(std::string_view text, std::size_t end);

[[nodiscard]] bool is_valid_utf8(std::string_view bytes);

// How many bytes at the end of `bytes` (0 to 3) begin a well-formed character and stop before its end: what a
// decoder fed in pieces holds back for the next piece.
[[nodiscard]] std::size_t utf8_incomplete_tail(std::string_view bytes);

// The lossy decoder: the text with each ill-formed sequence replaced by U+FFFD, as UTF-8. A byte order mark
// is kept.
[[nodiscard]] std::string utf8_with_replacement(std::string_view bytes);

// The code point of a text that is exactly one well-formed character; nothing otherwise.
[[nodiscard]] std::optional<char32_t> single_code_point(std::string_view text);

// Appends the UTF-8 form of `code_point`; a surrogate or a value beyond U+10FFFF appends U+FFFD.
void append_utf8(std::string& out, char32_t code_point);

// `offset` (clamped to the size) moved back to the start of the well-formed character it falls inside; an
// offset that is not inside one stays where it is.
[[nodiscard]] std::size_t floor_char_boundary(std::string_view text, std::size_t offset);

// Lengths and offsets in UTF-16 code units, as scripts count strings. A character beyond U+FFFF is two units,
// every other character (an ill-formed byte too, which scripts see as U+FFFD) one.
[[nodiscard]] std::size_t utf16_length(std::string_view text);
// The units before byte `offset` (clamped to the size); an offset inside a character counts from its start.
[[nodiscard]] std::size_t utf16_offset_of_byte(std::string_view text, std::size_t offset);
// The byte offset of unit offset `units`, clamped to the end; an offset between the two units of a surrogate
// pair moves back to the start of its character.
[[nodiscard]] std::size_t byte_offset_of_utf16(std::string_view text, std::size_t units);

// White space among the ASCII characters: space, tab, line feed, line tabulation, form feed, carriage return.
[[nodiscard]] inline bool is_ascii_white_space(char32_t c) { return c == 0x20 || (c >= 0x09 && c <= 0x0D); }

// The Unicode White_Space property: U+0009 to U+000D, U+0020, U+0085, U+00A0, U+1680, U+2000 to U+200A,
// U+2028, U+2029, U+202F, U+205F, U+3000.
[[nodiscard]] bool is_unicode_white_space(char32_t c);

// `text` without leading and trailing Unicode white space; ill-formed bytes are never white space.
[[nodiscard]] std::string_view trim_white_space(std::string_view text);

// The direction of the first strongly directional character of a text (Unicode bidi classes L, R and AL).
enum class StrongDirection : std::uint8_t { None, LeftToRight, RightToLeft };
[[nodiscard]] StrongDirection first_strong_direction(std::string_view text);

}  // namespace morva::base
