// The CSS tokenizer and component values. What must hold: tokens come in input order without overlap, each
// one's decoded text is valid UTF-8, stepping back to a token's position reads the same token again, the input
// ends in a bounded number of tokens, and an identifier or string written back by the serialiser reads back as
// the same identifier or string. The component-value parser and a walk that enters every block run over the
// same input.
#include <cstdint>
#include <string>

#include "morva-base/fuzz/fuzz_support.h"
#include "morva-base/utf8.h"
#include "morva-css/syntax/serialize.h"
#include "morva-css/syntax/token_stream.h"
#include "morva-css/syntax/tokenizer.h"

namespace {

using morva::css::Token;
using morva::css::TokenKind;
using morva::fuzz::check;

void check_serialised_reads_back(const Token& token) {
  std::string written;
  if (token.kind == TokenKind::Ident) {
    morva::css::serialize_identifier(written, token.value);
  } else if (token.kind == TokenKind::String) {
    morva::css::serialize_string(written, token.value);
  } else {
    return;
  }
  morva::css::Tokenizer again(written);
  const Token first = again.next();
  check(first.kind == token.kind && first.value == token.value, "a written identifier or string reads back",
        token.value, first.value);
  check(again.next().kind == TokenKind::EndOfInput, "a written identifier or string is one token", written);
}

// Enters every block it meets (up to the nesting limit) and passes over the rest.
void walk(morva::css::TokenStream& stream, std::size_t& budget) {
  for (;;) {
    if (budget-- == 0) morva::fuzz::fail("the token stream never ends");
    const Token token = stream.next();
    if (token.kind == TokenKind::EndOfInput) return;
    if (token.opens_block() && stream.enter_block()) {
      walk(stream, budget);
      stream.leave_block();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input = morva::fuzz::as_text(data, size);
  morva::css::Tokenizer tokenizer(input);
  std::size_t previous_end = 0;
  std::size_t count = 0;
  for (;;) {
    const std::size_t start = tokenizer.position();
    const Token token = tokenizer.next();
    check(++count <= input.size() + 1, "the tokenizer ends");
    if (token.kind == TokenKind::EndOfInput) break;
    const auto offset = static_cast<std::size_t>(token.source.data() - input.data());
    check(!token.source.empty() && offset >= previous_end && offset + token.source.size() <= input.size(),
          "tokens come in order, each with its own bytes");
    check(offset + token.source.size() == tokenizer.position(), "the position follows the token");
    previous_end = offset + token.source.size();
    check(morva::base::is_valid_utf8(token.value), "a token's text is valid UTF-8");

    const std::size_t after = tokenizer.position();
    tokenizer.reset(start);
    const Token again = tokenizer.next();
    check(again.kind == token.kind && again.source == token.source && again.value == token.value &&
              (again.number == token.number || (again.number != again.number && token.number != token.number)),
          "reading a token again gives the same token", token.source, again.source);
    check(tokenizer.position() == after, "reading a token again ends at the same place");
    check_serialised_reads_back(token);
  }

  morva::css::TokenStream stream(input);
  (void)morva::css::parse_component_value_list(stream);
  morva::css::TokenStream walked(input);
  std::size_t budget = 2 * input.size() + 2;  // every token, and the end of every block
  walk(walked, budget);
  return 0;
}
