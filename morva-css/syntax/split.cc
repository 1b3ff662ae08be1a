#include "morva-css/syntax/split.h"

#include "morva-css/syntax/token_stream.h"

namespace morva::css {

std::vector<std::string_view> split_at_top_level(std::string_view text, TokenKind separator) {
  std::vector<std::string_view> pieces;
  // The stream passes over functions and blocks whole, so only top-level separators come back.
  TokenStream stream(text);
  std::size_t start = 0;
  while (true) {
    const Token token = stream.next_including_whitespace();
    if (token.is(TokenKind::EndOfInput)) break;
    if (token.kind == separator) {
      const std::size_t at = source_offset(text, token);
      pieces.push_back(text.substr(start, at - start));
      start = at + token.source.size();
    }
  }
  pieces.push_back(text.substr(start));
  return pieces;
}

}  // namespace morva::css
