/*
 * Turns a shorthand's values into named longhand values. Box shorthands take two steps, spreading
 * one to four parsed values over four sides and then pairing the sides with names. Pairs of
 * longhands take one step, reading the text with the parsers the caller passes in. No state is
 * kept between calls, and input that does not fit gives an empty optional.
 */
#include "morva-web/style/values/shorthand_rules.h"

#include "morva-web/style/values/words.h"

namespace morva::web {

std::optional<SideValues> expand_sides(std::span<PropertyValue> values) {
  // Braced lists are evaluated in order, so every copy is taken before its source is moved from.
  switch (values.size()) {
    case 1: return SideValues{values[0], values[0], values[0], std::move(values[0])};
    case 2: return SideValues{values[0], values[1], std::move(values[0]), std::move(values[1])};
    case 3: return SideValues{std::move(values[0]), values[1], std::move(values[2]), std::move(values[1])};
    case 4:
      return SideValues{std::move(values[0]), std::move(values[1]), std::move(values[2]), std::move(values[3])};
    // Reached by an empty span as well as by five or more values; nothing has been moved from in
    // that case.
    default: return std::nullopt;
  }
}

LonghandValues side_values(SideValues sides, const std::array<std::string_view, 4>& names) {
  LonghandValues values;
  for (std::size_t i = 0; i < 4; ++i) values.insert(names[i], std::move(sides[i]));
  return values;
}

std::optional<LonghandValues> expand_one_or_two(std::span<const std::string_view> parts, std::string_view first_name,
                                                LonghandParser first_parse, std::string_view second_name,
                                                LonghandParser second_parse) {
  if (parts.empty() || parts.size() > 2) return std::nullopt;
  // With a single part, front() and back() are the same view, so both parsers read it and both
  // must accept it.
  auto first = first_parse(parts.front());
  auto second = second_parse(parts.back());
  // Both results are checked before anything is inserted, so a refused part never leaves a
  // half-filled pair.
  if (!first || !second) return std::nullopt;
  LonghandValues values;
  values.insert(first_name, std::move(*first));
  values.insert(second_name, std::move(*second));
  return values;
}

std::optional<LonghandValues> expand_one_or_two_words(std::string_view value, std::string_view first_name,
                                                      LonghandParser first_parse, std::string_view second_name,
                                                      LonghandParser second_parse) {
  // A third slot tells two words from more.
  std::array<std::string_view, 3> words;
  const std::size_t count = split_white_space_words(value, words);
  // The span is capped at the three slots, so four or more words still arrive as three parts and
  // are refused by the count check.
  return expand_one_or_two(std::span(words.data(), std::min(count, words.size())), first_name, first_parse,
                           second_name, second_parse);
}

std::optional<LonghandValues> expand_words_by_first_taker(std::string_view value, std::string_view first_name,
                                                          LonghandParser first_parse, std::string_view second_name,
                                                          LonghandParser second_parse) {
  LonghandValues values;
  WhiteSpaceWords words(value);
  while (const auto word = words.next()) {
    // The order decides for a word that both parsers accept: it goes to the first longhand, and
    // the second parser is not asked.
    if (auto first = first_parse(*word)) {
      values.insert(first_name, std::move(*first));
    } else if (auto second = second_parse(*word)) {
      values.insert(second_name, std::move(*second));
    }
  }
  // The result may hold just one of the two names; no value is filled in for the other.
  if (values.empty()) return std::nullopt;
  return values;
}

}  // namespace morva::web
