// Declaration blocks: the text of a style attribute, a rule's body or a script's style text cut into
// declarations, and each declaration into its property name and value. Both read through the CSS tokenizer,
// so strings, url() tokens, blocks and comments are opaque: a ";" or ":" inside them cuts nothing.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

namespace morva::web {

// The block cut at every ";" outside strings, url() tokens, functions and (), [] and {} blocks. The pieces
// are slices of `block`, untrimmed; the text after the last cut is always a piece, even when empty, so there
// is one piece more than there were cutting semicolons. An unclosed string or block runs to the end.
[[nodiscard]] std::vector<std::string_view> parse_declaration_block(std::string_view block);

// A property name and its value, both slices of one piece.
struct DeclarationPair {
  std::string_view name;   // as written, never empty
  std::string_view value;  // may be empty; "!important" stays in it
};

// Steps through declaration pieces: the next piece, from `*cursor` on, that holds a ":" (outside strings and
// comments) after a non-empty name, split at that first ":". Name and value are trimmed of white space and
// of comments at their ends. Pieces without one are skipped. Nothing when the pieces are used up.
[[nodiscard]] std::optional<DeclarationPair> next_declaration(const std::vector<std::string_view>& pieces,
                                                              std::size_t* cursor);

}  // namespace morva::web
