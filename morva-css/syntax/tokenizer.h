// The CSS tokenizer of CSS Syntax Level 3. It reads the input bytes in place: the preprocessing of the
// standard (CR, CRLF and FF read as LF; NUL, surrogates and invalid UTF-8 read as U+FFFD) happens as it
// goes, and a token's text is decoded into storage of the tokenizer only when escapes or such bytes make it
// differ from the input. Comments produce no token. Reading one token costs one token's worth of work.
#pragma once

#include <cstddef>
#include <forward_list>
#include <string>
#include <string_view>

#include "morva-css/syntax/token.h"

namespace morva::css {

class Tokenizer {
 public:
  // The input must outlive the tokenizer and every token it returns.
  explicit Tokenizer(std::string_view input) : input_(input) {}
  explicit Tokenizer(const char* input) : input_(input) {}
  Tokenizer(std::string&&) = delete;  // the tokens would point into a string about to go away
  Tokenizer(const Tokenizer&) = delete;
  Tokenizer& operator=(const Tokenizer&) = delete;

  // The next token; an EndOfInput token, again and again, once the input is used up.
  [[nodiscard]] Token next();

  // The byte offset of the next token's start (comments before it not yet skipped).
  [[nodiscard]] std::size_t position() const { return pos_; }
  // Moves to a byte offset that an earlier position() returned. Reading a token again costs one token; the
  // last token whose text had to be decoded is kept, so stepping back over it does not decode it twice.
  void reset(std::size_t position) { pos_ = position; }

  [[nodiscard]] std::string_view input() const { return input_; }

 private:
  // Each consume step fills in the token it is handed, a fresh one, in place.
  void consume_token(Token& token);
  void consume_comments();
  void consume_numeric(std::size_t start, Token& token);
  void consume_ident_like(Token& token);
  void consume_string(std::size_t start, char quote, Token& token);
  // After "url(": an unquoted URL, or a bad URL.
  void consume_url(Token& token);
  void bad_url(Token& token);
  // Reads a name (escapes allowed) from pos_ and returns its decoded text.
  std::string_view consume_name();
  // Reads one escape after its backslash and appends the code point to `out` as UTF-8.
  void consume_escape(std::string& out);

  [[nodiscard]] bool valid_escape_at(std::size_t at) const;
  [[nodiscard]] bool starts_ident_at(std::size_t at) const;
  [[nodiscard]] bool starts_number_at(std::size_t at) const;
  [[nodiscard]] int peek(std::size_t ahead = 0) const {
    return pos_ + ahead < input_.size() ? static_cast<unsigned char>(input_[pos_ + ahead]) : -1;
  }
  // The text of a string or URL token being read: a view of the input until an escape or a NUL makes it
  // differ, then a decoded copy.
  struct ValueText {
    std::size_t start = 0;
    std::string decoded;
    bool decoding = false;
    bool high = false;  // a byte beyond ASCII was seen, so the UTF-8 must be checked
  };
  // Switches `value` to its decoded copy, holding the input read so far.
  void start_decoding(ValueText& value) const;
  // Takes the byte `c` at pos_ as itself (NUL as U+FFFD) into `value`.
  void take_plain_byte(ValueText& value, int c);
  // The finished text of a value that ends at byte `end` of the input (when not decoded).
  std::string_view finish_value(ValueText& value, std::size_t end);
  // Keeps decoded text alive for as long as the tokenizer (list elements never move).
  std::string_view keep(std::string&& text);
  // `raw` as it reads after preprocessing: itself when it holds nothing to replace, else a kept copy.
  std::string_view clean(std::string_view raw);

  std::string_view input_;
  std::size_t pos_ = 0;
  // Empty until some text needs decoding, so plain input costs no allocation at all.
  std::forward_list<std::string> decoded_;
  std::size_t decoded_count_ = 0;
  // The last token read whose text was decoded, so that reading it again adds nothing to decoded_.
  std::size_t cached_start_ = static_cast<std::size_t>(-1);
  std::size_t cached_end_ = 0;
  Token cached_;
};

}  // namespace morva::css
