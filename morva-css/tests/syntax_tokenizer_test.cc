/*
 * Checks the tokenizer on its own, then the token stream that treats blocks as units. Tokenizer
 * tests mostly read an input to its end and compare kinds, values and flags, while stream tests
 * enter, leave and rewind blocks and check where reading resumes. The global operator new is
 * replaced for the whole test program and counts into one atomic, which the allocation test reads
 * before and after a run of ordinary CSS. Tokens can point into the text they came from, so each
 * test keeps its input alive while it looks at them.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "morva-css/syntax/token_stream.h"
#include "morva-css/syntax/tokenizer.h"

// Counts allocations, so the tests can show that plain input is read without any.
static std::atomic<std::size_t> g_allocations{0};

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
// A request for zero bytes asks malloc for one, because malloc(0) may return null while operator
// new must return a usable pointer or throw. The default array form forwards here, so it is
// counted too.
void* operator new(std::size_t size) {
  ++g_allocations;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
// Memory from the replaced operator new comes from malloc, so both the plain and the sized delete
// have to hand it to free.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace morva::css {
namespace {

// Leaves the EndOfInput token out of the result. The tokenizer is taken by reference, so the
// caller keeps it alive together with the tokens read from it.
std::vector<Token> tokenize(Tokenizer& tokenizer) {
  std::vector<Token> tokens;
  for (Token t = tokenizer.next(); t.kind != TokenKind::EndOfInput; t = tokenizer.next()) tokens.push_back(t);
  return tokens;
}

// The defaults describe an input that is exactly one token with no text and no numeric value, so a
// case names just what differs.
struct OneToken {
  std::string_view input;
  TokenKind kind;
  std::string_view value = {};
  double number = 0.0;
  std::size_t count = 1;  // tokens in the whole input
};

TEST(CssTokenizer, ReadsEachKindOfToken) {
  // In the first case the space ends the hex escape for "1" and is swallowed, which leaves the
  // identifier "10px". A quoted url( is a function token followed by a string and a closing
  // parenthesis, hence the count of 3.
  const OneToken cases[] = {
      {"\\31 0px", TokenKind::Ident, "10px"},
      {"1e1px", TokenKind::Dimension, "px", 10.0},
      {"12E-1%", TokenKind::Percentage, {}, 1.2},
      {"url( a.png )", TokenKind::Url, "a.png"},
      {"url(\"a.png\")", TokenKind::Function, "url", 0.0, 3},
      {"url(a b)", TokenKind::BadUrl},
      {"\"abc", TokenKind::String, "abc"},
      {"<!--", TokenKind::Cdo},
      {"-->", TokenKind::Cdc},
      {"--x", TokenKind::Ident, "--x"},
      {std::string_view("\0", 1), TokenKind::Ident, "\xEF\xBF\xBD"},
      {"a\xFF" "b", TokenKind::Ident, "a\xEF\xBF\xBD" "b"},   // bad UTF-8 reads as U+FFFD
      // An encoded surrogate: one U+FFFD per byte, as the Encoding Standard's decoder reads it.
      {"\xED\xA0\x80", TokenKind::Ident, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"\\D800", TokenKind::Ident, "\xEF\xBF\xBD"},
      {"'a\\\r\nb'", TokenKind::String, "ab"},
      {"@media", TokenKind::AtKeyword, "media"},
      {"1e400", TokenKind::Number, {}, std::numeric_limits<double>::infinity()},
  };
  for (const OneToken& c : cases) {
    Tokenizer tokenizer(c.input);
    const std::vector<Token> tokens = tokenize(tokenizer);
    // A fatal check, since the lines below index tokens[0].
    ASSERT_EQ(tokens.size(), c.count) << c.input;
    EXPECT_EQ(tokens[0].kind, c.kind) << c.input;
    EXPECT_EQ(tokens[0].value, c.value) << c.input;
    EXPECT_DOUBLE_EQ(tokens[0].number, c.number) << c.input;
  }
}

TEST(CssTokenizer, FlagsHashesAndNumbers) {
  // White space gives tokens of its own, so the six values sit at the even indexes and the total
  // is 6 + 5 = 11.
  Tokenizer tokenizer("#123 #a1 12 1.0 1e0 +5");
  const std::vector<Token> t = tokenize(tokenizer);
  ASSERT_EQ(t.size(), 11u);
  EXPECT_EQ(t[0].kind, TokenKind::Hash);
  EXPECT_EQ(t[0].hash_type, HashType::Unrestricted);
  EXPECT_EQ(t[2].value, "a1");
  EXPECT_EQ(t[2].hash_type, HashType::Id);
  EXPECT_EQ(t[4].number_type, NumberType::Integer);
  // A decimal point or an exponent makes the type Number even when the value is whole: 1.0 and 1e0
  // both equal 1.
  EXPECT_EQ(t[6].number_type, NumberType::Number);
  EXPECT_EQ(t[8].number_type, NumberType::Number);
  EXPECT_EQ(t[10].representation, "+5");
  EXPECT_EQ(t[10].number, 5.0);
}

// Numbers beyond the double range read as an infinity or a zero of their sign, whatever their exponent: at the
// limits of a long, past them, signed, and behind leading zeros.
TEST(CssTokenizer, ExponentsAtAndBeyondTheLongLimitsDecideOverflowOrUnderflow) {
  // 9223372036854775807 is the largest 64-bit long. The 100 and 0.001 in front shift the effective
  // exponent by two or three more places, so a reader that adds the two without care would wrap
  // round.
  constexpr double kInf = std::numeric_limits<double>::infinity();
  const struct {
    std::string_view input;
    double number;
  } cases[] = {
      {"100E9223372036854775807", kInf},
      {"100E+9223372036854775807", kInf},
      {"100E0000000000000000000000000009223372036854775807", kInf},
      {"-100E9223372036854775807", -kInf},
      {"100E9223372036854775808", kInf},
      {"100E9223372036854775806", kInf},
      {"1E999", kInf},
      {"0.001E-9223372036854775808", 0.0},
      {"0.001E-0009223372036854775808", 0.0},
      {"0.001e-9223372036854775807", 0.0},
      {"1e-9223372036854775809", 0.0},
      {"-0.001E-9223372036854775808", -0.0},
      {"1E-999", 0.0},
  };
  for (const auto& c : cases) {
    Tokenizer tokenizer(c.input);
    const Token token = tokenizer.next();
    EXPECT_EQ(token.kind, TokenKind::Number) << c.input;
    EXPECT_EQ(token.number, c.number) << c.input;
    // The sign is compared separately because -0.0 == 0.0 holds, so the check on the value alone
    // would accept a zero of the wrong sign.
    EXPECT_EQ(std::signbit(token.number), std::signbit(c.number)) << c.input;
    EXPECT_EQ(tokenizer.next().kind, TokenKind::EndOfInput) << c.input;
  }
}

// The unit stops at the plus, which can't be part of an identifier, and the plus then starts the
// next number.
TEST(CssTokenizer, SplitsAdjacentDimensionsAndKeepsSourceText) {
  Tokenizer tokenizer("1px+2px");
  const std::vector<Token> t = tokenize(tokenizer);
  ASSERT_EQ(t.size(), 2u);
  EXPECT_EQ(t[0].kind, TokenKind::Dimension);
  EXPECT_EQ(t[0].source, "1px");
  EXPECT_EQ(t[1].kind, TokenKind::Dimension);
  EXPECT_EQ(t[1].representation, "+2");
  EXPECT_EQ(t[1].number, 2.0);
}

TEST(CssTokenizer, BorrowsTheInputUnlessEscapesAreDecoded) {
  // The escape \63 is the letter c. It ends at the "o", which is no hex digit, so the second word
  // decodes to "color" as well.
  const std::string input = "color \\63olor";
  Tokenizer tokenizer(input);
  const Token plain = tokenizer.next();
  (void)tokenizer.next();
  const Token escaped = tokenizer.next();
  EXPECT_EQ(plain.value.data(), input.data());
  EXPECT_EQ(escaped.value, "color");
  // Decoded text doesn't occur in the input, so its pointer must lie outside the input's bytes.
  EXPECT_FALSE(escaped.value.data() >= input.data() && escaped.value.data() < input.data() + input.size());
}

TEST(CssTokenizer, ReadingOneTokenOfALongTextReadsOnlyThatToken) {
  std::string input = "a ";
  input.append(1 << 20, 'x');
  Tokenizer tokenizer(input);
  EXPECT_EQ(tokenizer.next().value, "a");
  // Position 1 is just past the "a": neither the space nor the long run of x has been consumed.
  EXPECT_EQ(tokenizer.position(), 1u);
}

TEST(CssTokenStream, PassesOverBlocksUnlessEntered) {
  TokenStream stream("f(a, (b)) [c] d");
  Token t = stream.next();
  // The name is given in upper case to check that it matches without regard to case. Since the
  // block isn't entered, the following next() passes over "a, (b))" and the white space.
  ASSERT_TRUE(t.is_function("F"));
  EXPECT_EQ(stream.next().kind, TokenKind::OpenSquare);
  EXPECT_TRUE(stream.next().is_ident("d"));
  EXPECT_TRUE(stream.at_end());
}

TEST(CssTokenStream, NestedBlocksEndAtTheirClosingTokenOnly) {
  TokenStream stream("f(a ] } (b) c) d");
  ASSERT_EQ(stream.next().kind, TokenKind::Function);
  std::vector<TokenKind> inside;
  // The stray ] and } close nothing and are reported as plain tokens. The inner (b) shows up as
  // its opening token alone, because the reader doesn't enter it.
  const bool read = stream.parse_nested_block([&](TokenStream& s) {
    for (Token t = s.next(); t.kind != TokenKind::EndOfInput; t = s.next()) inside.push_back(t.kind);
    return true;
  });
  EXPECT_TRUE(read);
  const std::vector<TokenKind> expected = {TokenKind::Ident, TokenKind::CloseSquare, TokenKind::CloseCurly,
                                           TokenKind::OpenParen, TokenKind::Ident};
  EXPECT_EQ(inside, expected);
  EXPECT_TRUE(stream.next().is_ident("d"));
}

TEST(CssTokenStream, LeavingABlockSkipsWhatIsLeftOfIt) {
  TokenStream stream("calc(1px + (2px)) next");
  ASSERT_EQ(stream.next().kind, TokenKind::Function);
  ASSERT_TRUE(stream.enter_block());
  EXPECT_EQ(stream.next().kind, TokenKind::Dimension);
  // What remains is "+ (2px))". Its first closing parenthesis belongs to the inner block, so
  // skipping must match pairs and not stop at the nearest one.
  stream.leave_block();
  EXPECT_EQ(stream.depth(), 0u);
  EXPECT_TRUE(stream.next().is_ident("next"));
}

TEST(CssTokenStream, PutBackAndResetReturnTheSameTokensAgain) {
  TokenStream stream("a b(c) d");
  // The state is saved outside any block; resetting to it from inside b( must restore the depth as
  // well as the position.
  const TokenStream::State start = stream.state();
  EXPECT_TRUE(stream.next().is_ident("a"));
  EXPECT_TRUE(stream.next().is_function("b"));
  stream.put_back();
  EXPECT_TRUE(stream.peek().is_function("b"));
  ASSERT_EQ(stream.next().kind, TokenKind::Function);
  ASSERT_TRUE(stream.enter_block());
  EXPECT_TRUE(stream.next().is_ident("c"));
  stream.reset(start);  // back out of the block to the start
  EXPECT_EQ(stream.depth(), 0u);
  EXPECT_TRUE(stream.next().is_ident("a"));
}

TEST(CssTokenStream, PutBackAfterABlockStepsBackOverItsOpeningToken) {
  TokenStream stream("a rgb(1 2 3) b");
  EXPECT_TRUE(stream.next().is_ident("a"));
  ASSERT_TRUE(stream.next().is_function("rgb"));
  const bool read = stream.parse_nested_block([](TokenStream& s) {
    while (s.next().kind != TokenKind::EndOfInput) {
    }
    return false;  // not what this reader wanted: let another try from the function
  });
  EXPECT_FALSE(read);
  // The last token handed out was inside the block, yet the step back goes to rgb( itself. The
  // next read then returns the function, and the one after it passes over the whole block.
  stream.put_back();
  ASSERT_TRUE(stream.next().is_function("rgb"));
  EXPECT_TRUE(stream.next().is_ident("b"));
}

TEST(CssTokenStream, NestingBeyondTheLimitIsInvalidNotACrash) {
  std::string deep;
  // Each round opens two blocks, so the text nests 200000 deep, enough to exhaust the call stack
  // of a reader that recurses without a limit.
  for (int i = 0; i < 100000; ++i) deep += "calc((";
  {
    TokenStream stream(deep);
    EXPECT_FALSE(parse_component_value_list(stream).has_value());
  }
  // A reader that steps in as far as it can stops at the limit.
  TokenStream stream(deep);
  std::size_t entered = 0;
  while (stream.next().opens_block() && stream.enter_block()) ++entered;
  EXPECT_EQ(entered, kMaxNesting);
  // Passing over the whole thing is fine too.
  const std::string closed = deep + ") x";
  // The one closing parenthesis matches just the innermost block, so the outermost function stays
  // open and the "x" lies inside it. The second read therefore finds the end of input.
  TokenStream skip(closed);
  EXPECT_EQ(skip.next().kind, TokenKind::Function);
  EXPECT_EQ(skip.next().kind, TokenKind::EndOfInput);

  std::string ok;
  // Exactly kMaxNesting blocks are still accepted, and leaving them unclosed at the end of input
  // is no error.
  for (std::size_t i = 0; i < kMaxNesting; ++i) ok += "(";
  TokenStream at_limit(ok);
  EXPECT_TRUE(parse_component_value_list(at_limit).has_value());
}

TEST(CssTokenStream, ReadingPlainValuesAllocatesNothing) {
  // Deeper than the in-place part of the skip stack is allowed to allocate; ordinary values are not.
  const std::string_view input = "rgb(10 20 30 / 50%) calc((100% - 2rem) / 3) url(a.png) 'text' #fff [a] {b}";
  // The count is taken after the input is set up and compared once the stream is gone, so the
  // difference covers its construction, reading and destruction.
  const std::size_t before = g_allocations.load();
  {
    TokenStream stream(input);
    ASSERT_TRUE(stream.next().is_function("rgb"));
    ASSERT_TRUE(stream.enter_block());
    while (stream.next().kind != TokenKind::EndOfInput) {
    }
    stream.leave_block();
    while (stream.next().kind != TokenKind::EndOfInput) {  // passes over calc(...) and the blocks whole
    }
  }
  EXPECT_EQ(g_allocations.load(), before);
}

TEST(CssTokenStream, PassingOverDeepBlocksMatchesEachClosingToken) {
  std::string input = "f(";
  // Brackets alternate by the parity of i, and the second loop runs backwards so that each closer
  // meets its own opener. Losing one entry of the skip stack would stop the skip at the wrong
  // place.
  for (int i = 0; i < 100; ++i) input += i % 2 ? "[" : "(";
  for (int i = 99; i >= 0; --i) input += i % 2 ? "]" : ")";
  input += ") next";
  TokenStream stream(input);
  EXPECT_EQ(stream.next().kind, TokenKind::Function);
  EXPECT_TRUE(stream.next().is_ident("next"));
}

}  // namespace
}  // namespace morva::css
