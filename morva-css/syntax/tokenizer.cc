#include "morva-css/syntax/tokenizer.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

#include "morva-base/utf8.h"
#include "morva-css/values/hex_digit.h"

namespace morva::css {

namespace {

constexpr char32_t kReplacement = base::kReplacementCharacter;

// Bytes are read as ints so that the end of the input (-1) compares unequal to every character.
constexpr bool is_newline(int c) { return c == '\n' || c == '\r' || c == '\f'; }
constexpr bool is_whitespace(int c) { return c == ' ' || c == '\t' || is_newline(c); }
constexpr bool is_digit(int c) { return c >= '0' && c <= '9'; }
constexpr bool is_hex(int c) { return c >= 0 && hex_digit_value(static_cast<char>(c)).has_value(); }
// Ident-start code points: letters, "_", and everything beyond ASCII. NUL reads as U+FFFD, so it counts
// too, as do the bytes of malformed UTF-8 (each sequence reads as U+FFFD).
constexpr bool is_ident_start(int c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c >= 0x80 || c == 0;
}
constexpr bool is_ident_char(int c) { return is_ident_start(c) || is_digit(c) || c == '-'; }
// The non-printable code points of CSS Syntax (NUL is U+FFFD by then, so it is not one).
constexpr bool is_non_printable(int c) {
  return (c >= 0x01 && c <= 0x08) || c == 0x0B || (c >= 0x0E && c <= 0x1F) || c == 0x7F;
}

// Malformed UTF-8 in decoded text reads as U+FFFD, one for each bad sequence.
void repair_utf8(std::string& text) {
  if (!base::is_valid_utf8(text)) text = base::utf8_with_replacement(text);
}

// The value of a number as written: digits with an optional point and exponent, no leading "+"
// (std::from_chars rounds exactly). Beyond the double range the value is an infinity, below it zero.
double number_value(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  double value = 0.0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  (void)end;
  if (error != std::errc::result_out_of_range) return value;
  // Out of range: decide overflow or underflow from the decimal exponent of the first significant digit.
  const bool negative = text.starts_with('-');
  long magnitude = 0;
  bool seen_point = false;
  bool significant = false;
  std::size_t i = negative ? 1 : 0;
  for (; i < text.size() && text[i] != 'e' && text[i] != 'E'; ++i) {
    if (text[i] == '.') {
      seen_point = true;
    } else if (text[i] != '0' || significant) {
      significant = true;
      if (!seen_point) ++magnitude;
    } else if (seen_point) {
      --magnitude;
    }
  }
  long exponent = 0;
  if (i < text.size()) {
    std::string_view digits = text.substr(i + 1);
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    const auto parsed = std::from_chars(digits.data(), digits.data() + digits.size(), exponent);
    if (parsed.ec == std::errc::result_out_of_range) {
      exponent = digits.starts_with('-') ? std::numeric_limits<long>::min() / 2 : std::numeric_limits<long>::max() / 2;
    }
  }
  // magnitude is bounded by the text's length while the exponent may be any long: compared this way, the sum of
  // the two is never formed and cannot overflow.
  if (exponent > -magnitude) {
    return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
  }
  return negative ? -0.0 : 0.0;
}

}  // namespace

Token Tokenizer::next() {
  // One named result on every path, so it is built in the caller's slot rather than copied there.
  Token token;
  if (pos_ == cached_start_) {
    pos_ = cached_end_;
    token = cached_;
    return token;
  }
  const std::size_t start = pos_;
  const std::size_t decoded_before = decoded_count_;
  consume_token(token);
  // Only tokens with decoded text are kept: reading them again would decode (and store) them again.
  // Any other token is cheaper to read again than to copy aside on every call.
  if (decoded_count_ != decoded_before) {
    cached_start_ = start;
    cached_end_ = pos_;
    cached_ = token;
  }
  return token;
}

std::string_view Tokenizer::keep(std::string&& text) {
  decoded_.push_front(std::move(text));
  ++decoded_count_;
  return decoded_.front();
}

std::string_view Tokenizer::clean(std::string_view raw) {
  for (const char c : raw) {
    if (static_cast<unsigned char>(c) >= 0x80 || c == 0) {
      if (base::is_valid_utf8(raw) && raw.find('\0') == std::string_view::npos) return raw;
      std::string text;
      text.reserve(raw.size() + 2);
      for (const char d : raw) {
        if (d == 0) {
          base::append_utf8(text, kReplacement);
        } else {
          text += d;
        }
      }
      repair_utf8(text);
      return keep(std::move(text));
    }
  }
  return raw;
}

void Tokenizer::consume_comments() {
  while (peek() == '/' && peek(1) == '*') {
    const std::size_t close = input_.find("*/", pos_ + 2);
    pos_ = close == std::string_view::npos ? input_.size() : close + 2;
  }
}

bool Tokenizer::valid_escape_at(std::size_t at) const {
  if (at >= input_.size() || input_[at] != '\\') return false;
  // A backslash at the very end is a valid escape (of U+FFFD).
  return at + 1 >= input_.size() || !is_newline(static_cast<unsigned char>(input_[at + 1]));
}

bool Tokenizer::starts_ident_at(std::size_t at) const {
  if (at >= input_.size()) return false;
  const int c = static_cast<unsigned char>(input_[at]);
  if (c == '-') {
    if (at + 1 >= input_.size()) return false;
    const int d = static_cast<unsigned char>(input_[at + 1]);
    return is_ident_start(d) || d == '-' || valid_escape_at(at + 1);
  }
  if (is_ident_start(c)) return true;
  return valid_escape_at(at);
}

bool Tokenizer::starts_number_at(std::size_t at) const {
  auto at_byte = [&](std::size_t i) { return i < input_.size() ? static_cast<unsigned char>(input_[i]) : -1; };
  int c = at_byte(at);
  if (c == '+' || c == '-') c = at_byte(++at);
  if (is_digit(c)) return true;
  return c == '.' && is_digit(at_byte(at + 1));
}

void Tokenizer::consume_escape(std::string& out) {
  // pos_ is just past the backslash.
  if (pos_ >= input_.size()) {
    base::append_utf8(out, kReplacement);
    return;
  }
  if (is_hex(peek())) {
    char32_t value = 0;
    for (int n = 0; n < 6 && is_hex(peek()); ++n) {
      value = value * 16 + *hex_digit_value(static_cast<char>(peek()));
      ++pos_;
    }
    if (peek() == '\r' && peek(1) == '\n') {
      pos_ += 2;
    } else if (is_whitespace(peek())) {
      ++pos_;
    }
    if (value == 0 || (value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF) value = kReplacement;
    base::append_utf8(out, value);
    return;
  }
  const int c = peek();
  ++pos_;
  if (c == 0) {
    base::append_utf8(out, kReplacement);
    return;
  }
  out += static_cast<char>(c);
  // The rest of a multi-byte character; a malformed one is repaired with the whole text.
  while (c >= 0xC0 && pos_ < input_.size() && (static_cast<unsigned char>(input_[pos_]) & 0xC0) == 0x80) {
    out += input_[pos_++];
  }
}

std::string_view Tokenizer::consume_name() {
  const std::size_t start = pos_;
  bool high = false;
  while (pos_ < input_.size()) {
    const int c = static_cast<unsigned char>(input_[pos_]);
    if (c == 0 || c == '\\') break;
    if (!is_ident_char(c)) return high ? clean(input_.substr(start, pos_ - start)) : input_.substr(start, pos_ - start);
    high |= c >= 0x80;
    ++pos_;
  }
  if (pos_ >= input_.size() || (input_[pos_] == '\\' && !valid_escape_at(pos_))) {
    return high ? clean(input_.substr(start, pos_ - start)) : input_.substr(start, pos_ - start);
  }
  // Escapes or NUL: decode into storage of our own.
  std::string text(input_.substr(start, pos_ - start));
  while (pos_ < input_.size()) {
    const int c = static_cast<unsigned char>(input_[pos_]);
    if (c == 0) {
      base::append_utf8(text, kReplacement);
      ++pos_;
    } else if (is_ident_char(c)) {
      text += static_cast<char>(c);
      ++pos_;
    } else if (valid_escape_at(pos_)) {
      ++pos_;
      consume_escape(text);
    } else {
      break;
    }
  }
  repair_utf8(text);
  return keep(std::move(text));
}

void Tokenizer::consume_numeric(std::size_t start, Token& token) {
  token.number_type = NumberType::Integer;
  pos_ = start;
  if (peek() == '+' || peek() == '-') ++pos_;
  while (is_digit(peek())) ++pos_;
  if (peek() == '.' && is_digit(peek(1))) {
    token.number_type = NumberType::Number;
    pos_ += 1;
    while (is_digit(peek())) ++pos_;
  }
  if (peek() == 'e' || peek() == 'E') {
    const int sign = peek(1);
    const std::size_t digits = (sign == '+' || sign == '-') ? 2 : 1;
    if (is_digit(peek(digits))) {
      token.number_type = NumberType::Number;
      pos_ += digits;
      while (is_digit(peek())) ++pos_;
    }
  }
  token.representation = input_.substr(start, pos_ - start);
  token.number = number_value(token.representation);
  if (starts_ident_at(pos_)) {
    token.kind = TokenKind::Dimension;
    token.value = consume_name();
  } else if (peek() == '%') {
    token.kind = TokenKind::Percentage;
    ++pos_;
  } else {
    token.kind = TokenKind::Number;
  }
}

void Tokenizer::consume_ident_like(Token& token) {
  token.value = consume_name();
  if (peek() != '(') {
    token.kind = TokenKind::Ident;
    return;
  }
  ++pos_;
  if (!base::equals_ignoring_ascii_case(token.value, "url")) {
    token.kind = TokenKind::Function;
    return;
  }
  // url( : a quoted argument makes it an ordinary function; one white space before the quote stays.
  while (is_whitespace(peek()) && is_whitespace(peek(1))) ++pos_;
  const int c = peek();
  const int d = peek(1);
  if (c == '"' || c == '\'' || (is_whitespace(c) && (d == '"' || d == '\''))) {
    token.kind = TokenKind::Function;
    return;
  }
  consume_url(token);
}

void Tokenizer::bad_url(Token& token) {
  // The remnants of a bad URL: everything up to and including the next ")" that is not escaped.
  while (pos_ < input_.size()) {
    if (input_[pos_] == ')') {
      ++pos_;
      break;
    }
    if (valid_escape_at(pos_)) {
      std::string ignored;
      ++pos_;
      consume_escape(ignored);
    } else {
      ++pos_;
    }
  }
  token.kind = TokenKind::BadUrl;
  token.value = {};
}

void Tokenizer::start_decoding(ValueText& value) const {
  if (value.decoding) return;
  value.decoding = true;
  value.decoded.assign(input_.substr(value.start, pos_ - value.start));
}

std::string_view Tokenizer::finish_value(ValueText& value, std::size_t end) {
  if (value.decoding) {
    repair_utf8(value.decoded);
    return keep(std::move(value.decoded));
  }
  const std::string_view raw = input_.substr(value.start, end - value.start);
  return value.high ? clean(raw) : raw;
}

void Tokenizer::take_plain_byte(ValueText& value, int c) {
  if (c == 0) {
    start_decoding(value);
    base::append_utf8(value.decoded, kReplacement);
  } else {
    value.high |= c >= 0x80;
    if (value.decoding) value.decoded += static_cast<char>(c);
  }
  ++pos_;
}

void Tokenizer::consume_url(Token& token) {
  token.kind = TokenKind::Url;
  while (is_whitespace(peek())) ++pos_;
  ValueText value{.start = pos_};
  auto finish = [&](std::size_t value_end) { token.value = finish_value(value, value_end); };
  while (true) {
    const int c = peek();
    if (c < 0) return finish(pos_);
    if (c == ')') {
      ++pos_;
      return finish(pos_ - 1);
    }
    if (is_whitespace(c)) {
      const std::size_t value_end = pos_;
      while (is_whitespace(peek())) ++pos_;
      if (peek() < 0) return finish(value_end);
      if (peek() == ')') {
        ++pos_;
        return finish(value_end);
      }
      return bad_url(token);
    }
    if (c == '"' || c == '\'' || c == '(' || is_non_printable(c)) {
      ++pos_;
      return bad_url(token);
    }
    if (c == '\\') {
      if (!valid_escape_at(pos_)) {
        ++pos_;
        return bad_url(token);
      }
      start_decoding(value);
      ++pos_;
      consume_escape(value.decoded);
      continue;
    }
    take_plain_byte(value, c);
  }
}

void Tokenizer::consume_string(std::size_t start, char quote, Token& token) {
  token.kind = TokenKind::String;
  pos_ = start + 1;
  ValueText value{.start = pos_};
  auto finish = [&](std::size_t value_end) { token.value = finish_value(value, value_end); };
  while (true) {
    const int c = peek();
    if (c < 0) return finish(pos_);
    if (c == quote) {
      ++pos_;
      return finish(pos_ - 1);
    }
    if (is_newline(c)) {
      // The newline is not consumed: it becomes the white space after the bad string.
      token.kind = TokenKind::BadString;
      return;
    }
    if (c == '\\') {
      start_decoding(value);
      ++pos_;
      if (pos_ >= input_.size()) continue;  // a backslash at the end adds nothing
      if (peek() == '\r' && peek(1) == '\n') {
        pos_ += 2;
      } else if (is_newline(peek())) {
        ++pos_;
      } else {
        consume_escape(value.decoded);
      }
      continue;
    }
    take_plain_byte(value, c);
  }
}

void Tokenizer::consume_token(Token& t) {
  consume_comments();
  const std::size_t start = pos_;
  [&] {
    if (pos_ >= input_.size()) return;  // EndOfInput
    const int c = static_cast<unsigned char>(input_[pos_]);
    auto single = [&](TokenKind kind) {
      ++pos_;
      t.kind = kind;
    };
    auto delim = [&] {
      ++pos_;
      t.kind = TokenKind::Delim;
      t.delim = static_cast<char>(c);
    };
    if (is_whitespace(c)) {
      while (is_whitespace(peek())) ++pos_;
      t.kind = TokenKind::Whitespace;
      return;
    }
    if (is_digit(c)) return consume_numeric(start, t);
    if (is_ident_start(c)) return consume_ident_like(t);
    switch (c) {
      case '"':
      case '\'': return consume_string(start, static_cast<char>(c), t);
      case '#':
        if (pos_ + 1 < input_.size() &&
            (is_ident_char(static_cast<unsigned char>(input_[pos_ + 1])) || valid_escape_at(pos_ + 1))) {
          t.kind = TokenKind::Hash;
          t.hash_type = starts_ident_at(pos_ + 1) ? HashType::Id : HashType::Unrestricted;
          ++pos_;
          t.value = consume_name();
          return;
        }
        return delim();
      case '(': return single(TokenKind::OpenParen);
      case ')': return single(TokenKind::CloseParen);
      case '[': return single(TokenKind::OpenSquare);
      case ']': return single(TokenKind::CloseSquare);
      case '{': return single(TokenKind::OpenCurly);
      case '}': return single(TokenKind::CloseCurly);
      case ',': return single(TokenKind::Comma);
      case ':': return single(TokenKind::Colon);
      case ';': return single(TokenKind::Semicolon);
      case '+':
      case '.':
        if (starts_number_at(pos_)) return consume_numeric(start, t);
        return delim();
      case '-':
        if (starts_number_at(pos_)) return consume_numeric(start, t);
        if (peek(1) == '-' && peek(2) == '>') {
          pos_ += 3;
          t.kind = TokenKind::Cdc;
          return;
        }
        if (starts_ident_at(pos_)) return consume_ident_like(t);
        return delim();
      case '<':
        if (input_.substr(pos_, 4) == "<!--") {
          pos_ += 4;
          t.kind = TokenKind::Cdo;
          return;
        }
        return delim();
      case '@':
        if (starts_ident_at(pos_ + 1)) {
          ++pos_;
          t.kind = TokenKind::AtKeyword;
          t.value = consume_name();
          return;
        }
        return delim();
      case '\\':
        if (valid_escape_at(pos_)) return consume_ident_like(t);
        return delim();
      case '~':
      case '|':
      case '^':
      case '$':
      case '*':
        if (peek(1) == '=') {
          pos_ += 2;
          t.kind = c == '~'   ? TokenKind::IncludeMatch
                   : c == '|' ? TokenKind::DashMatch
                   : c == '^' ? TokenKind::PrefixMatch
                   : c == '$' ? TokenKind::SuffixMatch
                              : TokenKind::SubstringMatch;
          return;
        }
        return delim();
      default: return delim();
    }
  }();
  t.source = input_.substr(start, pos_ - start);
}

}  // namespace morva::css
