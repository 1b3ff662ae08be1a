/*
 * Cuts the text of a declaration block into pieces at its top-level semicolons, then turns the
 * pieces into name and value pairs one at a time. The caller splits the block once and keeps a
 * cursor, which each request for a declaration moves on. Pieces, names and values are views into
 * the block's text, so that text must outlive them.
 */
#include "morva-web/css/declarations.h"

#include "morva-css/syntax/token_stream.h"
#include "morva-css/syntax/tokenizer.h"
#include "morva-web/pipeline/support/text.h"

namespace morva::web {
namespace {

// The part must be a view into the text, since the result is the distance between their data
// pointers.
std::size_t offset_in(std::string_view text, std::string_view part) {
  return static_cast<std::size_t>(part.data() - text.data());
}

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
    const std::size_t start = offset_in(piece, token.source);
    const std::size_t end = start + token.source.size();
    // Later colons belong to the value: "--a: b:c" gives the name "--a" and the value "b:c".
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
  // An empty value still makes a declaration: "color:" gives "color" with an empty view.
  const std::string_view value =
      value_start == kNone ? std::string_view() : trim_white_space(piece.substr(value_start, value_end - value_start));
  return DeclarationPair{name, value};
}

}  // namespace

std::vector<std::string_view> parse_declaration_block(std::string_view block) {
  std::vector<std::string_view> pieces;
  // The stream passes over functions and blocks whole, so only semicolons at the top level come back.
  css::TokenStream stream(block);
  std::size_t start = 0;
  while (true) {
    const css::Token token = stream.next_including_whitespace();
    if (token.is(css::TokenKind::EndOfInput)) break;
    if (token.is(css::TokenKind::Semicolon)) {
      const std::size_t at = offset_in(block, token.source);
      pieces.push_back(block.substr(start, at - start));
      start = at + 1;
    }
  }
  // The rest after the last semicolon is a piece even when empty: "a: b;" gives "a: b" and "",
  // which next_declaration passes over.
  pieces.push_back(block.substr(start));
  return pieces;
}

std::optional<DeclarationPair> next_declaration(const std::vector<std::string_view>& pieces, std::size_t* cursor) {
  while (*cursor < pieces.size()) {
    // The cursor moves before the split, so a malformed piece is skipped once and not read again.
    if (auto declaration = split_declaration(pieces[(*cursor)++])) return declaration;
  }
  return std::nullopt;
}

}  // namespace morva::web
