// SipHash (Aumasson and Bernstein) over bytes, through OpenSSL. The project's stable 64-bit keys (cache keys of
// texts, image and hit ids) are SipHash-1-3 with both key halves 0.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace morva::base {

// SipHash-c-d of `bytes` under a 16-byte key, as the 64-bit little-endian value of its output.
[[nodiscard]] std::uint64_t siphash(const std::array<std::uint8_t, 16>& key, unsigned c_rounds, unsigned d_rounds,
                                    std::string_view bytes);

// SipHash-1-3 with keys 0 and 0.
[[nodiscard]] inline std::uint64_t siphash13(std::string_view bytes) { return siphash({}, 1, 3, bytes); }

}  // namespace morva::base
