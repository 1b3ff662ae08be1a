// WTF-8: UTF-8 widened to carry lone UTF-16 surrogates, each as the three bytes UTF-8's pattern would give its
// value (ED A0 80 to ED BF BF). Script strings are sequences of UTF-16 units that need not pair up; WTF-8 keeps
// such a string exactly, and a string without lone surrogates is its plain UTF-8, byte for byte. A surrogate pair
// is always written as the four-byte form of its character, never as two three-byte halves.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace morva::base {

// The WTF-8 form of `units`: pairs become their character, every unpaired surrogate its three bytes.
[[nodiscard]] std::string wtf8_from_utf16(std::u16string_view units);

// The UTF-16 units of WTF-8 text; each byte sequence that is ill-formed even as WTF-8 becomes one U+FFFD.
[[nodiscard]] std::u16string utf16_from_wtf8(std::string_view text);

// Well-formed WTF-8: well-formed UTF-8 save that a surrogate may stand alone, as long as a lead surrogate is not
// followed by a trail one (that pair has its own four-byte form).
[[nodiscard]] bool is_valid_wtf8(std::string_view bytes);

// The UTF-16 units of WTF-8 text, as scripts count its string.
[[nodiscard]] std::size_t wtf8_utf16_length(std::string_view text);

}  // namespace morva::base
