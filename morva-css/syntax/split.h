// Cutting text at the top-level tokens of one kind (the ";" of a declaration block, the "," of a selector
// list), reading through the tokenizer so that strings, comments, url() tokens, functions and blocks are
// opaque.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "morva-css/syntax/token.h"

namespace morva::css {

// Where a token read from `text` starts in it.
[[nodiscard]] inline std::size_t source_offset(std::string_view text, const Token& token) {
  return static_cast<std::size_t>(token.source.data() - text.data());
}

// `text` cut at every token of kind `separator` outside functions and blocks. The pieces are untrimmed
// slices of `text`; the piece after the last separator is always there, even when empty.
[[nodiscard]] std::vector<std::string_view> split_at_top_level(std::string_view text, TokenKind separator);

}  // namespace morva::css
