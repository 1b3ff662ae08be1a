// Style rules as a whole sheet builds them: dropped selectors, specificity and interaction flags, and nested
// rules.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "morva-base/testing/log_capture.h"
#include "morva-web/style/sheet/style_sheet.h"
#include "style_rule_texts.h"

namespace morva::web {
namespace {

using testing::occurrences;
using testing::rule_texts;
using Texts = std::vector<std::string>;

StyleSheet build(std::string text) {
  const SheetSource sources[] = {{std::move(text), std::nullopt}};
  return StyleSheet::from_sources(sources, 800, 600);
}

TEST(SheetStyleRules, DropsUnparseableSelectorsWithOneWarningEach) {
  {
    base::testing::LogCapture log(kStylesheetParseLogger);
    // The bad selector stands between two good ones, so the sheet must go on parsing after it and
    // split the list into one rule per surviving selector.
    const StyleSheet sheet = build("h1, ::bogus, h2 { x: y }");
    EXPECT_EQ(rule_texts(sheet.rules), (Texts{"h1{x:y}", "h2{x:y}"}));
    EXPECT_EQ(occurrences(log.text(), "CSS rule dropped: unparseable selector selector=\"::bogus\""), 1u) << log.text();
    EXPECT_EQ(occurrences(log.text(), "CSS rule dropped"), 1u) << log.text();
  }
  {
    base::testing::LogCapture log(kStylesheetParseLogger);
    EXPECT_TRUE(build("::bogus { x: y }").rules.empty());
    // With no selector left there are two warnings: one for the selector itself and one for the
    // whole list.
    EXPECT_EQ(occurrences(log.text(), "CSS rule dropped: unparseable selector"), 1u) << log.text();
    EXPECT_EQ(occurrences(log.text(), "CSS rule dropped: entire selector list unparseable"), 1u) << log.text();
  }
  {
    base::testing::LogCapture log(kStylesheetParseLogger);
    // A block without declarations, even one with a stray semicolon, yields no rule and is not
    // worth a warning.
    EXPECT_TRUE(build("h1 { ; } h2 { }").rules.empty());
    EXPECT_EQ(log.text(), "");
  }
}

TEST(SheetStyleRules, CarrySpecificityAndInteractionFlags) {
  const StyleSheet sheet = build("#a.b c {x:y} a:hover:active {x:y} a:hover > b {x:y}");
  ASSERT_EQ(sheet.rules.size(), 3u);
  // One id, one class and one type add up as 1,048,576 + 1,024 + 1.
  EXPECT_EQ(sheet.rules[0].specificity, 1'049'601u);
  // Two flags are joined here, 4 + 1, because both pseudo-classes stand on the subject; the next
  // rule has its hover on an ancestor and gets a flag of its own.
  EXPECT_EQ(sheet.rules[1].interaction_flags, 5);
  EXPECT_EQ(sheet.rules[2].interaction_flags, kInteractionAncestorHover);
  EXPECT_TRUE(sheet.has_interaction_rules);
  EXPECT_FALSE(build("a > b:not(.c) {x:y}").has_interaction_rules);
}

TEST(SheetStyleRules, FlattensNestedRules) {
  // The margin after the nested rule joins the parent's earlier declarations, so the parent stays
  // one rule and comes before the nested one.
  EXPECT_EQ(rule_texts(build("a { color: red; &:hover { color: blue } margin: 0 }").rules),
            (Texts{"a{color:red;margin:0}", "a:hover{color:blue}"}));
  // Both `&` take the same parent selector: two rules come out, with no mixed `a + b`.
  EXPECT_EQ(rule_texts(build("a, b { & + & { x: y } }").rules), (Texts{"a + a{x:y}", "b + b{x:y}"}));

  // The outer and inner media conditions merge into the single condition of the flattened rule.
  const StyleSheet under_media = build("@media screen { a { @media (min-width: 600px) { color: red } } }");
  ASSERT_EQ(under_media.rules.size(), 1u);
  EXPECT_EQ(under_media.rules[0].media.media_type, MediaType::Screen);
  EXPECT_EQ(under_media.rules[0].media.min_width, 600.0f);

  // 100,000 nested braces: what lies below the block limit is dropped; the rules around it stay.
  std::string deep = "x { a: b } a { ";
  for (int i = 0; i < 100'000; ++i) deep += "b { ";
  // One more closing brace than the loop opened, since `a {` needs its own; otherwise `y` would
  // land inside `a`.
  deep += "color: red" + std::string(100'001, '}') + " y { c: d }";
  EXPECT_EQ(rule_texts(build(deep).rules), (Texts{"x{a:b}", "y{c:d}"}));
}

}  // namespace
}  // namespace morva::web
