// The css-parsing-tests suite (data/README.rst) over the tokenizer and the component-value stream. An
// adapter writes our component values in the suite's JSON form; each case is compared with the expected
// JSON, numbers within float precision. Cases listed in data/syntax_known_failures.txt must fail.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>
#include <cmath>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "morva-css/syntax/token_stream.h"
#include "morva-css/tests/conformance_suite.h"

namespace morva::css {
namespace {

using Json = nlohmann::json;

// A number as the suite writes a token's representation: the shortest text of the 32-bit value, an
// integer as an integer, other numbers with at least one decimal or an exponent ("1200.0", "1.23e31").
std::string suite_representation(const Token& token) {
  // The sign is read from the source text because the parsed number can't show a leading plus:
  // "+34" must come out as "+34", not "34".
  const bool has_sign = token.representation.starts_with('+') || token.representation.starts_with('-');
  // Narrowing to float first makes std::to_chars give the shortest digits that read back as the
  // same 32-bit value. Converting the double directly would print digits that the suite's form
  // doesn't have.
  const float value = static_cast<float>(token.number);
  // Negative zero returns early because the integer branch converts to long long, which has no
  // negative zero and would give "0". The test is on the float, so a negative number too small for
  // 32 bits ends here too.
  if (value == 0.0f && token.representation.starts_with('-')) return "-0";
  // Just the plus is added here. A minus comes later, from std::to_string or from the check on the
  // scientific text, so it isn't written twice.
  std::string out = has_sign && value >= 0.0f ? "+" : "";
  if (token.number_type == NumberType::Integer) {
    // The clamp uses the double, since a float would turn 2147483647 into 2147483648. It also
    // keeps the cast to long long defined for huge input: 9999999999 comes out as 2147483647.
    const double clamped = std::clamp(token.number, double{INT_MIN}, double{INT_MAX});
    return out + std::to_string(static_cast<long long>(clamped));
  }
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  const std::string scientific(buffer, result.ptr);  // "-1.2345e+06"
  const std::size_t e = scientific.find('e');
  std::string digits;
  // Drops the sign and the decimal point, so "-1.2345e+06" leaves the digits "12345".
  for (std::size_t i = 0; i < e; ++i) {
    if (std::isdigit(static_cast<unsigned char>(scientific[i]))) digits += scientific[i];
  }
  if (scientific.starts_with('-')) out += '-';
  const int exponent = std::stoi(scientific.substr(e + 1));
  const int length = static_cast<int>(digits.size());
  const int point = exponent + 1;  // digits before the decimal point
  // Whole numbers are padded with zeros. For 1200 the scientific text is "1.2e+03", so digits is
  // "12", point is 4, and two zeros and ".0" follow to give "1200.0".
  if (length <= point && point <= 21) {
    out += digits + std::string(static_cast<std::size_t>(point - length), '0') + ".0";
  } else if (0 < point && point <= 21) {
    // Here there are more digits than places before the point, so the point falls inside them:
    // 12.5 has digits "125" and point 2.
    out += digits.substr(0, static_cast<std::size_t>(point)) + "." + digits.substr(static_cast<std::size_t>(point));
  } else if (-6 < point && point <= 0) {
    // Small fractions get -point zeros after "0.". For 0.079 the digits are "79" and the exponent
    // is -2, so point is -1 and one zero goes in between.
    out += "0." + std::string(static_cast<std::size_t>(-point), '0') + digits;
  } else {
    // Very large and very small values keep an exponent: 1.23e31 has point 32, past the limit of
    // 21. A single digit gets no decimal point, so 1e31 stays "1e31".
    out += digits.substr(0, 1);
    if (length > 1) out += "." + digits.substr(1);
    out += "e" + std::to_string(point - 1);
  }
  return out;
}

Json numeric(const char* kind, const Token& token) {
  // The value goes in as the full double while the text before it is of float precision; same()
  // allows for the difference when it compares.
  Json out = Json::array({kind, suite_representation(token), token.number,
                          token.number_type == NumberType::Integer ? "integer" : "number"});
  if (token.kind == TokenKind::Dimension) out.push_back(std::string(token.value));
  return out;
}

Json to_suite(const ComponentValue& value);

// Appends the block's contents after the head, calling to_suite for each child, which calls back
// here for nested blocks. The recursion is as deep as the nesting, which
// parse_component_value_list has already limited.
Json with_children(Json head, const ComponentValue& value) {
  for (const ComponentValue& child : value.children) head.push_back(to_suite(child));
  return head;
}

Json to_suite(const ComponentValue& value) {
  const Token& t = value.token;
  const std::string text(t.value);
  switch (t.kind) {
    case TokenKind::Ident: return Json::array({"ident", text});
    case TokenKind::Function: return with_children(Json::array({"function", text}), value);
    case TokenKind::AtKeyword: return Json::array({"at-keyword", text});
    case TokenKind::Hash:
      return Json::array({"hash", text, t.hash_type == HashType::Id ? "id" : "unrestricted"});
    case TokenKind::String: return Json::array({"string", text});
    case TokenKind::BadString: return Json::array({"error", "bad-string"});
    case TokenKind::Url: return Json::array({"url", text});
    case TokenKind::BadUrl: return Json::array({"error", "bad-url"});
    case TokenKind::Delim: return std::string(1, t.delim);
    case TokenKind::Number: return numeric("number", t);
    case TokenKind::Percentage: return numeric("percentage", t);
    case TokenKind::Dimension: return numeric("dimension", t);
    case TokenKind::Whitespace: return " ";
    case TokenKind::Cdo: return "<!--";
    case TokenKind::Cdc: return "-->";
    case TokenKind::Colon: return ":";
    case TokenKind::Semicolon: return ";";
    case TokenKind::Comma: return ",";
    case TokenKind::OpenSquare: return with_children(Json::array({"[]"}), value);
    case TokenKind::OpenParen: return with_children(Json::array({"()"}), value);
    case TokenKind::OpenCurly: return with_children(Json::array({"{}"}), value);
    // A closing token that arrives as a value of its own matched no open block, so it is written
    // as an error entry; a matched block is written through its opening token above.
    case TokenKind::CloseSquare: return Json::array({"error", "]"});
    case TokenKind::CloseParen: return Json::array({"error", ")"});
    case TokenKind::CloseCurly: return Json::array({"error", "}"});
    case TokenKind::IncludeMatch: return "~=";
    case TokenKind::DashMatch: return "|=";
    case TokenKind::PrefixMatch: return "^=";
    case TokenKind::SuffixMatch: return "$=";
    case TokenKind::SubstringMatch: return "*=";
    case TokenKind::EndOfInput: break;
  }
  return nullptr;
}

Json component_value_list(const std::string& input) {
  TokenStream stream(input);
  const auto values = parse_component_value_list(stream);
  // A missing result means the input nests too deeply. It becomes an error entry, so the case
  // fails by comparison like any other difference.
  if (!values) return Json::array({"error", "too-deep"});
  Json out = Json::array();
  for (const ComponentValue& v : *values) out.push_back(to_suite(v));
  return out;
}

// "Parse a component value": exactly one, white space around it allowed.
Json one_component_value(const std::string& input) {
  TokenStream stream(input);
  const auto values = parse_component_value_list(stream);
  if (!values) return Json::array({"error", "too-deep"});
  // Holds pointers into values instead of copies, so values must stay alive and unchanged until
  // the final to_suite call.
  std::vector<const ComponentValue*> significant;
  for (const ComponentValue& v : *values) {
    if (v.token.kind != TokenKind::Whitespace) significant.push_back(&v);
  }
  if (significant.empty()) return Json::array({"error", "empty"});
  if (significant.size() > 1) return Json::array({"error", "extra-input"});
  return to_suite(*significant.front());
}

// Comma-separated unicode ranges; a part that holds more than one range is null.
Json urange_list(const std::string& input) {
  TokenStream stream(input);
  Json out = Json::array();
  while (true) {
    // The token after the range decides whether the part is whole: with a valid range followed by
    // another identifier, the part is null although the range itself was read.
    const auto range = parse_urange(stream);
    Token after = stream.next();
    const bool whole = range.has_value() && (after.kind == TokenKind::Comma || after.kind == TokenKind::EndOfInput);
    while (after.kind != TokenKind::Comma && after.kind != TokenKind::EndOfInput) after = stream.next();
    // The explicit Json gives both arms of the conditional one type. One entry is added before the
    // end is tested, so a trailing comma still yields an entry for the empty part behind it.
    out.push_back(whole ? Json::array({range->first, range->last}) : Json(nullptr));
    if (after.kind == TokenKind::EndOfInput) return out;
  }
}

// Compares recursively, numbers first, so that an integer 1 in one text equals 1.0 in the other
// although their JSON types differ.
bool same(const Json& ours, const Json& expected) {
  if (ours.is_number() && expected.is_number()) {
    const double a = ours.get<double>();
    const double b = expected.get<double>();
    // Exact equality comes first because two equal infinities would give NaN when subtracted. The
    // tolerance is relative: at 100 a difference of up to 0.0001 passes.
    return a == b || std::abs(a - b) <= 1e-6 * std::max(std::abs(a), std::abs(b));
  }
  if (ours.type() != expected.type()) return false;
  if (ours.is_array()) {
    if (ours.size() != expected.size()) return false;
    for (std::size_t i = 0; i < ours.size(); ++i) {
      if (!same(ours[i], expected[i])) return false;
    }
    return true;
  }
  return ours == expected;
}

// Runs one file with an adapter from input text to our component values in the suite's JSON form.
void run_suite(const std::string& file, Json (*adapter)(const std::string&)) {
  testing::run_conformance_suite(file, std::string(MORVA_TEST_DATA_DIR) + "/syntax_known_failures.txt",
                                 [&](const std::string& input, const Json& expected, std::string& ours) {
                                   const Json result = adapter(input);
                                   // The dump is stored before the comparison, so the suite runner
                                   // has our result to show whichever way the case goes.
                                   ours = result.dump();
                                   return same(result, expected);
                                 });
}

TEST(CssSyntaxConformance, ComponentValueList) { run_suite("component_value_list.json", component_value_list); }
TEST(CssSyntaxConformance, OneComponentValue) { run_suite("one_component_value.json", one_component_value); }
TEST(CssSyntaxConformance, UnicodeRange) { run_suite("urange.json", urange_list); }

TEST(CssSyntaxConformance, SuiteRepresentationOfNumbers) {
  const std::pair<const char*, const char*> cases[] = {
      {"12e2", "1200.0"}, {"+.79e-1", "+0.079"}, {"12.3e30", "1.23e31"}, {"9999e-13", "9.999e-10"},
      {"+45.0e6", "+45000000.0"}, {"-0", "-0"}, {"+34", "+34"}, {".67", "0.67"},
  };
  for (const auto& [input, expected] : cases) {
    Tokenizer tokenizer(input);
    EXPECT_EQ(suite_representation(tokenizer.next()), expected) << input;
  }
}

}  // namespace
}  // namespace morva::css
