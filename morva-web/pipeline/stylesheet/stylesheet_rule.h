// The comma splitting of layered property values.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace morva::web {

// A property value split at the commas outside parentheses ("(" nests, ")" unnests but never below zero), as
// the layered shorthands (animation, transition) need it. Every piece before a comma is kept as written,
// untrimmed and also when empty or blank; the last piece only when it is not blank. A blank text gives none.
[[nodiscard]] std::vector<std::string> split_value_commas(std::string_view value);

}  // namespace morva::web
