/*
 * Expands the flexbox, gap, alignment and inset shorthands by splitting a value into words and
 * handing them to longhand parsers. The flex and inset code does its own word handling, while the
 * other expanders only choose target names and parsers for the shared one-or-two-word and
 * first-taker helpers. All inset forms go through parse_inset_sides, which yields four sides in
 * the order top, right, bottom, left.
 */
#include "morva-web/style/values/flex.h"

#include "morva-web/style/values/keywords.h"
#include "morva-web/style/values/numeric_longhands.h"
#include "morva-web/style/values/shorthand_rules.h"
#include "morva-web/style/values/value_parse.h"
#include "morva-web/style/values/words.h"
#include "morva-web/util/text.h"

namespace morva::web {
namespace {

PropertyValue number_value(float value) { return PropertyValue{PropertyValue::Number{value}}; }

LonghandValues flex_values(PropertyValue grow, PropertyValue shrink, PropertyValue basis) {
  LonghandValues values;
  values.insert("flex-grow", std::move(grow));
  values.insert("flex-shrink", std::move(shrink));
  values.insert("flex-basis", std::move(basis));
  return values;
}

// The first two sides of an inset value, under two names: 'a' gives both a, 'a b' gives a and b.
std::optional<LonghandValues> first_two_sides(std::string_view value, std::string_view first_name,
                                              std::string_view second_name) {
  // The sides arrive already spread over four places, so index 1 is filled even for a single
  // value: '5px' puts 5px under both names.
  auto sides = parse_inset_sides(value);
  if (!sides) return std::nullopt;
  LonghandValues values;
  values.insert(first_name, std::move((*sides)[0]));
  values.insert(second_name, std::move((*sides)[1]));
  return values;
}

}  // namespace

std::optional<LonghandValues> expand_flex(std::string_view value) {
  // Split outside parentheses, so that a basis of calc(50% - 1em) or min(25%, 10em) stays one word.
  const std::vector<std::string_view> words = split_top_level_whitespace(value);
  const std::size_t count = words.size();
  // All three words are parsed before any is tested, and nothing is inserted until all have
  // succeeded, so a bad basis cannot leave a grow factor behind.
  if (count == 3) {
    const auto grow = parse_number(words[0]);
    const auto shrink = parse_number(words[1]);
    auto basis = parse_flex_basis(words[2]);
    if (!grow || !shrink || !basis) return std::nullopt;
    return flex_values(number_value(*grow), number_value(*shrink), std::move(*basis));
  }
  // Empty input and two-word values such as '1 2' end here.
  if (count != 1) return std::nullopt;
  const std::string_view word = words[0];
  if (word == "auto") return flex_values(number_value(1), number_value(1), PropertyValue{PropertyValue::Auto{}});
  if (word == "none") return flex_values(number_value(0), number_value(0), PropertyValue{PropertyValue::Auto{}});
  // A number is tried before a basis, so a bare number is a grow factor: '2' gives grow 2, shrink
  // 1 and basis 0%. A word that is no number, such as '10em', goes on to the basis parser and gets
  // grow 1 and shrink 1.
  if (const auto grow = parse_number(word)) {
    return flex_values(number_value(*grow), number_value(1), PropertyValue{PropertyValue::Percentage{0}});
  }
  auto basis = parse_flex_basis(word);
  if (!basis) return std::nullopt;
  return flex_values(number_value(1), number_value(1), std::move(*basis));
}

std::optional<LonghandValues> expand_flex_flow(std::string_view value) {
  return expand_words_by_first_taker(value, "flex-direction", parse_flex_direction, "flex-wrap", parse_flex_wrap);
}

std::optional<LonghandValues> expand_gap(std::string_view value) {
  return expand_one_or_two(split_top_level_whitespace(value), "row-gap", parse_gap, "column-gap", parse_gap);
}

std::optional<LonghandValues> expand_place_items(std::string_view value) {
  // Both halves use the align-items parser, so justify-items takes the same keywords as
  // align-items.
  return expand_one_or_two_words(value, "align-items", parse_align_items, "justify-items", parse_align_items);
}

std::optional<LonghandValues> expand_place_content(std::string_view value) {
  return expand_one_or_two_words(value, "align-content", parse_align_content, "justify-content", parse_justify_content);
}

std::optional<LonghandValues> expand_place_self(std::string_view value) {
  return expand_one_or_two_words(value, "align-self", parse_align_self, "justify-self", parse_align_self);
}

std::optional<std::array<PropertyValue, 4>> parse_inset_sides(std::string_view value) {
  const auto parts = split_top_level_whitespace(value);
  // With this bound the loop below cannot write past the four slots of the array.
  if (parts.empty() || parts.size() > 4) return std::nullopt;
  std::array<PropertyValue, 4> read;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    auto side = parse_inset(parts[i]);
    if (!side) return std::nullopt;
    read[i] = std::move(*side);
  }
  // Only the first parts.size() slots were filled. The length of the span tells expand_sides how
  // many values were written, which decides how they are spread: '1px 2px' becomes 1px, 2px, 1px,
  // 2px.
  return expand_sides(std::span(read.data(), parts.size()));
}

std::optional<LonghandValues> expand_inset(std::string_view value) {
  auto sides = parse_inset_sides(value);
  if (!sides) return std::nullopt;
  return side_values(std::move(*sides), {"top", "right", "bottom", "left"});
}

std::optional<LonghandValues> expand_inset_inline(std::string_view value) {
  return first_two_sides(value, "left", "right");
}

std::optional<LonghandValues> expand_inset_block(std::string_view value) { return first_two_sides(value, "top", "bottom"); }

}  // namespace morva::web
