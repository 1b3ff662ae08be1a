// Cutting a value text into its parts before the parts are read: at top-level white space (space-separated
// values), plus the one-to-four box-side reader. Parentheses are respected, so 'rgb(0, 0, 0)' and
// 'calc(1px + 2px)' stay whole; brackets, braces and quotes are not. Comma-separated values are cut by
// split_top_level_commas (support/text.h).
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "morva-web/style/values/calc.h"

namespace morva::web {

// The non-empty parts between runs of Unicode white space outside parentheses. The parts borrow `text`.
[[nodiscard]] std::vector<std::string_view> split_top_level_whitespace(std::string_view text);

// Four box sides, top, right, bottom, left.
struct FourSides {
  LengthToken top;
  LengthToken right;
  LengthToken bottom;
  LengthToken left;
  friend bool operator==(const FourSides&, const FourSides&) = default;
};

// One to four white-space-separated parts, each starting with a length, a percentage or the number 0
// (anything after that first token of a part is ignored), expanded as margins are: (a) is all four,
// (a b) is top/bottom and right/left, (a b c) is top, right/left, bottom. Nothing when invalid.
[[nodiscard]] std::optional<FourSides> parse_four_sides(std::string_view text);

}  // namespace morva::web
