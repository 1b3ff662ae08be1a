/*
 * Turns the text of keyword-valued declarations into property values. The row table from the
 * header is expanded here into keyword arrays, into parsers that each hand their array to one
 * shared matcher, and into a table pairing the two, so a new row reaches all of them. The parsers
 * written out by hand cover values that need more than a list match. No state is kept between
 * calls.
 */
#include "morva-web/style/values/keywords.h"

#include <array>

#include "morva-web/style/values/value_parse.h"
#include "morva-web/style/values/words.h"
#include "morva-web/util/text.h"

namespace morva::web {
namespace {

// The parser and row-table expansions below paste the same `_keywords` suffix, so these arrays
// must come first.
#define MORVA_KEYWORD_LIST(name, ...) constexpr std::string_view name##_keywords[] = {__VA_ARGS__};
MORVA_KEYWORD_ROWS(MORVA_KEYWORD_LIST)
#undef MORVA_KEYWORD_LIST

}  // namespace

std::optional<PropertyValue> parse_keyword_of(std::string_view value, std::span<const std::string_view> keywords) {
  const std::string_view trimmed = trim_white_space(value);
  if (!is_one_of(trimmed, keywords)) return std::nullopt;
  return keyword_value(trimmed);
}

#define MORVA_DEFINE_KEYWORD_PARSER(name, ...) \
  std::optional<PropertyValue> name(std::string_view value) { return parse_keyword_of(value, name##_keywords); }
MORVA_KEYWORD_ROWS(MORVA_DEFINE_KEYWORD_PARSER)
#undef MORVA_DEFINE_KEYWORD_PARSER

std::span<const KeywordRow> keyword_rows() {
#define MORVA_KEYWORD_ROW_ENTRY(name, ...) KeywordRow{&name, name##_keywords},
  // Static storage keeps the returned span valid after the call.
  static constexpr KeywordRow kRows[] = {MORVA_KEYWORD_ROWS(MORVA_KEYWORD_ROW_ENTRY)};
#undef MORVA_KEYWORD_ROW_ENTRY
  return kRows;
}

std::optional<PropertyValue> parse_align_self(std::string_view value) {
  // "auto" is taken first because the align-items row lacks it and would refuse it.
  if (trim_white_space(value) == "auto") return PropertyValue{PropertyValue::Auto{}};
  return parse_align_items(value);
}

std::optional<PropertyValue> parse_grid_auto_track(std::string_view value) {
  const std::string_view trimmed = trim_white_space(value);
  if (trimmed == "auto") return PropertyValue{PropertyValue::Auto{}};
  return keyword_value(trimmed);
}

std::optional<PropertyValue> parse_free_text(std::string_view value) {
  const std::string_view trimmed = trim_white_space(value);
  if (trimmed.empty()) return std::nullopt;
  return keyword_value(trimmed);
}

std::optional<PropertyValue> parse_touch_action(std::string_view value) {
  const std::string_view trimmed = trim_white_space(value);
  // These three stand alone: "auto pan-x" falls through to the word loop, which refuses it at
  // "auto".
  if (trimmed == "auto" || trimmed == "none" || trimmed == "manipulation") return keyword_value(trimmed);
  // The pan and zoom words may come in any order and repeat; the value is rebuilt in one fixed order.
  static constexpr std::array<std::string_view, 3> kWords = {"pan-x", "pan-y", "pinch-zoom"};
  std::array<bool, 3> present{};
  bool any = false;
  WhiteSpaceWords words(trimmed);
  while (const auto word = words.next()) {
    std::size_t k = 0;
    while (k < kWords.size() && kWords[k] != *word) ++k;
    if (k == kWords.size()) return std::nullopt;
    present[k] = true;
    any = true;
  }
  // A blank value has no words and ends here.
  if (!any) return std::nullopt;
  std::string rebuilt;
  // Walking the fixed list rather than the input drops repeats: "pan-y pan-x pan-y" sets the first
  // two flags and gives "pan-x pan-y".
  for (std::size_t k = 0; k < kWords.size(); ++k) {
    if (!present[k]) continue;
    if (!rebuilt.empty()) rebuilt.push_back(' ');
    rebuilt.append(kWords[k]);
  }
  return keyword_value(rebuilt);
}

std::optional<PropertyValue> parse_container_name(std::string_view value) {
  const std::string_view trimmed = trim_white_space(value);
  if (trimmed.empty() || trimmed.find('/') != std::string_view::npos) return std::nullopt;
  // The ends are already trimmed, so this finds white space between words, as in "a b".
  for (std::size_t i = 0; i < trimmed.size(); ++i) {
    if (white_space_length_at(trimmed, i) != 0) return std::nullopt;
  }
  return keyword_value(trimmed);
}

std::optional<PropertyValue> parse_clip_path(std::string_view value) {
  const std::string_view trimmed = trim_white_space(value);
  if (trimmed == "none") return keyword_value(trimmed);
  if (trimmed.size() < 7 || !trimmed.starts_with("inset(") || !trimmed.ends_with(')')) return std::nullopt;
  // Drops the 6 characters of "inset(" and the closing parenthesis: "inset(1px 2px)" has 14
  // characters and leaves the 7 of "1px 2px".
  std::string_view sides = trimmed.substr(6, trimmed.size() - 7);
  // The corner radii after " round " are kept in the text but not checked here.
  if (const std::size_t round = sides.find(" round "); round != std::string_view::npos) sides = sides.substr(0, round);
  if (!parse_four_sides(trim_white_space(sides))) return std::nullopt;
  return keyword_value(trimmed);
}

}  // namespace morva::web
