/*
 * Expands shorthand text into a set of longhand values, using the parsers of the single longhands
 * so that both accept the same forms. Where words may come in any order, each part has an optional
 * slot and a word goes to the first empty slot whose reader takes it. Values are inserted only
 * after all words are read, so a failure returns nothing and leaves no half-built set. The order
 * of the readers decides what a word means when more than one could take it.
 */
#include "morva-web/style/values/outline_text.h"

#include <array>

#include "morva-web/style/values/calc.h"
#include "morva-web/style/values/color_parse.h"
#include "morva-web/style/values/keywords.h"
#include "morva-web/style/values/numeric_longhands.h"
#include "morva-web/style/values/shorthand_rules.h"
#include "morva-web/style/values/value_parse.h"
#include "morva-web/style/values/words.h"
#include "morva-web/util/text.h"

namespace morva::web {
namespace {

constexpr std::string_view kWrapModes[] = {"wrap", "nowrap"};
constexpr std::string_view kWrapStyles[] = {"auto", "stable", "pretty", "balance"};

}  // namespace

std::optional<LonghandValues> expand_overflow(std::string_view value) {
  return expand_one_or_two(split_top_level_whitespace(value), "overflow-x", parse_overflow, "overflow-y",
                           parse_overflow);
}

std::optional<LonghandValues> expand_outline(std::string_view value) {
  std::optional<PropertyValue> style;
  std::optional<PropertyValue> width;
  std::optional<PropertyValue> color;
  WhiteSpaceWords words(value);
  while (const auto word = words.next()) {
    // The assignment inside the test fills the slot only when the reader accepts the word;
    // otherwise it stays empty for a later one. For '2px solid red', '2px' fails as a style and
    // becomes the width, 'solid' becomes the style and 'red' the colour.
    if (!style && (style = parse_border_style(*word))) continue;
    if (!width && (width = parse_line_width(*word))) continue;
    if (!color) {
      if (const auto read = parse_color(*word)) {
        color = PropertyValue{*read};
      } else {
        color = keyword_value(*word);
      }
    }
  }
  LonghandValues values;
  if (width) values.insert("outline-width", std::move(*width));
  if (style) values.insert("outline-style", std::move(*style));
  if (color) values.insert("outline-color", std::move(*color));
  // Parts that were not given are left out of the result; text with no words at all gives nothing.
  if (values.empty()) return std::nullopt;
  return values;
}

std::optional<LonghandValues> expand_scroll_margin_block(std::string_view value) {
  return expand_one_or_two_words(value, "scroll-margin-block-start", parse_scroll_margin, "scroll-margin-block-end",
                                 parse_scroll_margin);
}

std::optional<LonghandValues> expand_container(std::string_view value) {
  const std::string_view trimmed = trim_white_space(value);
  if (trimmed.empty()) return std::nullopt;
  LonghandValues values;
  if (trimmed == "none") {
    values.insert("container-name", keyword_value("none"));
    values.insert("container-type", keyword_value("normal"));
    return values;
  }
  // The pieces keep the spaces around the slash: 'sidebar / inline-size' passes "sidebar " and "
  // inline-size" on. Both must read, or the whole shorthand gives nothing.
  if (const std::size_t slash = trimmed.find('/'); slash != std::string_view::npos) {
    auto name = parse_container_name(trimmed.substr(0, slash));
    auto type = parse_container_type(trimmed.substr(slash + 1));
    if (!name || !type) return std::nullopt;
    values.insert("container-name", std::move(*name));
    values.insert("container-type", std::move(*type));
    return values;
  }
  // The type is tried before the name, otherwise a lone type word could be taken as a container
  // name. This branch alone sets a single longhand.
  if (auto type = parse_container_type(trimmed)) {
    values.insert("container-type", std::move(*type));
    return values;
  }
  auto name = parse_container_name(trimmed);
  if (!name) return std::nullopt;
  values.insert("container-name", std::move(*name));
  values.insert("container-type", keyword_value("normal"));
  return values;
}

std::optional<LonghandValues> expand_text_decoration(std::string_view value) {
  std::optional<PropertyValue> line;
  std::optional<PropertyValue> style;
  std::optional<PropertyValue> color;
  std::optional<PropertyValue> thickness;
  WhiteSpaceWords words(value);
  while (const auto word = words.next()) {
    if (!line && (line = parse_text_decoration_line(*word))) continue;
    if (!style && (style = parse_text_decoration_style(*word))) continue;
    // A colour and a thickness are read and set nothing: the shorthand's longhands are the line and its style.
    if (!color && (color = parse_color_value(*word))) continue;
    // For the two keywords the "or" stops before the assignment, so the slot is still empty and
    // the next line fills it. A second thickness finds the slot full and fails the declaration.
    if (!thickness && (*word == "auto" || *word == "from-font" || (thickness = read_length_percentage(*word)))) {
      if (!thickness) thickness = keyword_value(*word);
      continue;
    }
    return std::nullopt;
  }
  LonghandValues values;
  if (line) values.insert("text-decoration-line", std::move(*line));
  if (style) values.insert("text-decoration-style", std::move(*style));
  // A colour or thickness alone, such as 'red 2px', is read without error but leaves nothing to
  // set.
  if (values.empty()) return std::nullopt;
  return values;
}

std::optional<LonghandValues> expand_text_wrap(std::string_view value) {
  std::optional<std::string_view> mode;
  std::optional<std::string_view> style;
  WhiteSpaceWords words(value);
  while (const auto word = words.next()) {
    const bool is_mode = is_one_of(*word, kWrapModes);
    if (!is_mode && !is_one_of(*word, kWrapStyles)) return std::nullopt;
    // The two word lists share no entry, so a word fits one slot only and order is free: 'nowrap
    // balance' equals 'balance nowrap', while 'wrap nowrap' fails.
    std::optional<std::string_view>& slot = is_mode ? mode : style;
    if (slot) return std::nullopt;  // a second word of the same kind
    slot = *word;
  }
  if (!mode && !style) return std::nullopt;
  LonghandValues values;
  // The half not given is set to its default, so 'balance' alone also sets the mode to "wrap" and
  // replaces an earlier "nowrap".
  values.insert("text-wrap-mode", keyword_value(mode.value_or("wrap")));
  values.insert("text-wrap-style", keyword_value(style.value_or("auto")));
  return values;
}

}  // namespace morva::web
