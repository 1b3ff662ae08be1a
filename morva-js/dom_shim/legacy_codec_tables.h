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

// The pointer of a lead and a trail byte in Big5, EUC-KR, Shift_JIS or GB18030 (any other encoding), or nothing
// for a trail outside the encoding's ranges.
[[nodiscard]] std::optional<std::size_t> two_byte_pointer(base::TextEncoding encoding, unsigned lead, unsigned trail);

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
