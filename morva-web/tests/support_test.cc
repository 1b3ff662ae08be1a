#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "morva-web/dom/form_controls/descriptors.h"
#include "morva-web/dom/stylesheet_rules.h"
#include "morva-web/util/declaration_split.h"
#include "morva-web/util/text.h"

namespace morva::web {
namespace {

TEST(WhiteSpaceTest, TrimsUnicodeWhiteSpaceButNotOtherBytes) {
  EXPECT_EQ(trim_white_space("\t a b \n"), "a b");
  // U+00A0, U+3000 and U+2028 are white space; U+200B (zero width space) is not.
  EXPECT_EQ(trim_white_space("\xC2\xA0x\xE3\x80\x80\xE2\x80\xA8"), "x");
  EXPECT_EQ(trim_white_space("\xE2\x80\x8Bx"), "\xE2\x80\x8Bx");
  // A stray continuation byte or a cut sequence is kept as it is.
  EXPECT_EQ(trim_white_space("x\x80 "), "x\x80");
  EXPECT_EQ(trim_white_space(" \xE3\x80"), "\xE3\x80");
  EXPECT_EQ(trim_white_space("   "), "");
  EXPECT_EQ(trim_ascii_white_space("\f x\xC2\xA0"), "x\xC2\xA0");
}

TEST(DeclarationBlockTest, SplitsOutsideQuotesAndParentheses) {
  const auto pieces = parse_declaration_block(R"(a: 1; b: url(x;y); c: "q;\";"; ;d)");
  EXPECT_EQ(pieces, (std::vector<std::string_view>{"a: 1", " b: url(x;y)", R"( c: "q;\";")", " ", "d"}));
  std::size_t cursor = 0;
  std::vector<std::string> seen;
  const std::vector<std::string_view> declarations = {" color : red ", "nocolon", ": empty-name", "top:", "x:y:z"};
  while (auto d = next_declaration(declarations, &cursor)) seen.push_back(std::string(d->name) + "=" + std::string(d->value));
  EXPECT_EQ(seen, (std::vector<std::string>{"color=red", "top=", "x=y:z"}));
}

TEST(SplitTopLevelCommasTest, CutsOnlyAtCommasOutsideBracketsAndStrings) {
  using Parts = std::vector<std::string_view>;
  const struct {
    std::string_view text;
    Parts as_written;
    Parts trimmed;
  } cases[] = {
      {"a 1s, b 2s", {"a 1s", " b 2s"}, {"a 1s", "b 2s"}},
      {"cubic-bezier(0, 0, 1, 1) 2s, x", {"cubic-bezier(0, 0, 1, 1) 2s", " x"}, {"cubic-bezier(0, 0, 1, 1) 2s", "x"}},
      {"url(a,b), red", {"url(a,b)", " red"}, {"url(a,b)", "red"}},
      // Brackets and braces nest as parentheses do, and one depth counts all three.
      {"[a, b], {c, d}, e", {"[a, b]", " {c, d}", " e"}, {"[a, b]", "{c, d}", "e"}},
      {"f(g[1, 2], 3), h", {"f(g[1, 2], 3)", " h"}, {"f(g[1, 2], 3)", "h"}},
      // Quoted strings keep their commas and brackets; a backslash escapes the next character in and out of them.
      {"'a,b', \"c,d\"", {"'a,b'", " \"c,d\""}, {"'a,b'", "\"c,d\""}},
      {"\"a(\", b", {"\"a(\"", " b"}, {"\"a(\"", "b"}},
      {"'it\\'s, fine', x", {"'it\\'s, fine'", " x"}, {"'it\\'s, fine'", "x"}},
      {"a\\,b, c", {"a\\,b", " c"}, {"a\\,b", "c"}},
      {"'open, string", {"'open, string"}, {"'open, string"}},
      // A stray closer never takes the depth below zero; an unclosed opener swallows every later comma.
      {"a)),b", {"a))", "b"}, {"a))", "b"}},
      {"steps(3, x", {"steps(3, x"}, {"steps(3, x"}},
      // Empty parts count, except a blank last one (U+00A0 is white space).
      {"a,,b", {"a", "", "b"}, {"a", "", "b"}},
      {"a, ,b", {"a", " ", "b"}, {"a", "", "b"}},
      {",a", {"", "a"}, {"", "a"}},
      {"a,", {"a"}, {"a"}},
      {"a,\xC2\xA0", {"a"}, {"a"}},
      {"", {}, {}},
      {" \t ", {}, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(split_top_level_commas(c.text, CommaParts::AsWritten), c.as_written) << c.text;
    EXPECT_EQ(split_top_level_commas(c.text, CommaParts::Trimmed), c.trimmed) << c.text;
  }
}

TEST(StyleSheetRulesTest, KeepsStyleAndMediaRulesVisible) {
  const auto rules = parse_stylesheet_rules(
      "/* c { } */ @import url(a.css); p , a{color:red;;margin : 0 } @media print { h1 { x: y } } "
      "div::after { content: \"}\" } empty{} {orphan: 1}");
  ASSERT_EQ(visible_rule_count(rules), 5u);
  // The import is seen as it is written.
  EXPECT_FALSE(rules[0].hidden);
  EXPECT_EQ(rules[0].type_name, "import");
  EXPECT_EQ(rules[0].css_text, "@import url(a.css);");
  const StyleSheetRule& style = *visible_rule(rules, 1);
  EXPECT_EQ(style.selector_text, "p , a");
  EXPECT_EQ(style.style_text, "color: red; margin: 0;");
  EXPECT_EQ(style.css_text, "p , a { color: red; margin: 0; }");
  EXPECT_EQ(style.type_name, "style");
  EXPECT_EQ(visible_rule(rules, 2)->css_text, "@media print {\n  h1 { x: y; }\n}");
  EXPECT_EQ(visible_rule(rules, 3)->style_text, "content: \"}\";");
  EXPECT_EQ(visible_rule(rules, 4)->css_text, "empty { }");
  EXPECT_TRUE(parse_stylesheet_rules("").empty());
  EXPECT_TRUE(parse_stylesheet_rules("p { color: red").size() == 1);  // an unclosed block ends with the text
}

TEST(FormControlAttributeTest, NonNegativeIntegersFollowTheHtmlRules) {
  struct Case {
    std::optional<std::string_view> text;
    std::uint32_t expected;
  };
  const Case cases[] = {{std::nullopt, 300}, {"", 300},    {"  42", 42},      {"+7", 7},      {"-0", 0},
                        {"-1", 300},         {"12abc", 12}, {"abc", 300},     {"2147483647", 2147483647},
                        {"2147483648", 300}, {"99999999999999999999", 300},   {"\n\t8", 8}, {"\xC2\xA0" "5", 300}};
  for (const Case& c : cases) {
    EXPECT_EQ(parse_non_negative_integer(c.text, 300), c.expected) << (c.text ? *c.text : "<absent>");
  }
}

}  // namespace
}  // namespace morva::web
