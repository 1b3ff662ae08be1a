// Reading JSON text in one forward pass, token by token, for the readers that fill records straight
// from text (morva-base/json/text_decoder.h). Unlike parse_json_text (text.h), nothing is built on the
// way: a reader asks for the next key, element, string or number, so a record can see a key given
// twice and refuse it before its value is read, and every failure names the line and column where
// reading stopped.
//
// Grammar: RFC 8259 JSON, UTF-8. A comma before a closing bracket is "trailing comma"; anything but
// white space after the document is "trailing characters". Each open array or object spends one
// unit of a nesting allowance of 128, so at most 127 can be open at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "morva-base/error.h"
#include "morva-base/json/json.h"
#include "morva-base/json/text.h"

namespace morva::base::json {

// A failure of a text read: the message and where reading stopped (line from 1, column in bytes
// from 1).
struct TextReadError {
  std::string message;
  std::size_t line = 1;
  std::size_t column = 1;

  // "{message} at line {line} column {column}".
  [[nodiscard]] std::string display() const;
  friend bool operator==(const TextReadError&, const TextReadError&) = default;
};

template <class T>
using TextResult = std::expected<T, TextReadError>;

// A JSON number as the text wrote it: an integer that fits 64 bits keeps its integer kind, any
// other number (a fraction, an exponent, an integer beyond 64 bits) is a double.
struct TextNumber {
  enum class Kind : std::uint8_t { Unsigned, Signed, Float };
  Kind kind = Kind::Unsigned;
  std::uint64_t u = 0;
  std::int64_t i = 0;
  double f = 0.0;

  [[nodiscard]] double as_double() const;
  // How messages name it: "integer `5`", "floating point `1.5`".
  [[nodiscard]] std::string found() const;
};

class TextReader {
 public:
  explicit TextReader(std::string_view text) : text_(text) {}

  // The next byte after white space, or '\0' at the end of the text.
  [[nodiscard]] char peek();
  [[nodiscard]] std::size_t position() const { return pos_; }
  // Skips white space and gives the position of the next token.
  std::size_t value_start() {
    (void)peek();
    return pos_;
  }

  // Fails at the current position (at `at`), keeping the first position recorded.
  [[nodiscard]] Error fail_here(Error error);
  [[nodiscard]] Error fail_at(std::size_t at, Error error);

  // Containers. `open` consumes the bracket the next token must be and spends one unit of the
  // allowance; the matching `next_key` / `next_element` that ends the container gives it back.
  [[nodiscard]] Result<void> open(char bracket);
  // The next member's key (escapes decoded) into `key`, or false at the closing brace. Leaves the
  // position before the colon.
  [[nodiscard]] Result<bool> next_key(bool first, std::string& key);
  [[nodiscard]] Result<void> colon();
  // Whether another element follows, or false at the closing bracket.
  [[nodiscard]] Result<bool> next_element(bool first);
  // Inside an array that must end now: "trailing characters" for another element.
  [[nodiscard]] Result<void> close_array();
  // Inside an object whose single member was read: anything but "}" is "expected value".
  [[nodiscard]] Result<void> close_single_member();

  // Scalars, each at the next token.
  [[nodiscard]] Result<void> read_string(std::string& out);
  [[nodiscard]] Result<TextNumber> read_number();
  [[nodiscard]] Result<bool> read_bool();
  [[nodiscard]] Result<void> read_null();

  // A whole value of any kind: skipped (still checked), or held as a JSON value.
  [[nodiscard]] Result<void> skip_value();
  [[nodiscard]] Result<Json> read_value(RepeatedKeys repeated = RepeatedKeys::Keep);

  // "invalid type: {what the next value is}, expected {expected}", at the value's start. Reads a
  // scalar to name it; a grammar failure met on the way is reported instead.
  [[nodiscard]] Error invalid_type(std::string_view expected);

  // After the document: only white space may follow.
  [[nodiscard]] Result<void> finish();

  // The failure with the line and column of its recorded position.
  [[nodiscard]] TextReadError located(const Error& error) const;

 private:
  [[nodiscard]] Error grammar(std::string_view message);
  // The separator or the closing bracket before the next item of an array or object.
  [[nodiscard]] Result<bool> next_item(char close, bool first, std::string_view eof, std::string_view expected);
  [[nodiscard]] Result<void> expect_literal(std::string_view word);
  [[nodiscard]] Result<void> read_hex4(std::uint32_t& out);
  [[nodiscard]] Result<void> skip_or_read(Json* out, RepeatedKeys repeated);

  std::string_view text_;
  std::size_t pos_ = 0;
  std::size_t allowance_ = kMaxJsonDepth;
  std::size_t error_pos_ = 0;
  bool error_set_ = false;
};

}  // namespace morva::base::json
