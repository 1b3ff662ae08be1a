// Component values over the tokenizer (CSS Syntax Level 3): a stream that returns a function or a block as
// its opening token and lets the reader either step into it as a nested stream or pass over it whole.
// Nothing here recurses on the input: passing over a block walks it with a stack of closing kinds, and a reader
// can step at most kMaxNesting blocks deep, so any nesting depth is safe.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "morva-css/syntax/token.h"
#include "morva-css/syntax/tokenizer.h"

namespace morva::css {

// Values nested deeper than this many functions and blocks are invalid.
inline constexpr std::size_t kMaxNesting = 128;

class TokenStream {
 public:
  // The input must outlive the stream and every token it returns.
  explicit TokenStream(std::string_view input) : tokenizer_(input) {}
  explicit TokenStream(const char* input) : tokenizer_(input) {}
  TokenStream(std::string&&) = delete;  // the tokens would point into a string about to go away
  TokenStream(const TokenStream&) = delete;
  TokenStream& operator=(const TokenStream&) = delete;

  // The next component value of the current level, white space skipped. A Function or an opening
  // bracket token stands for its whole block: enter_block() reads inside, the next next() passes over
  // it. At the end of the input, or at the closing token of the block being read, EndOfInput.
  [[nodiscard]] Token next();
  // As next(), white space included.
  [[nodiscard]] Token next_including_whitespace();
  // The token next() would return, without moving.
  [[nodiscard]] Token peek();
  // Steps back over the token the last next() returned, so the next call returns it again. After a block
  // is left, that is the block's opening token. One step only; state()/reset() go back further.
  void put_back();

  // True when only white space is left at the current level.
  [[nodiscard]] bool at_end();
  // Skips white space at the current level.
  void skip_whitespace();

  // Enters the function or block whose opening token next() just returned, so that next() reads its
  // contents and ends at its closing token. False, and nothing changes, when the last token opened no
  // block or when the block would lie deeper than kMaxNesting.
  [[nodiscard]] bool enter_block();
  // Leaves the innermost entered block: skips what is left of it, with its closing token.
  void leave_block();
  // How many blocks are entered.
  [[nodiscard]] std::size_t depth() const { return depth_; }

  // Reads the contents of the function or block whose opening token next() just returned with
  // `read(stream)`, then leaves it, whatever `read` consumed. `read` returns std::optional<T> or bool;
  // when the block cannot be entered the result is the empty optional or false without calling `read`.
  template <typename F>
  auto parse_nested_block(F&& read) -> std::invoke_result_t<F, TokenStream&> {
    using R = std::invoke_result_t<F, TokenStream&>;
    static_assert(std::is_same_v<R, bool> || std::is_default_constructible_v<R>,
                  "the reader returns bool or an optional");
    if (!enter_block()) return R{};
    R result = std::forward<F>(read)(*this);
    leave_block();
    return result;
  }

  // A place in the stream to come back to with reset(). Valid while the blocks open when it was taken
  // stay entered.
  struct State {
    std::size_t position = 0;
    std::uint32_t depth = 0;
    TokenKind pending = TokenKind::EndOfInput;
  };
  [[nodiscard]] State state() const {
    return State{tokenizer_.position(), static_cast<std::uint32_t>(depth_), pending_};
  }
  void reset(State state);

  // The input text from `from` (a state's position) to the current position, as written.
  [[nodiscard]] std::string_view slice_from(std::size_t from) const {
    return tokenizer_.input().substr(from, tokenizer_.position() - from);
  }
  [[nodiscard]] std::string_view input() const { return tokenizer_.input(); }

 private:
  // Passes over the rest of a block whose opening token was just read, closing token included.
  void skip_block(TokenKind closing);
  [[nodiscard]] Token raw_next();

  Tokenizer tokenizer_;
  // Closing token kind of each entered block, innermost last.
  std::array<TokenKind, kMaxNesting> closers_{};
  // For each entered block, the state before its opening token: where put_back() goes once it is left.
  std::array<State, kMaxNesting> opened_from_{};
  std::size_t depth_ = 0;
  // Closing token kind of the block the last returned token opened, when not entered; EndOfInput if none.
  TokenKind pending_ = TokenKind::EndOfInput;
  State before_last_{};
  // Closing kinds of the blocks being passed over: the first ones in place, deeper ones on the heap, so
  // that passing over ordinary values allocates nothing.
  std::array<TokenKind, 32> skip_near_{};
  std::vector<TokenKind> skip_far_;
};

// The closing token kind that ends the block an opening token starts (")" for a Function).
[[nodiscard]] constexpr TokenKind closing_kind(TokenKind opening) {
  switch (opening) {
    case TokenKind::Function:
    case TokenKind::OpenParen: return TokenKind::CloseParen;
    case TokenKind::OpenSquare: return TokenKind::CloseSquare;
    case TokenKind::OpenCurly: return TokenKind::CloseCurly;
    default: return TokenKind::EndOfInput;
  }
}

// A component value as a tree: a preserved token, or a function or block (`token` is its opening
// token) with its contents.
struct ComponentValue {
  Token token;
  std::vector<ComponentValue> children;
};

// "Parse a list of component values": the whole input as trees. Empty when the input nests deeper than
// kMaxNesting. The tokens borrow from `stream`, which must outlive the result.
[[nodiscard]] std::optional<std::vector<ComponentValue>> parse_component_value_list(TokenStream& stream);

// A unicode-range (<urange> of CSS Syntax Level 3, "U+0-7F", "u+4??") read from the stream's current
// level; the first and last code points, or nothing when the tokens there do not form one.
struct UnicodeRange {
  std::uint32_t first = 0;
  std::uint32_t last = 0;
  friend constexpr bool operator==(const UnicodeRange&, const UnicodeRange&) = default;
};
[[nodiscard]] std::optional<UnicodeRange> parse_urange(TokenStream& stream);

}  // namespace morva::css
