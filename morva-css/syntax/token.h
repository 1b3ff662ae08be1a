// One token of CSS Syntax Level 3. Tokens borrow their text: from the input when it needs no decoding,
// otherwise from the tokenizer that made them, so a token must not outlive its tokenizer.
#pragma once

#include <cstdint>
#include <string_view>

#include "morva-base/text.h"

namespace morva::css {

enum class TokenKind : std::uint8_t {
  Ident,       // value: the name
  Function,    // value: the name, without the "("
  AtKeyword,   // value: the name, without the "@"
  Hash,        // value: the name, without the "#"; hash_type tells id from unrestricted
  String,      // value: the text between the quotes, escapes decoded
  BadString,   // a string cut off by a newline
  Url,         // value: the URL text of an unquoted url( ... )
  BadUrl,      // a url( ... ) that breaks the unquoted-URL rules
  Delim,       // delim: the one ASCII character
  Number,      // number, number_type, representation
  Percentage,  // number (50 for "50%"), number_type, representation
  Dimension,   // number, number_type, representation; value: the unit as written (escapes decoded)
  Whitespace,  // a run of white space
  Cdo,         // "<!--"
  Cdc,         // "-->"
  Colon,
  Semicolon,
  Comma,
  OpenSquare,
  CloseSquare,
  OpenParen,
  CloseParen,
  OpenCurly,
  CloseCurly,
  // The attribute-selector matchers of the 2013 draft of CSS Syntax, kept because selectors read them.
  IncludeMatch,    // "~="
  DashMatch,       // "|="
  PrefixMatch,     // "^="
  SuffixMatch,     // "$="
  SubstringMatch,  // "*="
  EndOfInput,  // the end of the input, or of the block or function being read
};

// A numeric token's type flag: Integer when written without a decimal point or exponent.
enum class NumberType : std::uint8_t { Integer, Number };

// A hash token's type flag: Id when the name would be a valid identifier.
enum class HashType : std::uint8_t { Id, Unrestricted };

struct Token {
  TokenKind kind = TokenKind::EndOfInput;
  NumberType number_type = NumberType::Integer;
  HashType hash_type = HashType::Unrestricted;
  char delim = 0;                 // Delim
  double number = 0.0;            // Number, Percentage, Dimension: the exact value of the written number
  std::string_view value;         // see TokenKind; decoded text, valid UTF-8
  std::string_view representation;  // Number, Percentage, Dimension: the number as written ("+.5", "1e1")
  std::string_view source;        // the token's bytes in the input, exactly as written

  [[nodiscard]] constexpr bool is(TokenKind k) const { return kind == k; }
  [[nodiscard]] constexpr bool is_delim(char c) const { return kind == TokenKind::Delim && delim == c; }
  [[nodiscard]] constexpr bool is_numeric() const {
    return kind == TokenKind::Number || kind == TokenKind::Percentage || kind == TokenKind::Dimension;
  }
  // Ident whose name equals `name` ignoring ASCII case (CSS keywords are ASCII case-insensitive).
  [[nodiscard]] constexpr bool is_ident(std::string_view name) const {
    return kind == TokenKind::Ident && base::equals_ignoring_ascii_case(value, name);
  }
  // Function whose name equals `name` ignoring ASCII case.
  [[nodiscard]] constexpr bool is_function(std::string_view name) const {
    return kind == TokenKind::Function && base::equals_ignoring_ascii_case(value, name);
  }
  // Function, "(", "[" or "{": a token whose contents form a nested block.
  [[nodiscard]] constexpr bool opens_block() const {
    return kind == TokenKind::Function || kind == TokenKind::OpenParen || kind == TokenKind::OpenSquare ||
           kind == TokenKind::OpenCurly;
  }
};

}  // namespace morva::css
