/*
 * Converts between UTF-16 units and WTF-8, and checks and measures WTF-8 text. Everything that
 * reads WTF-8 steps through one decoder, which tries the three-byte surrogate form first and
 * leaves all other bytes to the strict UTF-8 decoder. The writer joins surrogate pairs before it
 * looks for lone ones, so a pair is never written as two halves.
 */
#include "morva-base/wtf8.h"

#include "morva-base/utf8.h"

namespace morva::base {

namespace {

bool is_lead_surrogate(char32_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool is_trail_surrogate(char32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// One character of WTF-8 at `offset`: UTF-8's reading, and a surrogate's three bytes as that surrogate.
Utf8Char decode_wtf8_at(std::string_view text, std::size_t offset) {
  if (offset + 2 < text.size() && static_cast<unsigned char>(text[offset]) == 0xED) {
    const auto second = static_cast<unsigned char>(text[offset + 1]);
    const auto third = static_cast<unsigned char>(text[offset + 2]);
    if (second >= 0xA0 && second <= 0xBF && third >= 0x80 && third <= 0xBF) {
      // ED A0 80 gives 0xD000 | (0x20 << 6) | 0 = 0xD800. A second byte below A0 is an ordinary
      // character up to U+D7FF and goes to the UTF-8 decoder.
      const char32_t code = 0xD000 | (static_cast<char32_t>(second & 0x3F) << 6) | (third & 0x3F);
      return Utf8Char{.code_point = code, .length = 3, .valid = true};
    }
  }
  return decode_utf8_at(text, offset);
}

void append_surrogate(std::string& out, char16_t unit) {
  out.push_back(static_cast<char>(0xE0 | (unit >> 12)));
  out.push_back(static_cast<char>(0x80 | ((unit >> 6) & 0x3F)));
  out.push_back(static_cast<char>(0x80 | (unit & 0x3F)));
}

}  // namespace

std::string wtf8_from_utf16(std::u16string_view units) {
  std::string out;
  out.reserve(units.size());
  for (std::size_t i = 0; i < units.size(); ++i) {
    const char16_t unit = units[i];
    if (unit < 0x80) {
      out.push_back(static_cast<char>(unit));
    } else if (is_lead_surrogate(unit) && i + 1 < units.size() && is_trail_surrogate(units[i + 1])) {
      // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
      append_utf8(out, 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (units[i + 1] - 0xDC00));
      ++i;
    } else if (is_lead_surrogate(unit) || is_trail_surrogate(unit)) {
      // append_utf8 would turn the surrogate into U+FFFD and lose the unit.
      append_surrogate(out, unit);
    } else {
      append_utf8(out, unit);
    }
  }
  return out;
}

std::u16string utf16_from_wtf8(std::string_view text) {
  std::u16string out;
  // Enough for any input: no sequence yields more units than it has bytes.
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const Utf8Char c = decode_wtf8_at(text, i);
    i += c.length;
    if (c.code_point >= 0x10000) {
      out.push_back(static_cast<char16_t>(0xD800 + ((c.code_point - 0x10000) >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + ((c.code_point - 0x10000) & 0x3FF)));
    } else {
      // Lone surrogates pass through unchanged; an ill-formed sequence arrives here as U+FFFD.
      out.push_back(static_cast<char16_t>(c.code_point));
    }
  }
  return out;
}

bool is_valid_wtf8(std::string_view bytes) {
  bool after_lead = false;
  for (std::size_t i = 0; i < bytes.size();) {
    const Utf8Char c = decode_wtf8_at(bytes, i);
    // Only lead then trail is refused; trail then lead, or two leads, stay valid.
    if (!c.valid || (after_lead && is_trail_surrogate(c.code_point))) return false;
    after_lead = is_lead_surrogate(c.code_point);
    i += c.length;
  }
  return true;
}

std::size_t wtf8_utf16_length(std::string_view text) {
  std::size_t units = 0;
  for (std::size_t i = 0; i < text.size();) {
    if (static_cast<unsigned char>(text[i]) < 0x80) {
      ++units;
      ++i;
      continue;
    }
    const Utf8Char c = decode_wtf8_at(text, i);
    // Must count as utf16_from_wtf8 writes: an ill-formed sequence is one unit.
    units += c.code_point >= 0x10000 ? 2 : 1;
    i += c.length;
  }
  return units;
}

}  // namespace morva::base
