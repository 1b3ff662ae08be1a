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

}  // namespace morva::web
