// The written form of a min()/max()/clamp() length kept in the shared table (math_length.h).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace morva::css {

// The expression `id` written out: "min(...)" and "max(...)" around their operands, separated by ", ", and
// each linear operand as `linear` writes it (given its percentage and px); clamp(a, b, c) reads back as
// max(a, min(b, c)). Empty for an unknown id.
[[nodiscard]] std::string math_length_text(std::uint16_t id,
                                           const std::function<std::string(float percentage, float px)>& linear);

}  // namespace morva::css
