/*
 * Reads the font shorthand in a single forward pass over its white-space words. Optional leading
 * words come first, then one size word that may carry a line height, and what is left becomes the
 * family. The word iterator is shared by all three stages, so each stage starts where the one
 * before it stopped.
 */
#include "morva-web/style/values/font.h"

#include <string>

#include "morva-web/style/values/keywords.h"
#include "morva-web/style/values/numeric_longhands.h"
#include "morva-web/style/values/words.h"
#include "morva-web/util/numbers.h"
#include "morva-web/util/text.h"

namespace morva::web {
namespace {

constexpr std::string_view kSystemFonts[] = {"icon", "menu", "caption", "status-bar", "message-box", "small-caption"};
constexpr std::string_view kStyles[] = {"italic", "oblique"};
constexpr std::string_view kWeightWords[] = {"bold", "bolder", "lighter"};
constexpr std::string_view kStretchWords[] = {"ultra-condensed", "extra-condensed", "condensed", "semi-condensed",
                                              "semi-expanded",   "expanded",        "extra-expanded", "ultra-expanded"};

}  // namespace

std::optional<LonghandValues> expand_font(std::string_view value) {
  const std::string_view trimmed = trim_white_space(value);
  if (trimmed.empty()) return std::nullopt;
  LonghandValues values;
  // Compared with the whole value, because a system font stands alone: 'menu' has no size and
  // would be refused by the steps below.
  if (is_one_of(trimmed, kSystemFonts)) {
    values.insert("font-family", keyword_value(trimmed));
    return values;
  }
  WhiteSpaceWords words(trimmed);
  auto word = words.next();
  // Style, variant, weight and stretch come in any order before the size, each at most once; "normal" stands
  // for any of them. The variant and stretch words are read and set nothing.
  bool style = false;
  bool weight = false;
  bool variant = false;
  bool stretch = false;
  // The limit of four matches the four optional properties, and "normal" uses up a turn as well.
  // On leaving the loop, `word` is the first word not consumed, which must be the size; it is
  // empty if the text ran out.
  for (int part = 0; word && part < 4; ++part, word = words.next()) {
    if (*word == "normal") continue;
    if (!style && is_one_of(*word, kStyles)) {
      values.insert("font-style", keyword_value(*word));
      style = true;
      continue;
    }
    if (!variant && *word == "small-caps") {
      variant = true;
      continue;
    }
    if (!stretch && is_one_of(*word, kStretchWords)) {
      stretch = true;
      continue;
    }
    // A weight candidate that the weight parser refuses ('2000') is read as the size instead.
    if (!weight && (is_one_of(*word, kWeightWords) || parse_f32(*word))) {
      if (auto parsed = parse_font_weight(*word)) {
        values.insert("font-weight", std::move(*parsed));
        weight = true;
        continue;
      }
    }
    break;
  }
  if (!word) return std::nullopt;
  const std::size_t slash = word->find('/');
  // Without a slash, substr(0, npos) takes the whole word. For '12px/1.5' the slash is at 4,
  // giving size '12px' and line height '1.5'.
  auto size = parse_font_size(word->substr(0, slash));
  if (!size) return std::nullopt;
  values.insert("font-size", std::move(*size));
  if (slash != std::string_view::npos) {
    if (auto line_height = parse_line_height(word->substr(slash + 1))) {
      values.insert("line-height", std::move(*line_height));
    }
  }
  std::string family;
  while (const auto rest = words.next()) {
    if (!family.empty()) family.push_back(' ');
    family.append(*rest);
  }
  // A size with no family after it, such as 'bold 12px', makes the value invalid and drops what
  // was collected so far.
  if (family.empty()) return std::nullopt;
  values.insert("font-family", PropertyValue{PropertyValue::Keyword{std::move(family)}});
  return values;
}

}  // namespace morva::web
