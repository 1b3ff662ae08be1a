/*
 * Cuts a value text at white space outside parentheses and reads the pieces as box sides. The side
 * reader depends on the splitter for its count, then gives each piece a token stream of its own,
 * so one side cannot run into the next.
 */
#include "morva-web/style/values/value_parse.h"

#include "morva-base/utf8.h"
#include "morva-css/syntax/token_stream.h"

namespace morva::web {

namespace {

// Parenthesis depth of the splitters: ")" never takes it below 0, so stray closers change nothing.
void track_depth(char c, std::size_t& depth) {
  if (c == '(') {
    ++depth;
  } else if (c == ')' && depth > 0) {
    --depth;
  }
}

}  // namespace

std::vector<std::string_view> split_top_level_whitespace(std::string_view text) {
  std::vector<std::string_view> parts;
  std::size_t depth = 0;
  std::size_t start = 0;
  std::size_t i = 0;
  auto cut = [&](std::size_t end) {
    if (end > start) parts.push_back(text.substr(start, end - start));
  };
  while (i < text.size()) {
    if (depth == 0) {
      const base::Utf8Char c = base::decode_utf8_at(text, i);
      // A byte that does not decode stays in the current part. For '1px  2px' the first space cuts
      // '1px' and the second cuts an empty range, which is dropped.
      if (c.valid && base::is_unicode_white_space(c.code_point)) {
        cut(i);
        i += c.length;
        start = i;
        continue;
      }
    }
    // Inside parentheses no byte is tested for white space, so an unclosed '(' makes the rest of
    // the text one part.
    track_depth(text[i], depth);
    ++i;
  }
  cut(text.size());
  return parts;
}

std::optional<FourSides> parse_four_sides(std::string_view text) {
  const std::vector<std::string_view> parts = split_top_level_whitespace(text);
  if (parts.empty() || parts.size() > 4) return std::nullopt;
  LengthToken sides[4];
  for (std::size_t i = 0; i < parts.size(); ++i) {
    css::TokenStream stream(parts[i]);
    const auto token = parse_length_or_percentage_token(stream);
    if (!token) return std::nullopt;
    sides[i] = *token;
  }
  switch (parts.size()) {
    case 1: return FourSides{sides[0], sides[0], sides[0], sides[0]};
    case 2: return FourSides{sides[0], sides[1], sides[0], sides[1]};
    case 3: return FourSides{sides[0], sides[1], sides[2], sides[1]};
    // Only four parts reach this case, as the count was checked above.
    default: return FourSides{sides[0], sides[1], sides[2], sides[3]};
  }
}

}  // namespace morva::web
