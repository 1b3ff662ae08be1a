/*
 * Reads the text of a font shorthand from left to right and writes each part it recognises
 * straight into the style. The text is cut into tokens that keep quoted names whole, and one index
 * then moves over them: past an optional style word, an optional weight, the size with its line
 * height, and finally the families. Because parts are written as they are met, a text that breaks
 * off halfway still leaves its earlier parts applied. The size parser also serves the line height
 * and can be called by itself.
 */
#include "morva-web/style/apply/font_shorthand.h"

#include <array>
#include <string>
#include <vector>

#include "morva-web/util/numbers.h"
#include "morva-web/util/text.h"

namespace morva::web {
namespace {

// These names count only when they are the whole trimmed text, in exactly this lower-case
// spelling.
constexpr std::array<std::string_view, 6> kSystemFonts{"caption", "icon", "menu", "message-box", "small-caption",
                                                       "status-bar"};

// Tokens at white space; a token opening with a quote runs to the same quote (inclusive), or to the end.
std::vector<std::string_view> font_tokens(std::string_view text) {
  std::vector<std::string_view> tokens;
  std::size_t i = 0;
  while (i < text.size()) {
    if (const std::size_t space = white_space_length_at(text, i); space > 0) {
      i += space;
      continue;
    }
    const std::size_t start = i;
    // A quote matters only at the start of a token. The text 12px "Open Sans", serif gives four
    // tokens: 12px, the quoted name, a lone comma and serif.
    if (text[i] == '"' || text[i] == '\'') {
      const std::size_t close = text.find(text[i], i + 1);
      // An unclosed quote takes the rest of the text. Either way the index moves forward, so the
      // loop ends.
      i = close == std::string_view::npos ? text.size() : close + 1;
    } else {
      while (i < text.size() && white_space_length_at(text, i) == 0) ++i;
    }
    tokens.push_back(text.substr(start, i - start));
  }
  return tokens;
}

std::optional<float> font_weight_token(std::string_view token) {
  // The relative words lighter and bolder get fixed weights, 100 here and 700 below, since no
  // parent weight is available.
  if (token == "100" || token == "lighter") return 100.0f;
  if (token == "200" || token == "300" || token == "400" || token == "500" || token == "600") {
    return parse_f32(token).value_or(400.0f);
  }
  // The heavy weights all give bold.
  if (token == "700" || token == "800" || token == "900" || token == "bold" || token == "bolder") return 700.0f;
  // An empty result tells the caller that the token is no weight and should be read as the size.
  return std::nullopt;
}

}  // namespace

std::optional<float> font_size_token(std::string_view token, float viewport_width, float viewport_height) {
  token = trim_white_space(token);
  const auto number = [&](std::string_view suffix) { return parse_f32(token.substr(0, token.size() - suffix.size())); };
  if (token.ends_with("px")) return number("px");
  // Tested before em, because a token ending in rem also ends in em: 2rem would leave 2r there,
  // which is not a number.
  if (token.ends_with("rem")) {
    if (const auto n = number("rem")) return *n * 16.0f;
    return std::nullopt;
  }
  if (token.ends_with("em")) {
    if (const auto n = number("em")) return *n * 16.0f;
    return std::nullopt;
  }
  if (token.ends_with("pt")) {
    // A point is 4/3 px, so 12pt gives 16 px.
    if (const auto n = number("pt")) return *n * 4.0f / 3.0f;
    return std::nullopt;
  }
  if (token.ends_with("vw")) {
    if (const auto n = number("vw")) return *n * viewport_width / 100.0f;
    return std::nullopt;
  }
  if (token.ends_with("vh")) {
    if (const auto n = number("vh")) return *n * viewport_height / 100.0f;
    return std::nullopt;
  }
  if (token.ends_with('%')) {
    if (const auto n = number("%")) return *n / 100.0f * 16.0f;
    return std::nullopt;
  }
  return std::nullopt;
}

void apply_font_shorthand(css::ComputedStyle& style, std::string_view text, float viewport_width,
                          float viewport_height) {
  text = trim_white_space(text);
  if (text.empty()) return;
  for (const std::string_view system_font : kSystemFonts) {
    if (text == system_font) return;
  }
  const std::vector<std::string_view> tokens = font_tokens(text);
  // Index of the first unread token. A part moves it only when it was recognised, so a skipped
  // optional part leaves its token to the next step.
  std::size_t next = 0;

  // A style word needs another token after it; a lone italic is read as the size instead and
  // changes nothing.
  if (tokens.size() >= 2) {
    const std::string_view first = tokens[0];
    if (first == "italic" || first == "oblique" || first == "normal") {
      style.font.style = first == "italic"    ? css::FontStyle::Italic
                         : first == "oblique" ? css::FontStyle::Oblique
                                              : css::FontStyle::Normal;
      ++next;
    }
  }

  // The last token is never taken as a weight, which keeps one for the size.
  if (next + 1 < tokens.size()) {
    if (const auto weight = font_weight_token(tokens[next])) {
      style.font.weight.value = *weight;
      ++next;
    }
  }

  if (next >= tokens.size()) return;
  const std::string_view size_token = tokens[next++];
  const std::size_t slash = size_token.find('/');
  // Without a slash the count is npos and the whole token is the size. For 16px/1.5 the size is 16
  // px and the rest is 1.5.
  if (const auto size = font_size_token(size_token.substr(0, slash), viewport_width, viewport_height)) {
    style.font.size = *size;
  }
  if (slash != std::string_view::npos) {
    const std::string_view line = size_token.substr(slash + 1);
    // A bare number is a multiplier of the font size and is tried first, since font_size_token
    // gives nothing for it; 24px fails here and becomes a fixed length.
    if (const auto number = parse_f32(line)) {
      style.line_height = css::LineHeight::number(*number);
    } else if (const auto px = font_size_token(line, viewport_width, viewport_height)) {
      style.line_height = css::LineHeight::length(*px);
    }
  }

  if (next >= tokens.size()) return;
  // The remaining tokens are joined again with single spaces and without their quotes, so "Open
  // Sans", serif becomes Open Sans , serif.
  std::string family;
  for (std::size_t i = next; i < tokens.size(); ++i) {
    if (i > next) family.push_back(' ');
    for (const char c : tokens[i]) {
      if (c != '"' && c != '\'') family.push_back(c);
    }
  }
  // Only the name before the first comma is kept, and trimming removes the space the join put in
  // front of that comma. The view points into the local string, so the style receives a copy.
  const std::string_view first_family = trim_white_space(std::string_view(family).substr(0, family.find(',')));
  if (!first_family.empty()) style.font.family = std::string(first_family);
}

}  // namespace morva::web
