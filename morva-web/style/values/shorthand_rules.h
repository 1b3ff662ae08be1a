// The spreading rules that several shorthands share: one to four values over the sides of a box, one or two
// values over a pair of longhands, and words sorted to the first of two longhands whose parser takes them.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string_view>

#include "morva-web/style/values/property_value.h"

namespace morva::web {

// Four values: top, right, bottom, left (for corners: top-left, top-right, bottom-right, bottom-left).
using SideValues = std::array<PropertyValue, 4>;

// One value a gives (a, a, a, a); a, b give (a, b, a, b); a, b, c give (a, b, c, b); four give themselves.
// Any other count gives nothing. A value used twice is copied whole. The values are moved from.
[[nodiscard]] std::optional<SideValues> expand_sides(std::span<PropertyValue> values);

// The four side values under the four names, in the same order. The names must be static (see
// LonghandValues).
[[nodiscard]] LonghandValues side_values(SideValues sides, const std::array<std::string_view, 4>& names);

// One or two parts over two longhands: one part sets both, two set them in order; the first longhand's value
// is read by `first_parse` and the second's by `second_parse`. Any other count, or a part a parser refuses,
// gives nothing.
[[nodiscard]] std::optional<LonghandValues> expand_one_or_two(std::span<const std::string_view> parts,
                                                              std::string_view first_name, LonghandParser first_parse,
                                                              std::string_view second_name,
                                                              LonghandParser second_parse);

// The same over the words of `value` (split at white space, parentheses not special).
[[nodiscard]] std::optional<LonghandValues> expand_one_or_two_words(std::string_view value,
                                                                    std::string_view first_name,
                                                                    LonghandParser first_parse,
                                                                    std::string_view second_name,
                                                                    LonghandParser second_parse);

// Each word of `value` sets the first of the two longhands whose parser takes it, a later word replacing an
// earlier one; words neither takes are passed over. Nothing when no word was taken.
[[nodiscard]] std::optional<LonghandValues> expand_words_by_first_taker(std::string_view value,
                                                                        std::string_view first_name,
                                                                        LonghandParser first_parse,
                                                                        std::string_view second_name,
                                                                        LonghandParser second_parse);

}  // namespace morva::web
