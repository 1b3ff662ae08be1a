/*
 * Cuts declaration text in two steps: parse_declaration_block yields the pieces between top-level
 * semicolons, and next_declaration walks them with a cursor the caller keeps, starting at 0. The
 * results are views into the caller's text, which must outlive them.
 */
#include "morva-web/util/declaration_split.h"

#include "morva-css/syntax/split.h"
#include "morva-css/syntax/tokenizer.h"
#include "morva-web/util/text.h"

namespace morva::web {
namespace {

// `piece` split at its first ":" token, or nothing when it has none or nothing stands before it.
std::optional<DeclarationPair> split_declaration(std::string_view piece) {
  constexpr std::size_t kNone = std::string_view::npos;
  css::Tokenizer tokenizer(piece);
  std::size_t name_start = kNone;
  std::size_t name_end = 0;
  bool colon = false;
  std::size_t value_start = kNone;
  std::size_t value_end = 0;
  while (true) {
    const css::Token token = tokenizer.next();
    if (token.is(css::TokenKind::EndOfInput)) break;
    if (token.is(css::TokenKind::Whitespace)) continue;
    const std::size_t start = css::source_offset(piece, token);
    const std::size_t end = start + token.source.size();
    // Tested before the colon case, so later colons belong to the value: "a:b:c" gives "a" and
    // "b:c". The start is set once and the end moves with each token, which keeps inner white
    // space and leaves out the outer.
    if (colon) {
      if (value_start == kNone) value_start = start;
      value_end = end;
    } else if (token.is(css::TokenKind::Colon)) {
      colon = true;
    } else {
      if (name_start == kNone) name_start = start;
      name_end = end;
    }
  }
  if (!colon || name_start == kNone) return std::nullopt;
  const std::string_view name = trim_white_space(piece.substr(name_start, name_end - name_start));
  if (name.empty()) return std::nullopt;
  const std::string_view value =
      value_start == kNone ? std::string_view() : trim_white_space(piece.substr(value_start, value_end - value_start));
  return DeclarationPair{name, value};
}

}  // namespace

std::vector<std::string_view> parse_declaration_block(std::string_view block) {
  return css::split_at_top_level(block, css::TokenKind::Semicolon);
}

std::optional<DeclarationPair> next_declaration(const std::vector<std::string_view>& pieces, std::size_t* cursor) {
  while (*cursor < pieces.size()) {
    // The cursor moves on before the piece is judged, so a rejected piece is not read again.
    if (auto declaration = split_declaration(pieces[(*cursor)++])) return declaration;
  }
  return std::nullopt;
}

}  // namespace morva::web
