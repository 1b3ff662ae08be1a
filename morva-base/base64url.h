// RFC 4648 section 5 base64url without padding: the encoding of JSON Web Tokens, PKCE values and device ids.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace morva::base {

[[nodiscard]] std::string encode_base64url(std::span<const std::uint8_t> bytes);
[[nodiscard]] std::string encode_base64url(std::string_view bytes);
// Refuses padding, characters outside the alphabet (the "+" and "/" of standard base64 included), a length that
// leaves one spare character, and non-zero spare bits: one text per byte sequence.
[[nodiscard]] std::optional<std::vector<std::uint8_t>> decode_base64url(std::string_view text);

}  // namespace morva::base
