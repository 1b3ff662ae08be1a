/*
 * Turns the blocks of font-face, keyframes and property rules into records. Each reader splits its
 * block into declarations or nested rules, takes the names it knows and skips the rest. Nothing
 * here reports an error: an unreadable weight falls back to a default, an unreadable source or
 * keyframe selector is left out, and a keyframes rule with nothing usable comes back as nothing.
 */
#include "morva-web/style/sheet/at_rules.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <variant>

#include "morva-css/syntax/split.h"
#include "morva-web/style/values/value_parse.h"
#include "morva-web/util/numbers.h"
#include "morva-web/util/text.h"
#include "morva-web/util/top_level_split.h"

namespace morva::web {
namespace {

bool is_quote(char c) { return c == '"' || c == '\''; }

// `text` without the quote characters (double and single, any mix) at its ends.
std::string_view strip_quotes(std::string_view text) {
  while (!text.empty() && is_quote(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_quote(text.back())) text.remove_suffix(1);
  return text;
}

std::string_view strip_char(std::string_view text, char c) {
  while (!text.empty() && text.front() == c) text.remove_prefix(1);
  while (!text.empty() && text.back() == c) text.remove_suffix(1);
  return text;
}

std::vector<FontFaceSource> read_sources(std::string_view value) {
  std::vector<FontFaceSource> sources;
  for (const std::string_view piece : split_top_level_commas(value, CommaParts::Trimmed)) {
    if (piece.empty()) continue;
    if (const auto local = function_argument(piece, "local")) {
      sources.push_back({FontFaceSource::Kind::Local, std::string(strip_quotes(*local)), std::nullopt});
    } else if (const auto url = function_argument(piece, "url")) {
      std::optional<std::string> format;
      if (const auto written = function_argument(piece, "format")) format = std::string(strip_quotes(*written));
      sources.push_back({FontFaceSource::Kind::Url, std::string(strip_quotes(*url)), std::move(format)});
    }
  }
  return sources;
}

void read_font_weight(std::string_view value, FontFaceSpec& face) {
  // The tokens are views into `lower`, so it has to live as long as they do. Lower-casing also
  // matters because weight names are compared exactly.
  const std::string lower = ascii_lowercase(value);
  const std::vector<std::string_view> tokens = split_top_level_whitespace(lower);
  std::uint16_t min = 400;
  std::uint16_t max = 400;
  // One token sets both ends, so "bold" gives 700 to 700, while "100 900" gives a range. An
  // unreadable second token repeats the first: "300 x" gives 300 to 300. Any other token count
  // leaves 400 to 400.
  if (tokens.size() == 1) {
    min = max = parse_font_weight_token(tokens[0]).value_or(400);
  } else if (tokens.size() == 2) {
    min = parse_font_weight_token(tokens[0]).value_or(400);
    max = parse_font_weight_token(tokens[1]).value_or(min);
  }
  face.weight_min = min;
  face.weight_max = max;
}

// The offset a keyframe selector names, or nothing.
std::optional<float> keyframe_offset(std::string_view selector) {
  if (selector == "from") return 0.0f;
  if (selector == "to") return 1.0f;
  if (!selector.ends_with('%')) return std::nullopt;
  // "37.5%" is read as 37.5 and returned as 0.375.
  const auto percent = parse_f32(trim_white_space(selector.substr(0, selector.size() - 1)));
  // A NaN offset would break the ordering that the sort in read_keyframes relies on.
  if (!percent || !std::isfinite(*percent)) return std::nullopt;
  return *percent / 100.0f;
}

}  // namespace

FontFaceSpec read_font_face(std::string_view block) {
  FontFaceSpec face;
  // Declarations are applied in the order they come, so a later src replaces the whole earlier
  // list rather than adding to it.
  for (Declaration& declaration : split_important(block)) {
    const std::string_view name = declaration.name;
    if (name == "src") {
      face.sources = read_sources(declaration.value);
    } else if (name == "font-family") {
      face.family = std::string(strip_quotes(declaration.value));
    } else if (name == "font-style") {
      face.style = std::move(declaration.value);
    } else if (name == "font-weight") {
      read_font_weight(declaration.value, face);
    } else if (name == "font-display") {
      face.display = std::move(declaration.value);
    } else if (name == "unicode-range") {
      face.unicode_range = std::move(declaration.value);
    }
  }
  return face;
}

std::optional<KeyframesRule> read_keyframes(std::string_view name, std::string_view block) {
  KeyframesRule rule;
  rule.name = std::string(name);
  for (TopLevelItem& item : split_top_level_rules(block, true)) {
    auto* style = std::get_if<top_level::StyleRule>(&item);
    if (style == nullptr) continue;
    std::vector<float> offsets;
    for (const std::string_view selector : css::split_at_top_level(style->prelude, css::TokenKind::Comma)) {
      if (const auto offset = keyframe_offset(trim_white_space(selector))) offsets.push_back(*offset);
    }
    // Selectors fail one by one: "from, x" still yields a keyframe at 0, and the block is dropped
    // only when none of its selectors can be read.
    if (offsets.empty()) continue;
    const std::vector<Declaration> declarations = split_important(style->block);
    // Each offset gets its own copy of the declarations, so "0%, 50%" makes two keyframes, at 0
    // and 0.5.
    for (const float offset : offsets) rule.keyframes.push_back({offset, declarations});
  }
  if (rule.keyframes.empty()) return std::nullopt;
  // Stable, so that keyframes with equal offsets stay in source order.
  std::stable_sort(rule.keyframes.begin(), rule.keyframes.end(),
                   [](const Keyframe& a, const Keyframe& b) { return a.offset < b.offset; });
  return rule;
}

PropertyRule read_property_rule(std::string_view name, std::string_view block) {
  PropertyRule rule;
  rule.name = std::string(name);
  for (const Declaration& declaration : split_important(block)) {
    const std::string_view value = trim_white_space(declaration.value);
    if (declaration.name == "syntax") {
      rule.syntax = std::string(strip_char(strip_char(value, '"'), '\''));
    } else if (declaration.name == "inherits") {
      // Only the exact word "true" turns inheritance on; any other value turns it off.
      rule.inherits = value == "true";
    } else if (declaration.name == "initial-value") {
      rule.initial_value = std::string(value);
    }
  }
  return rule;
}

// Finds the first `function_name` directly followed by '(' and returns a trimmed view into `text`,
// which must outlive it. Empty parentheses give an empty view, not nothing. The name must not be
// empty, since the search moves on by its length.
std::optional<std::string_view> function_argument(std::string_view text, std::string_view function_name) {
  std::size_t at = 0;
  while ((at = text.find(function_name, at)) != std::string_view::npos) {
    const std::size_t open = at + function_name.size();
    if (open < text.size() && text[open] == '(') {
      const std::size_t close = text.find(')', open + 1);
      if (close == std::string_view::npos) return std::nullopt;
      return trim_white_space(text.substr(open + 1, close - open - 1));
    }
    // The name stood without a parenthesis, so the search goes on behind it: for "local", `local-a
    // local(B)` passes the first match and gives B.
    at = open;
  }
  return std::nullopt;
}

std::optional<std::uint16_t> parse_font_weight_token(std::string_view token) {
  struct Named {
    std::string_view name;
    std::uint16_t weight;
  };
  static constexpr Named kNamed[] = {
      {"thin", 100},       {"hairline", 100},   {"ultralight", 200}, {"extra-light", 200}, {"light", 300},
      {"normal", 400},     {"regular", 400},    {"medium", 500},     {"semibold", 600},    {"semi-bold", 600},
      {"demi-bold", 600},  {"bold", 700},       {"extrabold", 800},  {"extra-bold", 800},  {"ultra-bold", 800},
      {"black", 900},      {"heavy", 900},
  };
  for (const Named& named : kNamed) {
    if (token == named.name) return named.weight;
  }
  // Names were tried before this, so a sign is accepted only before digits: "+700" gives 700,
  // while "+" alone gives nothing.
  if (token.starts_with('+')) token.remove_prefix(1);
  if (token.empty()) return std::nullopt;
  std::uint32_t value = 0;
  for (const char c : token) {
    if (!is_ascii_digit(c)) return std::nullopt;
    value = value * 10 + static_cast<std::uint32_t>(c - '0');
    // Checked after every digit, so the value stays small enough that the next multiplication
    // cannot overflow 32 bits, and the final cast loses nothing: 65535 passes, 65536 does not.
    if (value > 65'535) return std::nullopt;
  }
  return static_cast<std::uint16_t>(value);
}

}  // namespace morva::web
