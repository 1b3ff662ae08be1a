// Numbers in attribute values.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace morva::web {

// A 32-bit float in the standard decimal syntax: an optional sign, then "inf", "infinity" or "nan" (any case),
// or digits with an optional point (at least one digit on either side of it) and an optional exponent ("e" or
// "E", an optional sign, digits). Nothing else is accepted: no surrounding white space, units, percent signs,
// hexadecimal or digit separators. Values beyond the float range become infinities, tiny ones zero.
[[nodiscard]] std::optional<float> parse_f32(std::string_view text);

// A float truncated toward zero into an unsigned 32-bit count: NaN and negative values give 0, values beyond
// the range 4294967295.
[[nodiscard]] std::uint32_t float_to_count(float value);

// A script number truncated toward zero into an unsigned 64-bit count: NaN and negative values give 0, values
// at or beyond 2^64 the largest count.
[[nodiscard]] std::uint64_t double_to_u64_count(double value);

// A float truncated toward zero into a signed 32-bit integer, saturated at the ends of the range; NaN gives 0.
[[nodiscard]] std::int32_t float_to_i32(float value);

// A signed 32-bit decimal integer: an optional "+" or "-", then ASCII digits only. Overflow, an empty text or
// any other character gives nothing.
[[nodiscard]] std::optional<std::int32_t> parse_i32(std::string_view text);

// An unsigned 32-bit decimal integer: an optional "+", then ASCII digits only. Overflow, a "-", an empty text
// or any other character gives nothing.
[[nodiscard]] std::optional<std::uint32_t> parse_u32(std::string_view text);

}  // namespace morva::web
