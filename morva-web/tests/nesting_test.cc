// Nested rules flattened into style rules.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "morva-base/testing/log_capture.h"
#include "morva-web/style/sheet/nesting.h"
#include "style_rule_texts.h"

namespace morva::web {
namespace {

using testing::occurrences;
using testing::rule_texts;
using Texts = std::vector<std::string>;

// Collects into a fresh vector, because parse_nested_style_rule appends to the one it is given.
// Expected values are therefore the complete output, in emission order.
Texts flatten(std::string_view selector, std::string_view block, const MediaCondition& media = MediaCondition{}) {
  std::vector<CssRule> rules;
  parse_nested_style_rule(selector, block, rules, media);
  return rule_texts(rules);
}

TEST(NestedRules, OwnDeclarationsComeFirstThenNestedRulesInOrder) {
  // The declarations on both sides of the nested rule merge into one rule for "a" that goes first,
  // so margin:0 precedes the hover rule although it is written after it.
  EXPECT_EQ(flatten("a", " color: red; &:hover { color: blue } margin: 0 "),
            (Texts{"a{color:red;margin:0}", "a:hover{color:blue}"}));
  EXPECT_EQ(flatten("a", " .b { x: y } "), (Texts{"a .b{x:y}"}));
  // One parent fills both ampersands at a time. Two parents give two rules, never a mixed "a + b".
  EXPECT_EQ(flatten("a, b", " & + & { x: y } "), (Texts{"a + a{x:y}", "b + b{x:y}"}));
  // A conditional group's declarations apply to the enclosing selector. Each group yields its own
  // rule rather than merging with its neighbours, and the wrapper does not show in the text.
  EXPECT_EQ(flatten("a", " @supports (display: grid) { color: red } @layer x { top: 0 } @container (w > 1px) { "
                         "left: 0 } "),
            (Texts{"a{color:red}", "a{top:0}", "a{left:0}"}));
  // The at-rule goes together with its block, so x: y must not leak into the declarations of "a".
  EXPECT_EQ(flatten("a", " @font-face { x: y } color: red "), (Texts{"a{color:red}"}));
  // Resolution goes level by level: "& > li" becomes "ul > li", which is then the parent for the
  // inner selectors. Neither outer level has declarations, so neither emits a rule.
  EXPECT_EQ(flatten("ul", " & > li { & a { x: y } &:first-child { z: w } } "),
            (Texts{"ul > li a{x:y}", "ul > li:first-child{z:w}"}));
  // A ";" or "{" inside a string, function or bracket is not a statement end or a nested block.
  EXPECT_EQ(flatten("a", " content: '{'; background: url(x{y}.png); [data-x='{'] { x: y } "),
            (Texts{"a{content:'{';background:url(x{y}.png)}", "a [data-x='{']{x:y}"}));
}

TEST(NestedRules, NestedMediaCombinesWithTheEnclosingCondition) {
  MediaCondition screen;
  screen.media_type = MediaType::Screen;
  std::vector<CssRule> rules;
  parse_nested_style_rule("a", " @media (min-width: 600px) { color: red } ", rules, screen);
  ASSERT_EQ(rules.size(), 1u);  // "a" itself has no declarations
  EXPECT_EQ(rules[0].selector_text, "a");
  // The type comes from the enclosing condition and the width from the nested one; losing either
  // would make the rule match too widely.
  EXPECT_EQ(rules[0].media.media_type, MediaType::Screen);
  EXPECT_EQ(rules[0].media.min_width, 600.0f);
}

TEST(NestedRules, SeparatesDeclarationsFromNestedBlocks) {
  // A block that never closes is not an item. Its text comes back whole, including the brace, as
  // declarations.
  const NestedBody unclosed = parse_nested_conditional_rules(" b { x: y");
  EXPECT_EQ(unclosed.declarations, " b { x: y");
  EXPECT_TRUE(unclosed.items.empty());

  const NestedBody body = parse_nested_conditional_rules("x: 1; @media print { a: b } { c: d } .y { e: f } z: 2");
  ASSERT_EQ(body.items.size(), 2u);
  const auto* media = std::get_if<NestedMedia>(&body.items[0]);
  ASSERT_NE(media, nullptr);
  EXPECT_EQ(media->condition, "print");
  EXPECT_EQ(media->block, " a: b ");
  // An empty prelude opens no block: its text stays in the next prelude.
  const auto* rule = std::get_if<NestedRule>(&body.items[1]);
  ASSERT_NE(rule, nullptr);
  EXPECT_EQ(rule->selector, "{ c: d } .y");
  // Compared verbatim: both blocks are cut out, but the text around them stays apart, hence the
  // three spaces.
  EXPECT_EQ(body.declarations, "x: 1;   z: 2");
}

TEST(ResolveNestedSelectors, ReplacesEachAmpersandOrJoinsAsADescendant) {
  // Parents form the outer loop and nested selectors the inner one, which fixes the rule order.
  // ".x" has no ampersand, so it is joined with a space.
  EXPECT_EQ(resolve_nested_selectors("a, b", "&:hover, .x"),
            (std::vector<std::string>{"a:hover", "a .x", "b:hover", "b .x"}));
  EXPECT_EQ(resolve_nested_selectors("a b", "& > &"), (std::vector<std::string>{"a b > a b"}));
  // An escaped or quoted ampersand is plain text. Neither selector refers to its parent, so both
  // are joined as descendants.
  EXPECT_EQ(resolve_nested_selectors("a", ".x\\&, [t='&']"), (std::vector<std::string>{"a .x\\&", "a [t='&']"}));
  // Substitution is textual: two adjacent type selectors fuse into the single name "aa".
  EXPECT_EQ(resolve_nested_selectors("a", "&&"), (std::vector<std::string>{"aa"}));
}

TEST(NestedRules, ExpansionIsBounded) {
  {
    // 100 x 100 combinations: the first 4,096 rules are kept, with one warning.
    base::testing::LogCapture log(kStylesheetParseLogger);
    std::string parents;
    std::string children;
    for (int i = 0; i < 100; ++i) {
      parents += (i ? ", a" : "a") + std::to_string(i);
      children += (i ? ", & b" : "& b") + std::to_string(i);
    }
    const Texts flat = flatten(parents, " " + children + " { x: y } ");
    ASSERT_EQ(flat.size(), kMaxFlattenedRules);
    EXPECT_EQ(flat.front(), "a0 b0{x:y}");
    // With parents outermost, the last kept rule has index 4095 = 40 * 100 + 95, which is a40 with
    // b95.
    EXPECT_EQ(flat.back(), "a40 b95{x:y}");
    EXPECT_EQ(occurrences(log.text(), "CSS rule dropped: nesting expansion limit"), 1u) << log.text();
  }
  {
    // Each level doubles the selector: the resolved text is capped too.
    base::testing::LogCapture log(kStylesheetParseLogger);
    std::string block;
    // The declaration makes each level emit a rule, so the size of the result shows how deep
    // expansion got. Level n repeats "a" 2^n times, which is over a billion copies at level 30.
    for (int i = 0; i < 60; ++i) block += "x: y; & & { ";
    // The closing braces must match the 60 openings, since an unclosed block would be read as
    // declarations.
    block += std::string(60, '}');
    const Texts flat = flatten("a", block);
    EXPECT_LT(flat.size(), 30u);
    EXPECT_EQ(occurrences(log.text(), "CSS rule dropped: nesting expansion limit"), 1u) << log.text();
  }
  {
    // 100,000 nested blocks: everything below the block limit is dropped, nothing overflows.
    std::string block;
    for (int i = 0; i < 100'000; ++i) block += "b { ";
    block += "color: red";
    block += std::string(100'000, '}');
    std::vector<CssRule> rules;
    parse_nested_style_rule("a", block, rules, MediaCondition{});
    // The only declaration sits in the innermost block, so dropping the deep levels leaves nothing
    // to emit.
    EXPECT_TRUE(rules.empty());
    std::string shallow = "c: d; ";
    for (int i = 0; i < 100; ++i) shallow += "& { ";
    shallow += "color: red" + std::string(100, '}');
    // One hundred levels still fit. Only the outermost and innermost bodies have declarations,
    // giving two rules, both for "a".
    EXPECT_EQ(flatten("a", shallow).size(), 2u);
  }
}

}  // namespace
}  // namespace morva::web
