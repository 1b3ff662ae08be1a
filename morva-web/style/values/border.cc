/*
 * Reads border values and spreads the border shorthands over the four sides or corners. `border`
 * and the single-side shorthands go through parse_border_parts, which sorts the parts into width,
 * style and colour in whatever order they come and supplies defaults, so they do not fail. The
 * width, style, colour and radius shorthands go through expand_four, where one unreadable value or
 * a wrong number of values refuses the whole declaration. Both ways end in a LonghandValues keyed
 * by the names in the tables at the top.
 */
#include "morva-web/style/values/border.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "morva-base/error.h"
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

// Ties the word for a side to its three longhands. expand_border walks all the rows;
// expand_border_side searches for one.
struct SideNames {
  std::string_view side;
  std::string_view width;
  std::string_view style;
  std::string_view color;
};
constexpr SideNames kSides[] = {
    {"top", "border-top-width", "border-top-style", "border-top-color"},
    {"right", "border-right-width", "border-right-style", "border-right-color"},
    {"bottom", "border-bottom-width", "border-bottom-style", "border-bottom-color"},
    {"left", "border-left-width", "border-left-style", "border-left-color"},
};

// The order top, right, bottom, left is a rule for this and the next two lists: expand_four pairs
// names with spread values by position, so a swapped entry would put a value on the wrong side.
constexpr std::array<std::string_view, 4> kWidths = {"border-top-width", "border-right-width", "border-bottom-width",
                                                     "border-left-width"};
constexpr std::array<std::string_view, 4> kStyles = {"border-top-style", "border-right-style", "border-bottom-style",
                                                     "border-left-style"};
constexpr std::array<std::string_view, 4> kColors = {"border-top-color", "border-right-color", "border-bottom-color",
                                                     "border-left-color"};
// Corners run clockwise from the top left, the same order as the columns of the table in
// corner_value.
constexpr std::array<std::string_view, 4> kRadii = {"border-top-left-radius", "border-top-right-radius",
                                                    "border-bottom-right-radius", "border-bottom-left-radius"};

constexpr std::string_view kCollapseKeywords[] = {"collapse", "separate"};

// A colour part: the colour when it reads as one, else the part's text.
PropertyValue color_or_text(std::string_view part) {
  // There is always a result, so a caller that offers a part here cannot go on to try another
  // reading of it.
  if (const auto color = parse_color(part)) return PropertyValue{*color};
  return keyword_value(part);
}

// One to four values read by `read`, spread over the sides and stored under `names`.
template <typename Parts, typename Read>
std::optional<LonghandValues> expand_four(const Parts& parts, std::size_t count, Read read,
                                          const std::array<std::string_view, 4>& names) {
  // Comes before any use of `parts`: `values` has four slots, and `count` is passed separately
  // because a fixed array of words does not tell how many of them are filled.
  if (count < 1 || count > 4) return std::nullopt;
  std::array<PropertyValue, 4> values;
  for (std::size_t i = 0; i < count; ++i) {
    auto value = read(parts[i]);
    if (!value) return std::nullopt;
    values[i] = std::move(*value);
  }
  // Dereferenced without a test because `count` is known to be 1 to 4 here. Two values "1px 2px"
  // spread to 1px for top and bottom and 2px for right and left.
  auto sides = expand_sides(std::span(values.data(), count));
  return side_values(std::move(*sides), names);
}

// The plain white-space split of `border-style`.
std::optional<LonghandValues> expand_four_words(std::string_view value, LonghandParser parse,
                                                const std::array<std::string_view, 4>& names) {
  std::array<std::string_view, 4> words;
  const std::size_t count = split_white_space_words(value, words);
  return expand_four(words, count, parse, names);
}

}  // namespace

BorderParts parse_border_parts(std::string_view value) {
  std::optional<PropertyValue> width;
  std::optional<PropertyValue> style;
  std::optional<PropertyValue> color;
  for (const std::string_view part : split_top_level_whitespace(value)) {
    // Once all three slots are filled, the remaining parts are not read.
    if (width && style && color) break;
    // The assignment inside the condition leaves `width` empty when the part is no width, so the
    // slot stays open for a later part. In "solid red 2px", "solid" fails here and becomes the
    // style, "red" becomes the colour, and "2px" then fills the width.
    if (!width && (width = parse_line_width(part))) continue;
    if (!style && (style = parse_border_style(part))) continue;
    // Colour comes after width and style because color_or_text takes any text: tried first, it
    // would swallow "solid".
    if (!color) {
      color = color_or_text(part);
    } else if (!width) {
      // No open slot takes it: it stands as the width text until a width is set.
      width = keyword_value(part);
    }
  }
  return BorderParts{width ? std::move(*width) : PropertyValue{css::Length::px(3)},
                     style ? std::move(*style) : keyword_value("none"),
                     color ? std::move(*color) : keyword_value("currentcolor")};
}

std::optional<PropertyValue> parse_border_radius(std::string_view value) {
  const std::string_view trimmed = trim_white_space(value);
  // Tested first, and without reading the arguments, because expand_border_radius builds such
  // texts for corners with two different radii and passes them back through here.
  if (trimmed.size() > 3 && trimmed.starts_with("min(") && trimmed.ends_with(')')) return keyword_value(trimmed);
  if (const auto percent = parse_percentage(trimmed)) return PropertyValue{PropertyValue::Percentage{*percent}};
  if (const auto length = parse_length(trimmed)) return PropertyValue{*length};
  return parse_length_percentage(trimmed);
}

std::optional<PropertyValue> parse_border_collapse(std::string_view value) {
  return parse_keyword_of(value, kCollapseKeywords);
}

std::optional<PropertyValue> parse_border_spacing(std::string_view value) {
  const std::string_view trimmed = trim_white_space(value);
  std::array<std::string_view, 2> words;
  const std::size_t count = split_white_space_words(trimmed, words);
  // Must precede the loop, since `words` has room for two.
  if (count < 1 || count > 2) return std::nullopt;
  for (std::size_t i = 0; i < count; ++i) {
    if (!parse_length(words[i])) return std::nullopt;
  }
  return keyword_value(trimmed);
}

std::optional<LonghandValues> expand_border(std::string_view value) {
  const BorderParts parts = parse_border_parts(value);
  LonghandValues values;
  // The value is parsed once and its parts are copied to each side, so they cannot be moved out as
  // expand_border_side does with its single side.
  for (const SideNames& side : kSides) {
    values.insert(side.width, parts.width);
    values.insert(side.style, parts.style);
    values.insert(side.color, parts.color);
  }
  return values;
}

std::optional<LonghandValues> expand_border_side(std::string_view value, std::string_view side) {
  for (const SideNames& names : kSides) {
    if (names.side != side) continue;
    BorderParts parts = parse_border_parts(value);
    LonghandValues values;
    values.insert(names.width, std::move(parts.width));
    values.insert(names.style, std::move(parts.style));
    values.insert(names.color, std::move(parts.color));
    return values;
  }
  // Reached when no row of kSides matched. The four functions below pass names that are in the
  // table.
  base::invariant_failed("expand_border_side: unknown side");
}

std::optional<LonghandValues> expand_border_top(std::string_view value) { return expand_border_side(value, "top"); }
std::optional<LonghandValues> expand_border_right(std::string_view value) {
  return expand_border_side(value, "right");
}
std::optional<LonghandValues> expand_border_bottom(std::string_view value) {
  return expand_border_side(value, "bottom");
}
std::optional<LonghandValues> expand_border_left(std::string_view value) { return expand_border_side(value, "left"); }

// Split outside parentheses, so that a width of calc(1px + 0.5em) stays one value.
std::optional<LonghandValues> expand_border_width(std::string_view value) {
  const auto parts = split_top_level_whitespace(value);
  // The count may be above four here; expand_four refuses it. With three widths "1px 2px 3px" the
  // left side takes the 2px of the right.
  return expand_four(parts, parts.size(), parse_line_width, kWidths);
}

std::optional<LonghandValues> expand_border_style(std::string_view value) {
  return expand_four_words(value, parse_border_style, kStyles);
}

std::optional<LonghandValues> expand_border_color(std::string_view value) {
  const auto parts = split_top_level_whitespace(value);
  // The lambda wraps the result in an optional because expand_four expects a reader that may fail.
  // This one does not, so the number of parts is the sole ground for refusal.
  return expand_four(parts, parts.size(), [](std::string_view part) { return std::optional(color_or_text(part)); },
                     kColors);
}

namespace {

// Where a "/" stands outside parentheses (a calc() may divide), or none.
std::optional<std::size_t> top_level_slash(std::string_view value) {
  int depth = 0;
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '(') ++depth;
    // A stray ")" does not take the depth below zero, which would hide a later "/" from the test
    // below.
    if (value[i] == ')' && depth > 0) --depth;
    // In "calc(10px / 2) / 5px" the slash at index 10 is at depth 1 and is skipped; the one at
    // index 15 is returned.
    if (value[i] == '/' && depth == 0) return i;
  }
  return std::nullopt;
}

// The value of corner `corner` (top left, top right, bottom right, bottom left) among one to four values, as the
// shorthand spreads them.
std::string_view corner_value(const std::vector<std::string_view>& parts, std::size_t corner) {
  // The row is the number of values less one, the column the corner. With three values the row is
  // {0, 1, 2, 1}, so the bottom left corner takes the second value. `parts` must hold one to four
  // values; an empty one would wrap the row index.
  static constexpr std::size_t kIndex[4][4] = {{0, 0, 0, 0}, {0, 1, 0, 1}, {0, 1, 2, 1}, {0, 1, 2, 3}};
  return parts[kIndex[parts.size() - 1][corner]];
}

}  // namespace

std::optional<LonghandValues> expand_border_radius(std::string_view value) {
  const std::optional<std::size_t> slash = top_level_slash(value);
  if (!slash) {
    const auto parts = split_top_level_whitespace(value);
    return expand_four(parts, parts.size(), parse_border_radius, kRadii);
  }
  // "H / V" gives each corner a horizontal and a vertical radius (CSS Backgrounds, "border-radius"). A corner here
  // has one radius: it takes the smaller, so that a corner with either radius zero stays square, as the standard
  // has it.
  const auto horizontal = split_top_level_whitespace(value.substr(0, *slash));
  const auto vertical = split_top_level_whitespace(value.substr(*slash + 1));
  // Guards corner_value, which indexes by size less one: "10px /" has an empty vertical list and
  // stops here.
  if (horizontal.empty() || horizontal.size() > 4 || vertical.empty() || vertical.size() > 4) return std::nullopt;
  std::array<std::string, 4> corners;
  for (std::size_t corner = 0; corner < corners.size(); ++corner) {
    const std::string_view h = corner_value(horizontal, corner);
    const std::string_view v = corner_value(vertical, corner);
    // Both radii are checked here because parse_border_radius accepts a "min(...)" text without
    // looking inside, so a bad radius would pass once it is wrapped.
    if (!parse_border_radius(h) || !parse_border_radius(v)) return std::nullopt;
    // The comparison is of text, not of computed size. "10px 20px / 5px 20px" gives "min(10px,
    // 5px)" for the top left and bottom right corners and plain "20px" for the other two.
    corners[corner] = h == v ? std::string(h) : "min(" + std::string(h) + ", " + std::string(v) + ")";
  }
  // There are four entries by now, one for each corner, so expand_four reads them and has nothing
  // left to spread.
  return expand_four(corners, corners.size(), [](const std::string& part) { return parse_border_radius(part); },
                     kRadii);
}

}  // namespace morva::web
