/*
 * Walks JSON text with one cursor, `pos_`, and turns it into strings, numbers, booleans or whole
 * Json values, or passes over it without building anything. Callers look ahead with peek, enter a
 * container with open, then loop on next_element, or on next_key followed by colon, until it gives
 * false, which also closes the container. The methods share two more pieces of state:
 * `allowance_`, the nesting still permitted, and the position of the first failure, which located
 * turns into a line and column.
 */
#include "morva-base/json/text_reader.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <utility>

#include <nlohmann/json.hpp>

#include "morva-base/text.h"
#include "morva-base/utf8.h"

namespace morva::base::json {

std::string TextReadError::display() const {
  return message + " at line " + std::to_string(line) + " column " + std::to_string(column);
}

// Integers above 2^53 may be rounded here, since a double cannot hold each of them exactly.
double TextNumber::as_double() const {
  switch (kind) {
    case Kind::Unsigned: return static_cast<double>(u);
    case Kind::Signed: return static_cast<double>(i);
    case Kind::Float: return f;
  }
  return f;
}

std::string TextNumber::found() const {
  switch (kind) {
    case Kind::Unsigned: return "integer `" + std::to_string(u) + "`";
    case Kind::Signed: return "integer `" + std::to_string(i) + "`";
    case Kind::Float: return "floating point `" + format_float(f) + "`";
  }
  return {};
}

namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// Moves `pos_` past white space but does not consume the character it returns, so a position taken
// right after a call is the start of the next token. The end of the text gives '\0'.
char TextReader::peek() {
  while (pos_ < text_.size() && is_space(text_[pos_])) ++pos_;
  return pos_ < text_.size() ? text_[pos_] : '\0';
}

Error TextReader::fail_here(Error error) { return fail_at(pos_, std::move(error)); }

// Only the first call records a position; later ones pass their error through and leave it alone.
// An outer reader can therefore wrap or re-place an inner failure without losing the exact spot
// where reading stopped.
Error TextReader::fail_at(std::size_t at, Error error) {
  if (!error_set_) {
    error_set_ = true;
    error_pos_ = at;
  }
  return error;
}

Error TextReader::grammar(std::string_view message) { return fail_here(Error(std::string(message))); }

Result<void> TextReader::open(char bracket) {
  if (peek() != bracket) return std::unexpected(grammar("expected value"));
  // Checked before the decrement, so `allowance_` never drops below 1 here. Starting from 3, two
  // nested brackets open (3 to 2 to 1) and a third is refused, with the failure placed at that
  // bracket.
  if (allowance_ <= 1) return std::unexpected(grammar("recursion limit exceeded"));
  --allowance_;
  ++pos_;
  return {};
}

// Steps to the next item of an open container: false means the closing bracket was consumed and
// its nesting level given back, true means the cursor is before an item. `first` must be true just
// for the first call, because it is what lets an item come without a comma before it.
Result<bool> TextReader::next_item(char close, bool first, std::string_view eof, std::string_view expected) {
  char c = peek();
  if (c == close) {
    ++pos_;
    ++allowance_;
    return false;
  }
  if (!first) {
    if (c == ',') {
      ++pos_;
      c = peek();
      // After a comma the closing bracket is no longer an end: `[1,]` fails here, at the `]`.
      if (c == close) return std::unexpected(grammar("trailing comma"));
    } else if (c == '\0') {
      return std::unexpected(grammar(eof));
    } else {
      return std::unexpected(grammar(expected));
    }
  }
  return true;
}

Result<bool> TextReader::next_key(bool first, std::string& key) {
  MORVA_TRY_ASSIGN(const bool more, next_item('}', first, "EOF while parsing an object", "expected `,` or `}`"));
  if (!more) return false;
  const char c = peek();
  // next_item gives true for a first item without looking for the end of the text, so `{` with
  // nothing after it is caught here.
  if (c == '\0') return std::unexpected(grammar("EOF while parsing an object"));
  if (c != '"') return std::unexpected(grammar("key must be a string"));
  MORVA_TRY(read_string(key));
  return true;
}

Result<void> TextReader::colon() {
  const char c = peek();
  if (c == ':') {
    ++pos_;
    return {};
  }
  if (c == '\0') return std::unexpected(grammar("EOF while parsing an object"));
  return std::unexpected(grammar("expected `:`"));
}

Result<bool> TextReader::next_element(bool first) {
  MORVA_TRY_ASSIGN(const bool more, next_item(']', first, "EOF while parsing a list", "expected `,` or `]`"));
  if (more && peek() == '\0') return std::unexpected(grammar("EOF while parsing a value"));
  return more;
}

// Ends an array whose elements were counted by the caller rather than looped over until
// next_element gave false. Reading two elements of `[1,2,3]` leaves the comma next; it is stepped
// over and "trailing characters" is placed at the 3, while `[1,2,]` gives "trailing comma".
Result<void> TextReader::close_array() {
  const char c = peek();
  if (c == ']') {
    ++pos_;
    ++allowance_;
    return {};
  }
  if (c == '\0') return std::unexpected(grammar("EOF while parsing a list"));
  if (c == ',') {
    ++pos_;
    if (peek() == ']') return std::unexpected(grammar("trailing comma"));
  }
  return std::unexpected(grammar("trailing characters"));
}

// A comma counts as a failure here too, since the object may hold one member and no more.
Result<void> TextReader::close_single_member() {
  const char c = peek();
  if (c == '}') {
    ++pos_;
    ++allowance_;
    return {};
  }
  if (c == '\0') return std::unexpected(grammar("EOF while parsing an object"));
  return std::unexpected(grammar("expected value"));
}

// Builds the value one digit at a time, so `00e9` goes 0, 0, 14, 233. The cursor moves with each
// digit, which places a failure at the first character that is not hexadecimal.
Result<void> TextReader::read_hex4(std::uint32_t& out) {
  out = 0;
  for (int k = 0; k < 4; ++k) {
    if (pos_ >= text_.size()) return std::unexpected(grammar("EOF while parsing a string"));
    const int v = hex_value(text_[pos_]);
    if (v < 0) return std::unexpected(grammar("invalid escape"));
    out = out * 16 + static_cast<std::uint32_t>(v);
    ++pos_;
  }
  return {};
}

// `out` is cleared first, so callers can reuse one buffer for many keys. On failure it may hold
// the part decoded so far.
Result<void> TextReader::read_string(std::string& out) {
  if (peek() != '"') return std::unexpected(invalid_type("a string"));
  ++pos_;
  out.clear();
  while (true) {
    // Copy the plain run up to the next quote, escape or control character in one piece.
    std::size_t run = pos_;
    while (run < text_.size()) {
      const auto b = static_cast<unsigned char>(text_[run]);
      if (b == '"' || b == '\\' || b < 0x20) break;
      ++run;
    }
    // Bytes from 0x80 up belong to the plain run and are copied as they stand.
    out.append(text_.substr(pos_, run - pos_));
    pos_ = run;
    if (pos_ >= text_.size()) return std::unexpected(grammar("EOF while parsing a string"));
    const char c = text_[pos_];
    if (c == '"') {
      ++pos_;
      return {};
    }
    if (c != '\\') return std::unexpected(grammar("control character (\\u0000-\\u001F) found while parsing a string"));
    ++pos_;
    if (pos_ >= text_.size()) return std::unexpected(grammar("EOF while parsing a string"));
    const char e = text_[pos_++];
    switch (e) {
      case '"': out.push_back('"'); break;
      case '\\': out.push_back('\\'); break;
      case '/': out.push_back('/'); break;
      case 'b': out.push_back('\b'); break;
      case 'f': out.push_back('\f'); break;
      case 'n': out.push_back('\n'); break;
      case 'r': out.push_back('\r'); break;
      case 't': out.push_back('\t'); break;
      case 'u': {
        std::uint32_t unit = 0;
        MORVA_TRY(read_hex4(unit));
        if (unit >= 0xDC00 && unit <= 0xDFFF) return std::unexpected(grammar("lone leading surrogate in hex escape"));
        if (unit >= 0xD800 && unit <= 0xDBFF) {
          if (pos_ >= text_.size()) return std::unexpected(grammar("EOF while parsing a string"));
          if (text_[pos_] != '\\') return std::unexpected(grammar("lone leading surrogate in hex escape"));
          ++pos_;
          if (pos_ >= text_.size()) return std::unexpected(grammar("EOF while parsing a string"));
          if (text_[pos_] != 'u') return std::unexpected(grammar("unexpected end of hex escape"));
          ++pos_;
          std::uint32_t trail = 0;
          MORVA_TRY(read_hex4(trail));
          if (trail < 0xDC00 || trail > 0xDFFF) return std::unexpected(grammar("lone leading surrogate in hex escape"));
          unit = 0x10000 + ((unit - 0xD800) << 10) + (trail - 0xDC00);
        }
        if (unit > 0x10FFFF) return std::unexpected(grammar("invalid unicode code point"));
        append_utf8(out, static_cast<char32_t>(unit));
        break;
      }
      // The escape letter was already consumed, so the cursor steps back to place the failure on
      // it.
      default: --pos_; return std::unexpected(grammar("invalid escape"));
    }
  }
}

// Scans the literal by JSON's grammar with a local cursor `p` and converts it afterwards, because
// the conversion functions accept other forms than JSON does. `pos_` moves past the number only on
// success; a malformed one leaves it at the offending character.
Result<TextNumber> TextReader::read_number() {
  const std::size_t start = value_start();
  std::size_t p = pos_;
  const bool negative = p < text_.size() && text_[p] == '-';
  if (negative) ++p;
  const auto invalid = [&] {
    pos_ = p;
    return std::unexpected(grammar("invalid number"));
  };
  if (p >= text_.size() || !is_digit(text_[p])) return invalid();
  if (text_[p] == '0') {
    ++p;
    // A leading zero must stand alone: `012` fails at the 1, while `0`, `0.5` and `0e1` go on.
    if (p < text_.size() && is_digit(text_[p])) return invalid();
  } else {
    while (p < text_.size() && is_digit(text_[p])) ++p;
  }
  bool integral = true;
  if (p < text_.size() && text_[p] == '.') {
    integral = false;
    ++p;
    if (p >= text_.size() || !is_digit(text_[p])) return invalid();
    while (p < text_.size() && is_digit(text_[p])) ++p;
  }
  if (p < text_.size() && (text_[p] == 'e' || text_[p] == 'E')) {
    integral = false;
    ++p;
    if (p < text_.size() && (text_[p] == '+' || text_[p] == '-')) ++p;
    if (p >= text_.size() || !is_digit(text_[p])) return invalid();
    while (p < text_.size() && is_digit(text_[p])) ++p;
  }
  const std::string_view literal = text_.substr(start, p - start);
  TextNumber number;
  if (integral) {
    if (!negative) {
      std::uint64_t u = 0;
      const auto r = std::from_chars(literal.data(), literal.data() + literal.size(), u);
      // A value that does not fit sets `ec` and falls through to the double below:
      // 18446744073709551615 stays an integer, and one more becomes a Float.
      if (r.ec == std::errc{} && r.ptr == literal.data() + literal.size()) {
        pos_ = p;
        number.kind = TextNumber::Kind::Unsigned;
        number.u = u;
        return number;
      }
    } else {
      std::int64_t i = 0;
      const auto r = std::from_chars(literal.data(), literal.data() + literal.size(), i);
      if (r.ec == std::errc{} && r.ptr == literal.data() + literal.size()) {
        pos_ = p;
        number.kind = TextNumber::Kind::Signed;
        number.i = i;
        return number;
      }
    }
  }
  // A fraction, an exponent or an integer beyond 64 bits: the nearest double.
  const std::string copy(literal);
  // strtod needs a terminating null, which a view into the middle of the text lacks, hence the
  // copy. Overflow such as `1e400` comes back infinite and is rejected; a number too small for a
  // double is not an error.
  const double value = std::strtod(copy.c_str(), nullptr);
  if (std::isinf(value)) return std::unexpected(fail_at(start, Error("number out of range")));
  pos_ = p;
  number.kind = TextNumber::Kind::Float;
  number.f = value;
  return number;
}

// Skips no white space, so callers peek first. It does not look beyond the word: in `nullx` the x
// is left for whatever reads next.
Result<void> TextReader::expect_literal(std::string_view word) {
  for (char expected : word) {
    if (pos_ >= text_.size()) return std::unexpected(grammar("EOF while parsing a value"));
    if (text_[pos_] != expected) return std::unexpected(grammar("expected ident"));
    ++pos_;
  }
  return {};
}

Result<bool> TextReader::read_bool() {
  const char c = peek();
  if (c == 't') {
    MORVA_TRY(expect_literal("true"));
    return true;
  }
  if (c == 'f') {
    MORVA_TRY(expect_literal("false"));
    return false;
  }
  return std::unexpected(invalid_type("a boolean"));
}

Result<void> TextReader::read_null() {
  if (peek() != 'n') return std::unexpected(invalid_type("unit"));
  return expect_literal("null");
}

// Reads any value recursively, with open limiting the depth. A null `out` builds nothing but still
// runs the same checks, so a bad escape or an out-of-range number fails in a skipped value as
// well.
Result<void> TextReader::skip_or_read(Json* out, RepeatedKeys repeated) {
  const char c = peek();
  switch (c) {
    case 'n':
      MORVA_TRY(expect_literal("null"));
      if (out != nullptr) *out = Json(nullptr);
      return {};
    case 't':
    case 'f': {
      MORVA_TRY_ASSIGN(const bool value, read_bool());
      if (out != nullptr) *out = Json(value);
      return {};
    }
    case '"': {
      std::string text;
      MORVA_TRY(read_string(text));
      if (out != nullptr) *out = Json(std::move(text));
      return {};
    }
    case '[': {
      MORVA_TRY(open('['));
      if (out != nullptr) *out = Json::array();
      for (bool first = true;; first = false) {
        MORVA_TRY_ASSIGN(const bool more, next_element(first));
        if (!more) return {};
        if (out == nullptr) {
          MORVA_TRY(skip_or_read(nullptr, repeated));
        } else {
          Json element;
          MORVA_TRY(skip_or_read(&element, repeated));
          out->push_back(std::move(element));
        }
      }
    }
    case '{': {
      MORVA_TRY(open('{'));
      if (out != nullptr) *out = Json::object();
      // Keeping repeated keys moves from this string; that is fine because read_string clears it
      // before the next key is written.
      std::string key;
      for (bool first = true;; first = false) {
        MORVA_TRY_ASSIGN(const bool more, next_key(first, key));
        if (!more) return {};
        MORVA_TRY(colon());
        if (out == nullptr) {
          MORVA_TRY(skip_or_read(nullptr, repeated));
          continue;
        }
        Json member;
        MORVA_TRY(skip_or_read(&member, repeated));
        auto* members = out->get_ptr<Json::object_t*>();
        if (repeated == RepeatedKeys::Keep) {
          // ordered_map is a vector of pairs; appending to the vector itself keeps a repeated key.
          static_cast<Json::object_t::Container&>(*members).emplace_back(std::move(key), std::move(member));
        } else {
          (*members)[key] = std::move(member);
        }
      }
    }
    case '\0': return std::unexpected(grammar("EOF while parsing a value"));
    default:
      if (c == '-' || is_digit(c)) {
        MORVA_TRY_ASSIGN(const TextNumber number, read_number());
        if (out != nullptr) {
          switch (number.kind) {
            case TextNumber::Kind::Unsigned: *out = Json(number.u); break;
            case TextNumber::Kind::Signed: *out = Json(number.i); break;
            case TextNumber::Kind::Float: *out = Json(number.f); break;
          }
        }
        return {};
      }
      return std::unexpected(grammar("expected value"));
  }
}

Result<void> TextReader::skip_value() { return skip_or_read(nullptr, RepeatedKeys::Keep); }

Result<Json> TextReader::read_value(RepeatedKeys repeated) {
  Json out;
  MORVA_TRY(skip_or_read(&out, repeated));
  return out;
}

// Reads the offending scalar in order to quote it, so the cursor ends up after it and `start` must
// be saved first. If that scalar is itself malformed, its grammar error is returned instead: an
// unclosed string where an integer was expected reports the end of the text, not a wrong type.
Error TextReader::invalid_type(std::string_view expected) {
  const char c = peek();
  const std::size_t start = pos_;
  std::string found_text;
  if (c == '[') {
    found_text = "sequence";
  } else if (c == '{') {
    found_text = "map";
  } else if (c == '\0') {
    return grammar("EOF while parsing a value");
  } else if (c == '"') {
    std::string text;
    if (auto read = read_string(text); !read) return std::move(read.error());
    found_text = "string " + debug_quoted(text);
  } else if (c == 'n') {
    if (auto read = expect_literal("null"); !read) return std::move(read.error());
    found_text = "unit value";
  } else if (c == 't' || c == 'f') {
    auto read = read_bool();
    if (!read) return std::move(read.error());
    found_text = *read ? "boolean `true`" : "boolean `false`";
  } else if (c == '-' || is_digit(c)) {
    auto read = read_number();
    if (!read) return std::move(read.error());
    found_text = read->found();
  } else {
    return grammar("expected value");
  }
  return fail_at(start, invalid_type_found(found_text, expected));
}

Result<void> TextReader::finish() {
  // peek gives '\0' both at the end and for a real null byte in the text; comparing `pos_` with
  // the size tells them apart.
  if (peek() != '\0' || pos_ < text_.size()) return std::unexpected(grammar("trailing characters"));
  return {};
}

TextReadError TextReader::located(const Error& error) const {
  // Uses the recorded failure position, or the cursor when none was recorded, and limits it to the
  // text's length so the loop below stays in range.
  const std::size_t at = std::min(error_set_ ? error_pos_ : pos_, text_.size());
  TextReadError out;
  out.message = error.message();
  std::size_t line_start = 0;
  for (std::size_t k = 0; k < at; ++k) {
    if (text_[k] == '\n') {
      ++out.line;
      line_start = k + 1;
    }
  }
  // Columns count bytes from 1. In `[1,\n x]` a failure at the x has offset 5 and its line starts
  // at 4, giving column 2.
  out.column = at - line_start + 1;
  return out;
}

}  // namespace morva::base::json
