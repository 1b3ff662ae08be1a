// The flex, gap, alignment and inset shorthands. Each reads its words with the longhand parser of the target
// property and sets only the longhands its value names; any failure rejects the whole value.
#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "morva-web/style/values/property_value.h"

namespace morva::web {

// `flex`: one word ("auto", "none", a number, or a basis) or exactly three (grow, shrink, basis). The two
// numbers of the three-word form are not tested for sign.
[[nodiscard]] std::optional<LonghandValues> expand_flex(std::string_view value);
// `flex-flow`: direction and wrap words in any order; unusable words are skipped.
[[nodiscard]] std::optional<LonghandValues> expand_flex_flow(std::string_view value);
// `gap`: one or two parts (white space inside parentheses does not split), read as `row-gap`.
[[nodiscard]] std::optional<LonghandValues> expand_gap(std::string_view value);
[[nodiscard]] std::optional<LonghandValues> expand_place_items(std::string_view value);
[[nodiscard]] std::optional<LonghandValues> expand_place_content(std::string_view value);
[[nodiscard]] std::optional<LonghandValues> expand_place_self(std::string_view value);
// `inset`, `inset-inline`, `inset-block`. The logical ones set physical sides (left and right, top and
// bottom): no writing mode is consulted.
[[nodiscard]] std::optional<LonghandValues> expand_inset(std::string_view value);
[[nodiscard]] std::optional<LonghandValues> expand_inset_inline(std::string_view value);
[[nodiscard]] std::optional<LonghandValues> expand_inset_block(std::string_view value);

// One to four inset values ("auto", a length, percentage or calc()) spread over top, right, bottom, left.
[[nodiscard]] std::optional<std::array<PropertyValue, 4>> parse_inset_sides(std::string_view value);

}  // namespace morva::web
