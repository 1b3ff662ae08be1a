#include "morva-web/util/top_level_split.h"

#include <algorithm>
#include <utility>

#include "morva-css/syntax/split.h"
#include "morva-css/syntax/token_stream.h"
#include "morva-css/syntax/tokenizer.h"
#include "morva-web/util/text.h"

namespace morva::web {
namespace {

using css::Token;
using css::TokenKind;

std::string_view trim_start(std::string_view text) {
  const std::string_view trimmed = trim_white_space(text);
  return text.substr(static_cast<std::size_t>(trimmed.data() - text.data()));
}

// The rest of `prelude` after its first `skip` bytes, trimmed.
std::string rest_after(std::string_view prelude, std::size_t skip) {
  return std::string(trim_white_space(prelude.substr(skip)));
}

// The deepest nesting of (), [] and {} in the bytes of `text`, closers never going below zero.
std::size_t raw_bracket_depth(std::string_view text) {
  std::size_t depth = 0;
  std::size_t deepest = 0;
  for (const char c : text) {
    if (c == '{' || c == '(' || c == '[') {
      deepest = std::max(deepest, ++depth);
    } else if ((c == '}' || c == ')' || c == ']') && depth > 0) {
      --depth;
    }
  }
  return deepest;
}

// The item a block's prelude names, or nothing.
std::optional<TopLevelItem> block_item(std::string_view prelude, std::string block, std::string text) {
  using namespace top_level;  // NOLINT(google-build-using-namespace): the item types
  if (prelude.empty()) return std::nullopt;
  if (!prelude.starts_with('@')) return StyleRule{std::string(prelude), std::move(block)};
  if (prelude.starts_with("@media")) return Media{rest_after(prelude, 6), std::move(block)};
  if (prelude.starts_with("@layer")) {
    std::vector<std::string> names = parse_layer_names(prelude);
    std::optional<std::string> name;
    if (!names.empty()) name = std::move(names.front());
    return LayerBlock{std::move(name), std::string(prelude), std::move(block)};
  }
  if (prelude.starts_with("@container")) return Container{std::string(prelude), std::move(block)};
  if (prelude.starts_with("@supports")) return Supports{std::string(prelude), std::move(block)};
  if (prelude.starts_with("@theme")) return Theme{std::move(block)};
  if (prelude.starts_with("@property")) {
    std::string name = rest_after(prelude, 9);
    if (!name.empty()) return Property{std::move(name), std::move(block), std::move(text)};
  } else if (prelude.starts_with("@font-face")) {
    return FontFace{std::move(block), std::move(text)};
  } else if (prelude.starts_with("@keyframes") || prelude.starts_with("@-webkit-keyframes")) {
    std::string name = rest_after(prelude, prelude.starts_with("@keyframes") ? 10 : 18);
    if (!name.empty()) return Keyframes{std::move(name), std::move(block), std::move(text)};
  }
  return OtherAtRule{std::move(text)};
}

}  // namespace

std::string prepare_sheet_text(std::string_view text) {
  // Without a comment opener and with brackets never nested past the limit there is nothing to do. Counting
  // bytes ignores strings, which can only make that depth wrong for a text built to look shallow; such a
  // text is still parsed correctly, every level stopping at the limit, only more slowly.
  if (text.find("/*") == std::string_view::npos && raw_bracket_depth(text) <= css::kMaxNesting) {
    return std::string(text);
  }
  // The tokenizer gives no token for a comment and one for every other byte, white space included, so the
  // gaps between tokens are exactly the comments.
  css::Tokenizer tokenizer(text);
  std::string out;
  out.reserve(text.size());
  std::vector<TokenKind> closers;  // of the blocks open around the current token, innermost last
  std::size_t end_of_last = 0;
  for (Token token = tokenizer.next(); !token.is(TokenKind::EndOfInput); token = tokenizer.next()) {
    if (!closers.empty() && token.kind == closers.back()) closers.pop_back();
    const std::size_t start = css::source_offset(text, token);
    if (closers.size() <= css::kMaxNesting) {
      if (start > end_of_last) out.push_back(' ');
      out.append(token.source);
    }
    end_of_last = start + token.source.size();
    if (token.opens_block()) closers.push_back(css::closing_kind(token.kind));
  }
  if (end_of_last < text.size()) out.push_back(' ');
  return out;
}

std::vector<TopLevelItem> split_top_level_rules(std::string_view text, bool prepared) {
  std::string stripped;
  if (!prepared) {
    stripped = prepare_sheet_text(text);
    text = stripped;
  }
  std::vector<TopLevelItem> items;
  // Functions and (), [] and {} blocks come back as one token each, so only top-level ";" and "{" are seen.
  css::TokenStream stream(text);
  std::size_t statement_start = 0;
  for (Token token = stream.next_including_whitespace(); !token.is(TokenKind::EndOfInput);
       token = stream.next_including_whitespace()) {
    if (token.is(TokenKind::Semicolon)) {
      const std::size_t at = css::source_offset(text, token);
      const std::string_view statement = trim_start(text.substr(statement_start, at - statement_start));
      if (!statement.starts_with('@')) continue;  // stays in place, as part of the next prelude
      std::string statement_text(text.substr(statement.data() - text.data(), statement.size() + 1));
      if (statement.starts_with("@layer")) {
        items.emplace_back(top_level::LayerStatement{parse_layer_names(statement), std::move(statement_text)});
      } else {
        items.emplace_back(top_level::OtherAtRule{std::move(statement_text)});
      }
      statement_start = at + 1;
    } else if (token.is(TokenKind::OpenCurly)) {
      const std::size_t open = css::source_offset(text, token);
      // Read the block's own level to its end: nested blocks pass as one token each.
      if (!stream.enter_block()) break;  // never at the top level
      while (!stream.next_including_whitespace().is(TokenKind::EndOfInput)) {
      }
      const std::size_t close = stream.state().position;  // at the "}", or the end of an unclosed block
      stream.leave_block();
      const std::string_view raw_prelude = text.substr(statement_start, open - statement_start);
      const std::string_view item_start = trim_start(raw_prelude);
      std::string item_text(text.substr(item_start.data() - text.data(), close - (item_start.data() - text.data())));
      item_text.push_back('}');
      if (auto item = block_item(trim_white_space(raw_prelude), std::string(text.substr(open + 1, close - open - 1)),
                                 std::move(item_text))) {
        items.push_back(std::move(*item));
      }
      statement_start = close < text.size() ? close + 1 : text.size();
    }
  }
  return items;
}

std::vector<std::string> parse_layer_names(std::string_view text) {
  std::vector<std::string> names;
  text = trim_white_space(text);
  if (!text.starts_with("@layer")) return names;
  for (const std::string_view piece : css::split_at_top_level(text.substr(6), TokenKind::Comma)) {
    const std::string_view name = trim_white_space(piece);
    if (!name.empty()) names.emplace_back(name);
  }
  return names;
}

}  // namespace morva::web
