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

}  // namespace

std::optional<LonghandValues> expand_font(std::string_view value) {
  const std::string_view trimmed = trim_white_space(value);
  if (trimmed.empty()) return std::nullopt;
  LonghandValues values;
  if (is_one_of(trimmed, kSystemFonts)) {
    values.insert("font-family", keyword_value(trimmed));
    return values;
  }
  WhiteSpaceWords words(trimmed);
  auto word = words.next();
  if (is_one_of(*word, kStyles)) {
    values.insert("font-style", keyword_value(*word));
    word = words.next();
  }
  // A weight candidate that the weight parser refuses ('2000') is read as the size instead.
  if (word && (is_one_of(*word, kWeightWords) || parse_f32(*word))) {
    if (auto weight = parse_font_weight(*word)) {
      values.insert("font-weight", std::move(*weight));
      word = words.next();
    }
  }
  if (!word) return std::nullopt;
  const std::size_t slash = word->find('/');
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
  if (family.empty()) return std::nullopt;
  values.insert("font-family", PropertyValue{PropertyValue::Keyword{std::move(family)}});
  return values;
}

}  // namespace morva::web
