// The tables behind the legacy decoders of the Encoding Standard: the upper half of each single-byte encoding and
// the two-byte indexes of Big5, EUC-KR, GB18030 and Shift_JIS by pointer. They are read once per process from ICU's
// converters, a byte or a pair at a time, and then corrected where ICU's data differs from the standard's indexes;
// the decoders apply the standard's own error rules over them.
#pragma once

#include <unicode/ucnv.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "morva-base/encoding_labels.h"

namespace morva::js {

// What a table holds where its encoding maps nothing.
inline constexpr char16_t kUnmappedByte = 0xFFFF;

// Bytes 0x80 to 0xFF of a single-byte encoding (ISO-8859-16 and x-user-defined aside, which are decoded from
// tables of their own); kUnmappedByte where the standard's index has no pointer, and everywhere for an encoding
// that is not single-byte.
[[nodiscard]] const std::array<char16_t, 128>& single_byte_high_half(base::TextEncoding encoding);

// The pointer of a lead and a trail byte in each two-byte encoding, or nothing for a pair outside its ranges.
inline std::optional<std::size_t> big5_pointer(unsigned lead, unsigned trail) {
  if (lead < 0x81 || lead > 0xFE || !((trail >= 0x40 && trail <= 0x7E) || (trail >= 0xA1 && trail <= 0xFE))) {
    return std::nullopt;
  }
  return (lead - 0x81) * 157 + (trail - (trail < 0x7F ? 0x40 : 0x62));
}
inline std::optional<std::size_t> euc_kr_pointer(unsigned lead, unsigned trail) {
  if (lead < 0x81 || lead > 0xFE || trail < 0x41 || trail > 0xFE) return std::nullopt;
  return (lead - 0x81) * 190 + (trail - 0x41);
}
inline std::optional<std::size_t> gb18030_pointer(unsigned lead, unsigned trail) {
  if (lead < 0x81 || lead > 0xFE || !((trail >= 0x40 && trail <= 0x7E) || (trail >= 0x80 && trail <= 0xFE))) {
    return std::nullopt;
  }
  return (lead - 0x81) * 190 + (trail - (trail < 0x7F ? 0x40 : 0x41));
}
inline std::optional<std::size_t> shift_jis_pointer(unsigned lead, unsigned trail) {
  if (!((lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xFC))) return std::nullopt;
  if (!((trail >= 0x40 && trail <= 0x7E) || (trail >= 0x80 && trail <= 0xFC))) return std::nullopt;
  return (lead - (lead < 0xA0 ? 0x81 : 0xC1)) * 188 + (trail - (trail < 0x7F ? 0x40 : 0x41));
}

// The pointer of a lead and a trail byte in Big5, EUC-KR, Shift_JIS or GB18030 (any other encoding), or nothing
// for a trail outside the encoding's ranges.
inline std::optional<std::size_t> two_byte_pointer(base::TextEncoding encoding, unsigned lead, unsigned trail) {
  switch (encoding) {
    case base::TextEncoding::Big5:
      return big5_pointer(lead, trail);
    case base::TextEncoding::EucKr:
      return euc_kr_pointer(lead, trail);
    case base::TextEncoding::ShiftJis:
      return shift_jis_pointer(lead, trail);
    default:
      return gb18030_pointer(lead, trail);
  }
}


// The two-byte index of Big5, EUC-KR, Shift_JIS or GB18030 (any other encoding; GBK shares it) by pointer; 0 where
// it has none.
[[nodiscard]] const std::vector<char32_t>& two_byte_index(base::TextEncoding encoding);

// One character from ICU for `bytes` decoded alone and flushed (the converter reset first, its error callback
// left as it is); nothing when ICU maps them to nothing or to more than one character.
[[nodiscard]] std::optional<char32_t> icu_character(UConverter* converter, std::span<const char> bytes);

// JIS X 0208 (or, with `jis0212`, JIS X 0212) by pointer (row * 94 + cell, both from 0), as EUC-JP and
// ISO-2022-JP use them; 0 where it has none.
[[nodiscard]] const std::vector<char32_t>& jis_index(bool jis0212);

}  // namespace morva::js
