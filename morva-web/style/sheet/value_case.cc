#include "morva-web/style/sheet/value_case.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <span>

#include "morva-base/text.h"
#include "morva-web/style/sheet/declaration.h"

namespace morva::web {

namespace {

// How much of a property's value may be lowered.
enum class CaseRule {
  Keep,       // author-chosen names throughout: nothing is lowered
  Whole,      // every letter outside strings, url() and "--" names
  Selective,  // numbers with units, function names and the listed keywords only
  Font,       // the words up to and including the size (and line height); the families keep their case
};

// Besides the style properties, the descriptors of @font-face (src names local fonts) and @property (an
// initial value is custom property text) come through the same declaration reader.
constexpr std::array<std::string_view, 17> kKeptProperties{
    "font-family",       "content",     "quotes",         "counter-reset",        "counter-increment",
    "counter-set",       "container-name", "anchor-name", "view-transition-name", "position-anchor",
    "-webkit-locale",    "string-set",  "page",           "src",                  "initial-value",
    "syntax",            "unicode-range"};

constexpr std::array<std::string_view, 21> kAnimationKeywords{
    "none",      "ease",     "ease-in",   "ease-out",          "ease-in-out", "linear",   "step-start",
    "step-end",  "infinite", "normal",    "reverse",           "alternate",   "alternate-reverse",
    "forwards",  "backwards", "both",     "running",           "paused",      "jump-start", "jump-end",
    "jump-none"};

constexpr std::array<std::string_view, 12> kGridKeywords{
    "auto",  "span", "none",   "min-content", "max-content", "auto-fill",
    "auto-fit", "dense", "row", "column",     "subgrid",     "masonry"};

constexpr std::array<std::string_view, 4> kContainerKeywords{"none", "normal", "size", "inline-size"};

constexpr std::array<std::string_view, 11> kFontSizeKeywords{
    "xx-small", "x-small", "small", "medium", "large", "x-large", "xx-large", "xxx-large", "larger", "smaller",
    "math"};


[[nodiscard]] constexpr bool is_upper(char c) { return c >= 'A' && c <= 'Z'; }
[[nodiscard]] constexpr char lower(char c) { return is_upper(c) ? static_cast<char>(c + ('a' - 'A')) : c; }
[[nodiscard]] constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }
[[nodiscard]] constexpr bool is_name_byte(char c) {
  return (c >= 'a' && c <= 'z') || is_upper(c) || is_digit(c) || c == '-' || c == '_' ||
         static_cast<unsigned char>(c) >= 0x80 || c == '\\';
}

[[nodiscard]] bool equals_lowered(std::string_view text, std::string_view keyword) {
  return text.size() == keyword.size() &&
         std::equal(text.begin(), text.end(), keyword.begin(), [](char a, char b) { return lower(a) == b; });
}

[[nodiscard]] bool listed(std::string_view word, std::span<const std::string_view> keywords) {
  return std::ranges::any_of(keywords, [&](std::string_view keyword) { return equals_lowered(word, keyword); });
}

[[nodiscard]] CaseRule rule_for(std::string_view name, std::span<const std::string_view>* keywords) {
  if (name.starts_with("--") || std::ranges::find(kKeptProperties, name) != kKeptProperties.end()) {
    return CaseRule::Keep;
  }
  if (name == "font") return CaseRule::Font;
  if (name.starts_with("animation")) {
    *keywords = kAnimationKeywords;
    // Only the name list is author-chosen; the other animation longhands are keywords and times throughout.
    return name == "animation" || name == "animation-name" ? CaseRule::Selective : CaseRule::Whole;
  }
  if (name.starts_with("grid")) {
    *keywords = kGridKeywords;
    return name == "grid-auto-flow" ? CaseRule::Whole : CaseRule::Selective;
  }
  if (name == "container") {
    *keywords = kContainerKeywords;
    return CaseRule::Selective;
  }
  return CaseRule::Whole;
}

// Where the string starting at the quote `at` ends (one past its closing quote, or the end of the value).
[[nodiscard]] std::size_t string_end(std::string_view value, std::size_t at) {
  const char quote = value[at];
  std::size_t i = at + 1;
  while (i < value.size() && value[i] != quote) i += value[i] == '\\' ? 2 : 1;
  return std::min(i + 1, value.size());
}

// Where the contents of an unquoted url( ... ) starting at `at` end (at its ")", or the end of the value).
[[nodiscard]] std::size_t url_end(std::string_view value, std::size_t at) {
  std::size_t i = at;
  while (i < value.size() && value[i] != ')') {
    if (value[i] == '"' || value[i] == '\'') {
      i = string_end(value, i);
    } else {
      i += value[i] == '\\' ? 2 : 1;
    }
  }
  return std::min(i, value.size());
}

void lower_range(std::string& value, std::size_t begin, std::size_t end) {
  for (std::size_t i = begin; i < end; ++i) value[i] = lower(value[i]);
}

// Whether the word starts a number: a digit, or a sign or point followed by one.
[[nodiscard]] bool is_number_word(std::string_view word) {
  if (word.empty()) return false;
  if (is_digit(word[0])) return true;
  std::size_t digit = word[0] == '+' || word[0] == '-' ? 1 : 0;
  if (digit < word.size() && word[digit] == '.') ++digit;
  return digit > 0 && digit < word.size() && is_digit(word[digit]);
}

// Whether the number word ending at `end` is a font size: a length or a percentage (or one with a line height
// after it). A bare number before the size is a weight.
[[nodiscard]] bool is_font_size(std::string_view word, std::string_view value, std::size_t end) {
  if (!is_number_word(word)) return false;
  const bool unit = std::ranges::any_of(word.substr(1), [](char c) { return lower(c) >= 'a' && lower(c) <= 'z'; });
  return unit || (end < value.size() && (value[end] == '%' || value[end] == '/'));
}

}  // namespace

void lower_keyword_case(std::string_view name, std::string& value) {
  if (std::ranges::none_of(value, is_upper)) return;
  // A style attribute may write the name in any case too.
  const std::string lowered_name =
      name.starts_with("--") || std::ranges::none_of(name, is_upper) ? std::string() : base::ascii_lowercase(name);
  std::span<const std::string_view> keywords;
  const CaseRule rule = rule_for(lowered_name.empty() ? name : lowered_name, &keywords);
  if (rule == CaseRule::Keep) return;
  // The font shorthand's families begin after its size (a number, or a size keyword); a value without one
  // is a system font or a CSS-wide keyword and is lowered whole.
  bool font_families = false;
  std::size_t i = 0;
  while (i < value.size()) {
    const char c = value[i];
    if (c == '"' || c == '\'') {
      i = string_end(value, i);
      continue;
    }
    if (!is_name_byte(c) && c != '.' && c != '+') {
      ++i;
      continue;
    }
    std::size_t end = i + 1;
    while (end < value.size() && (is_name_byte(value[end]) || value[end] == '.')) ++end;
    const std::string_view word = std::string_view(value).substr(i, end - i);
    const bool function = end < value.size() && value[end] == '(';
    if (word.starts_with("--")) {
      i = end;
      continue;
    }
    if (function && equals_lowered(word, "url")) {
      lower_range(value, i, end);
      i = url_end(value, end + 1);
      continue;
    }
    bool lowered = false;
    switch (rule) {
      case CaseRule::Keep: break;
      case CaseRule::Whole: lowered = true; break;
      case CaseRule::Selective:
        lowered = function || is_number_word(word) || listed(word, keywords) || is_css_wide_keyword(word);
        break;
      case CaseRule::Font:
        lowered = !font_families;
        if (!font_families && (is_font_size(word, value, end) || listed(word, kFontSizeKeywords))) {
          // The size, and a line height written straight after it, are the last lowered words.
          std::size_t after = end;
          if (after < value.size() && value[after] == '/') {
            after = after + 1;
            while (after < value.size() && value[after] == ' ') ++after;
            while (after < value.size() && (is_name_byte(value[after]) || value[after] == '.')) ++after;
          }
          lower_range(value, i, after);
          font_families = true;
          i = after;
          continue;
        }
        break;
    }
    if (lowered) lower_range(value, i, end);
    i = end;
  }
}

}  // namespace morva::web
