#include "morva-css/syntax/token_stream.h"

#include <string>

#include "morva-base/error.h"
#include "morva-css/values/hex_digit.h"

namespace morva::css {

Token TokenStream::raw_next() {
  if (pending_ != TokenKind::EndOfInput) {
    const TokenKind closing = pending_;
    pending_ = TokenKind::EndOfInput;
    skip_block(closing);
  }
  const std::size_t before = tokenizer_.position();
  Token token = tokenizer_.next();
  if (depth_ > 0 && token.kind == closers_[depth_ - 1]) {
    // The closing token of the block being read ends this level; leave_block() consumes it.
    tokenizer_.reset(before);
    return Token{};
  }
  if (token.opens_block()) pending_ = closing_kind(token.kind);
  return token;
}

Token TokenStream::next_including_whitespace() {
  before_last_ = state();
  return raw_next();
}

Token TokenStream::next() {
  before_last_ = state();
  Token token = raw_next();
  while (token.kind == TokenKind::Whitespace) token = raw_next();
  return token;
}

Token TokenStream::peek() {
  const State saved_before_last = before_last_;
  const State here = state();
  Token token = next();
  reset(here);
  before_last_ = saved_before_last;
  return token;
}

void TokenStream::put_back() { reset(before_last_); }

bool TokenStream::at_end() { return peek().kind == TokenKind::EndOfInput; }

void TokenStream::skip_whitespace() {
  while (true) {
    const State here = state();
    if (raw_next().kind != TokenKind::Whitespace) {
      reset(here);
      return;
    }
  }
}

void TokenStream::reset(State state) {
  if (state.depth > depth_) base::invariant_failed("TokenStream::reset: the state lies in a block already left");
  tokenizer_.reset(state.position);
  depth_ = state.depth;
  pending_ = state.pending;
}

bool TokenStream::enter_block() {
  if (pending_ == TokenKind::EndOfInput || depth_ >= kMaxNesting) return false;
  opened_from_[depth_] = before_last_;
  closers_[depth_++] = pending_;
  pending_ = TokenKind::EndOfInput;
  return true;
}

void TokenStream::leave_block() {
  if (depth_ == 0) base::invariant_failed("TokenStream::leave_block: no block is entered");
  if (pending_ != TokenKind::EndOfInput) {
    const TokenKind closing = pending_;
    pending_ = TokenKind::EndOfInput;
    skip_block(closing);
  }
  skip_block(closers_[depth_ - 1]);
  --depth_;
  before_last_ = opened_from_[depth_];
}

void TokenStream::skip_block(TokenKind closing) {
  // Nested blocks are tracked by their closing kinds, so that only the matching token ends each one
  // (inside "(", a "]" is an ordinary token); no recursion, whatever the depth.
  std::size_t open = 0;
  skip_far_.clear();
  auto push = [&](TokenKind kind) {
    if (open < skip_near_.size()) {
      skip_near_[open] = kind;
    } else {
      skip_far_.push_back(kind);
    }
    ++open;
  };
  auto innermost = [&] { return open <= skip_near_.size() ? skip_near_[open - 1] : skip_far_.back(); };
  push(closing);
  while (open > 0) {
    const Token token = tokenizer_.next();
    if (token.kind == TokenKind::EndOfInput) return;
    if (token.kind == innermost()) {
      if (open > skip_near_.size()) skip_far_.pop_back();
      --open;
    } else if (token.opens_block()) {
      push(closing_kind(token.kind));
    }
  }
}

std::optional<std::vector<ComponentValue>> parse_component_value_list(TokenStream& stream) {
  std::vector<ComponentValue> top;
  // The lists being filled, outermost first; only the innermost one grows, so the pointers stay valid.
  std::vector<std::vector<ComponentValue>*> open{&top};
  while (true) {
    const Token token = stream.next_including_whitespace();
    if (token.kind == TokenKind::EndOfInput) {
      if (open.size() == 1) return top;
      stream.leave_block();
      open.pop_back();
      continue;
    }
    std::vector<ComponentValue>& list = *open.back();
    list.push_back(ComponentValue{token, {}});
    if (token.opens_block()) {
      if (!stream.enter_block()) {
        // Too deep: leave every block entered here so the stream is back at its own level.
        for (std::size_t i = 1; i < open.size(); ++i) stream.leave_block();
        return std::nullopt;
      }
      open.push_back(&list.back().children);
    }
  }
}

std::optional<UnicodeRange> parse_urange(TokenStream& stream) {
  // <urange> of CSS Syntax Level 3: "u" followed, with no white space between, by one of
  //   '+' <ident> '?'* | <dimension> '?'* | <number> '?'* | <number> <dimension> | <number> <number> | '+' '?'+
  // The tokens after the "u" are read back as the text they were written as.
  stream.skip_whitespace();
  const TokenStream::State start = stream.state();
  auto fail = [&]() -> std::optional<UnicodeRange> {
    stream.reset(start);
    return std::nullopt;
  };
  if (!stream.next_including_whitespace().is_ident("u")) return fail();
  const std::size_t text_start = stream.state().position;
  auto question_marks = [&] {
    std::size_t count = 0;
    while (stream.next_including_whitespace().is_delim('?')) ++count;
    stream.put_back();
    return count;
  };
  const Token first = stream.next_including_whitespace();
  if (first.is_delim('+')) {
    const Token second = stream.next_including_whitespace();
    if (second.kind == TokenKind::Ident) {
      question_marks();
    } else if (second.is_delim('?')) {
      question_marks();
    } else {
      return fail();
    }
  } else if (first.kind == TokenKind::Dimension) {
    question_marks();
  } else if (first.kind == TokenKind::Number) {
    const Token second = stream.next_including_whitespace();
    if (second.is_delim('?')) {
      question_marks();
    } else if (second.kind != TokenKind::Dimension && second.kind != TokenKind::Number) {
      stream.put_back();
    }
  } else {
    return fail();
  }
  const std::string_view text = stream.slice_from(text_start);

  // The text: "+", one to six hex digits and question marks, or hex digits "-" hex digits.
  if (text.empty() || text.front() != '+') return fail();
  std::size_t i = 1;
  auto hex_run = [&](std::uint32_t& value) {
    const std::size_t from = i;
    while (i < text.size() && hex_digit_value(text[i])) {
      value = value * 16 + *hex_digit_value(text[i]);
      ++i;
      if (i - from > 6) return i - from;  // too many; stop before the value overflows
    }
    return i - from;
  };
  std::uint32_t first_value = 0;
  const std::size_t digits = hex_run(first_value);
  std::size_t marks = 0;
  while (i < text.size() && text[i] == '?') {
    ++marks;
    ++i;
  }
  if (digits + marks == 0 || digits + marks > 6) return fail();
  UnicodeRange range;
  if (marks > 0) {
    if (i != text.size()) return fail();
    range.first = first_value << (4 * marks);
    range.last = range.first | ((1u << (4 * marks)) - 1);
  } else {
    range.first = first_value;
    if (i == text.size()) {
      range.last = first_value;
    } else {
      if (text[i] != '-') return fail();
      ++i;
      std::uint32_t last_value = 0;
      const std::size_t last_digits = hex_run(last_value);
      if (last_digits == 0 || last_digits > 6 || i != text.size()) return fail();
      range.last = last_value;
    }
  }
  if (range.last > 0x10FFFF || range.first > range.last) return fail();
  return range;
}

}  // namespace morva::css
