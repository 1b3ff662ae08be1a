#include "morva-base/utf8.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace morva::base {

namespace {

// ICU's macros index with int32_t; every call below works on a window of at most four bytes, so a text of
// any size is safe.
const std::uint8_t* bytes_at(std::string_view text, std::size_t offset) {
  return reinterpret_cast<const std::uint8_t*>(text.data()) + offset;
}

constexpr std::string_view kReplacementUtf8 = "\xEF\xBF\xBD";

}  // namespace

Utf8Char decode_utf8_at(std::string_view text, std::size_t offset) {
  const std::uint8_t* s = bytes_at(text, offset);
  const auto length = static_cast<std::int32_t>(std::min<std::size_t>(U8_MAX_LENGTH, text.size() - offset));
  std::int32_t i = 0;
  UChar32 c = 0;
  U8_NEXT(s, i, length, c);
  if (c < 0) return {kReplacementCharacter, static_cast<std::size_t>(i), false};
  return {static_cast<char32_t>(c), static_cast<std::size_t>(i), true};
}

Utf8Char decode_utf8_before(std::string_view text, std::size_t end) {
  const std::size_t start = end - std::min<std::size_t>(end, U8_MAX_LENGTH);
  const std::uint8_t* s = bytes_at(text, start);
  const auto window = static_cast<std::int32_t>(end - start);
  std::int32_t i = window;
  UChar32 c = 0;
  U8_PREV(s, 0, i, c);
  const auto length = static_cast<std::size_t>(window - i);
  if (c < 0) return {kReplacementCharacter, length, false};
  return {static_cast<char32_t>(c), length, true};
}

bool is_valid_utf8(std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    // Eight ASCII bytes at a time: most of a page's markup is ASCII.
    if (bytes.size() - i >= sizeof(std::uint64_t)) {
      std::uint64_t word = 0;
      std::memcpy(&word, bytes.data() + i, sizeof word);
      if ((word & 0x8080808080808080ULL) == 0) {
        i += sizeof word;
        continue;
      }
    }
    if (static_cast<unsigned char>(bytes[i]) < 0x80) {
      ++i;
      continue;
    }
    const Utf8Char c = decode_utf8_at(bytes, i);
    if (!c.valid) return false;
    i += c.length;
  }
  return true;
}

std::size_t utf8_incomplete_tail(std::string_view bytes) {
  const std::size_t window = std::min<std::size_t>(bytes.size(), U8_MAX_LENGTH - 1);
  for (std::size_t k = 1; k <= window; ++k) {
    const auto byte = static_cast<std::uint8_t>(bytes[bytes.size() - k]);
    if (U8_IS_TRAIL(byte)) continue;
    // The lead of the last character: its sequence is cut when it needs more bytes than remain and everything after
    // it continues it (the maximal subpart reaches the end).
    if (!U8_IS_LEAD(byte) || static_cast<std::size_t>(U8_COUNT_TRAIL_BYTES(byte)) + 1 <= k) return 0;
    const Utf8Char c = decode_utf8_at(bytes, bytes.size() - k);
    return !c.valid && c.length == k ? k : 0;
  }
  return 0;
}

std::string utf8_with_replacement(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    if (static_cast<unsigned char>(bytes[i]) < 0x80) {
      out += bytes[i++];
      continue;
    }
    const Utf8Char c = decode_utf8_at(bytes, i);
    out += c.valid ? bytes.substr(i, c.length) : kReplacementUtf8;
    i += c.length;
  }
  return out;
}

std::optional<char32_t> single_code_point(std::string_view text) {
  if (text.empty()) return std::nullopt;
  const Utf8Char c = decode_utf8_at(text, 0);
  if (!c.valid || c.length != text.size()) return std::nullopt;
  return c.code_point;
}

void append_utf8(std::string& out, char32_t code_point) {
  if (code_point > 0x10FFFF || (code_point >= 0xD800 && code_point <= 0xDFFF)) {
    out += kReplacementUtf8;
    return;
  }
  std::uint8_t buffer[U8_MAX_LENGTH];
  std::int32_t length = 0;
  U8_APPEND_UNSAFE(buffer, length, static_cast<UChar32>(code_point));
  out.append(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(length));
}

std::size_t floor_char_boundary(std::string_view text, std::size_t offset) {
  if (offset >= text.size()) return text.size();
  // A character that holds `offset` starts at most three bytes before it.
  const std::size_t start = offset - std::min<std::size_t>(offset, U8_MAX_LENGTH - 1);
  const std::uint8_t* s = bytes_at(text, start);
  auto i = static_cast<std::int32_t>(offset - start);
  U8_SET_CP_START(s, 0, i);
  return start + static_cast<std::size_t>(i);
}

namespace {

std::size_t utf16_units(const Utf8Char& c) { return c.valid && c.code_point > 0xFFFF ? 2 : 1; }

}  // namespace

std::size_t utf16_length(std::string_view text) { return utf16_offset_of_byte(text, text.size()); }

std::size_t utf16_offset_of_byte(std::string_view text, std::size_t offset) {
  const std::size_t end = floor_char_boundary(text, offset);
  std::size_t units = 0;
  for (std::size_t i = 0; i < end;) {
    // ASCII runs are most values' whole text.
    if (static_cast<unsigned char>(text[i]) < 0x80) {
      ++units;
      ++i;
      continue;
    }
    const Utf8Char c = decode_utf8_at(text, i);
    units += utf16_units(c);
    i += c.length;
  }
  return units;
}

std::size_t byte_offset_of_utf16(std::string_view text, std::size_t units) {
  std::size_t counted = 0;
  std::size_t i = 0;
  while (i < text.size() && counted < units) {
    if (static_cast<unsigned char>(text[i]) < 0x80) {
      ++counted;
      ++i;
      continue;
    }
    const Utf8Char c = decode_utf8_at(text, i);
    const std::size_t width = utf16_units(c);
    if (counted + width > units) break;  // inside a surrogate pair
    counted += width;
    i += c.length;
  }
  return i;
}

bool is_unicode_white_space(char32_t c) {
  // ASCII answered here: trimming and splitting ask for nearly every character of CSS values, and ICU's
  // property lookup is many times slower than this test.
  if (c < 0x80) return is_ascii_white_space(c);
  return u_isUWhiteSpace(static_cast<UChar32>(c)) != 0;
}

StrongDirection first_strong_direction(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const Utf8Char c = decode_utf8_at(text, at);
    at += c.length;
    if (!c.valid) continue;
    // ASCII letters are the common answer and need no property lookup.
    if (c.code_point < 0x80) {
      if ((c.code_point | 0x20) >= 'a' && (c.code_point | 0x20) <= 'z') return StrongDirection::LeftToRight;
      continue;
    }
    switch (u_charDirection(static_cast<UChar32>(c.code_point))) {
      case U_LEFT_TO_RIGHT: return StrongDirection::LeftToRight;
      case U_RIGHT_TO_LEFT:
      case U_RIGHT_TO_LEFT_ARABIC: return StrongDirection::RightToLeft;
      default: break;
    }
  }
  return StrongDirection::None;
}

std::string_view trim_white_space(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    const Utf8Char c = decode_utf8_at(text, begin);
    if (!c.valid || !is_unicode_white_space(c.code_point)) break;
    begin += c.length;
  }
  std::size_t end = text.size();
  while (end > begin) {
    const Utf8Char c = decode_utf8_before(text, end);
    if (!c.valid || c.length > end - begin || !is_unicode_white_space(c.code_point)) break;
    end -= c.length;
  }
  return text.substr(begin, end - begin);
}

}  // namespace morva::base
