// Style rules: one rule per selector, dropped selectors and their warnings, specificity, interaction flags
// and interaction records.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "morva-base/testing/log_capture.h"
#include "morva-web/style/cascade/interaction_rules.h"
#include "morva-web/style/sheet/style_rule.h"
#include "style_rule_texts.h"

namespace morva::web {
namespace {

using testing::occurrences;

// Feeds selector lists and declaration blocks to add_style_rule and checks the rules it appends to
// the caller's vector and the warnings it logs. Further tests call the helpers directly: the comma
// splitter, the function that reads interaction flags off parsed selectors, and build_style_diff,
// which compares two computed styles. Tests of log text open a LogCapture before the call, since
// the warnings are read back from it afterwards. The helper below reduces a rule vector to its
// selector texts, so that one comparison checks count, order and trimming.
std::vector<std::string> selectors_of(const std::vector<CssRule>& rules) {
  std::vector<std::string> out;
  for (const CssRule& rule : rules) out.push_back(rule.selector_text);
  return out;
}

TEST(AddStyleRule, AddsOneRuleForEachSelectorThatParses) {
  base::testing::LogCapture log(kStylesheetParseLogger);
  std::vector<CssRule> rules;
  MediaCondition media;
  media.min_width = 600;
  add_style_rule(" h1, h2 ", " color: red; margin: 0 !important ", rules, media);
  ASSERT_EQ(selectors_of(rules), (std::vector<std::string>{"h1", "h2"}));
  // The two rules share one parse of the block, expanded to longhands once.
  EXPECT_EQ(rules[0].declarations, rules[1].declarations);
  EXPECT_EQ(rules[0].declarations->written,
            (std::vector<Declaration>{{"color", "red", false}, {"margin", "0", true}}));
  const auto& longhands = rules[0].declarations->longhands;
  // Five longhands come from two written declarations: color stays one, and margin expands to its
  // four sides. The size is asserted first because the checks below index up to 4.
  ASSERT_EQ(longhands.size(), 5u);
  EXPECT_EQ(longhands[0], (Declaration{"color", "red", false}));
  for (std::size_t i = 1; i < 5; ++i) {
    EXPECT_TRUE(longhands[i].name.starts_with("margin-")) << longhands[i].name;
    // The written "0" stays as it is in `written`, while the longhands hold the normalised "0px"
    // and inherit the !important of the shorthand.
    EXPECT_EQ(longhands[i].value, "0px");
    EXPECT_TRUE(longhands[i].important);
  }
  EXPECT_EQ(rules[1].media, media);
  EXPECT_EQ(rules[1].layer, 0u);
  EXPECT_EQ(rules[1].specificity, 1u);
  EXPECT_EQ(rules[1].parsed_selectors.selectors.size(), 1u);
  EXPECT_EQ(log.text(), "");
}

TEST(AddStyleRule, WarnsOncePerDroppedSelectorAndForAnEmptyList) {
  {
    base::testing::LogCapture log(kStylesheetParseLogger);
    std::vector<CssRule> rules;
    // The bad selector in the middle costs only itself: h1 and h2 still become rules, in order.
    // The total count of one below also proves that no warning about the entire list is added
    // while some selector survives.
    add_style_rule("h1, ::bogus, h2", " x: y ", rules, MediaCondition{});
    EXPECT_EQ(selectors_of(rules), (std::vector<std::string>{"h1", "h2"}));
    EXPECT_EQ(occurrences(log.text(), "CSS rule dropped: unparseable selector selector=\"::bogus\""), 1u) << log.text();
    EXPECT_EQ(occurrences(log.text(), "CSS rule dropped"), 1u) << log.text();
  }
  {
    base::testing::LogCapture log(kStylesheetParseLogger);
    std::vector<CssRule> rules;
    // With nothing left, two warnings are expected: one for the selector and one for the entire
    // list.
    add_style_rule("::bogus", " x: y ", rules, MediaCondition{});
    EXPECT_TRUE(rules.empty());
    EXPECT_EQ(occurrences(log.text(), "CSS rule dropped: unparseable selector"), 1u) << log.text();
    EXPECT_EQ(occurrences(log.text(), "CSS rule dropped: entire selector list unparseable selector_list=\"::bogus\""), 1u)
        << log.text();
  }
  {
    base::testing::LogCapture log(kStylesheetParseLogger);
    std::vector<CssRule> rules;
    // A lone comma splits into no selectors at all, so there is nothing to name in a per-selector
    // warning and only the warning about the entire list appears.
    add_style_rule(",", " x: y ", rules, MediaCondition{});
    EXPECT_TRUE(rules.empty());
    EXPECT_EQ(occurrences(log.text(), "CSS rule dropped: entire selector list unparseable"), 1u) << log.text();
    EXPECT_EQ(occurrences(log.text(), "CSS rule dropped"), 1u) << log.text();
  }
  {
    // A block without declarations and a blank selector add nothing and say nothing.
    base::testing::LogCapture log(kStylesheetParseLogger);
    std::vector<CssRule> rules;
    add_style_rule("h1", " ; ", rules, MediaCondition{});
    add_style_rule("h1", " ", rules, MediaCondition{});
    // The bad selector stays silent here because the block is empty, so an empty block must be
    // ruled out before selectors are reported.
    add_style_rule("::bogus", "", rules, MediaCondition{});
    add_style_rule("  ", "x: y", rules, MediaCondition{});
    EXPECT_TRUE(rules.empty());
    EXPECT_EQ(log.text(), "");
  }
}

TEST(AddStyleRule, PacksTheLargestSpecificity) {
  std::vector<CssRule> rules;
  add_style_rule("#a.b c, :is(#x, #y #z)", "x: y", rules, MediaCondition{});
  ASSERT_EQ(rules.size(), 2u);
  // Specificity is packed as ids << 20, classes << 10, types. One of each gives 1,048,576 + 1,024
  // + 1 = 1,049,601.
  EXPECT_EQ(rules[0].specificity, 1'049'601u);
  // :is() counts as its most specific argument: "#y #z" has two ids and beats "#x" with one.
  EXPECT_EQ(rules[1].specificity, 2u << 20);
}

TEST(SplitSelectorList, CutsAtTopLevelCommas) {
  // Commas inside parentheses or quotes do not cut, and the blank piece between the last two
  // commas is dropped.
  EXPECT_EQ(split_selector_list("a, b:is(c, d), [x=','] , ,e"),
            (std::vector<std::string_view>{"a", "b:is(c, d)", "[x=',']", "e"}));
  // An escaped comma does not cut either, and the parenthesis left open in ":not(a,b" keeps the
  // rest of the text in one piece.
  EXPECT_EQ(split_selector_list("a\\,b, [t=\"x,y\"], :not(a,b"),
            (std::vector<std::string_view>{"a\\,b", "[t=\"x,y\"]", ":not(a,b"}));
  EXPECT_TRUE(split_selector_list(" , ").empty());
}

TEST(SelectorInteractionFlags, SubjectStatesAndAncestorHover) {
  struct Case {
    std::string_view selector;
    std::uint8_t flags;
  };
  // The flags are bits: 1 for hover, 2 for the focus family and 4 for active on the subject, the
  // rightmost compound, and 8 for hover on a compound to its left. "a:hover+b:active" gives 8 + 4
  // = 12, so a sibling to the left counts like an ancestor. States inside :is() and :not() count
  // as well.
  const Case cases[] = {
      {"a:hover", 1},
      {"nav a:focus-visible", 2},
      {"button:not(:active)", 4},
      {"input:focus-within", 2},
      {"a:hover:active", 5},
      {"a:hover > b", 8},
      {"a:hover b", 8},
      {"a ~ b:is(:hover, .x:focus)", 3},
      {"li:nth-child(2n + 1):hover", 1},
      {"a:hover+b:active", 12},
      {"  a:hover  ", 1},
      {"p", 0},
      // Pseudo-class names ignore ASCII case.
      {"A:HOVER", 1},
      {"a:Focus-Visible", 2},
      {"NAV:Hover A:ACTIVE", 12},
      // A state named inside a string or an attribute value is no state.
      {"[title=':hover']", 0},
      {"a[data-x=\":focus\"] b", 0},
  };
  for (const Case& c : cases) {
    std::vector<CssRule> rules;
    add_style_rule(c.selector, "color: red", rules, MediaCondition{});
    ASSERT_EQ(rules.size(), 1U) << c.selector;
    EXPECT_EQ(rules[0].interaction_flags, c.flags) << c.selector;
    EXPECT_EQ(selector_interaction_flags(rules[0].parsed_selectors), c.flags) << c.selector;
    EXPECT_EQ(rules[0].state_dependent, c.flags != 0) << c.selector;
  }
}

TEST(StyleDiff, HoldsTheStateValuesWhereTheStylesDiffer) {
  const css::ComputedStyle base;
  EXPECT_TRUE(build_style_diff(base, base).empty());
  css::ComputedStyle hovered = base;
  hovered.color = css::Color::rgba(255, 0, 0);
  hovered.border.left.color = css::Color::rgba(0, 0, 255);
  hovered.font.weight = css::FontWeight{700.0f};
  hovered.width = css::LengthPercentageAuto::px(10);
  hovered.display = css::Display::Block;  // not a field interaction styling carries
  const StyleDiff diff = build_style_diff(base, hovered);
  StyleDiff expected;
  expected.color = css::Color::rgba(255, 0, 0);
  expected.border_left_color = css::Color::rgba(0, 0, 255);
  expected.font_weight = css::FontWeight{700.0f};
  expected.width = css::LengthPercentageAuto::px(10);
  // Comparing the whole struct also proves that nothing else was recorded, so the changed display
  // must leave no trace.
  EXPECT_EQ(diff, expected);
  // A set width going back to auto is a difference too: the field holds the absent value.
  const StyleDiff back = build_style_diff(hovered, base);
  // Two levels of optional are at work: the outer one says that the field differs, the inner one
  // is empty for auto. Testing only the inner value would confuse "back to auto" with "unchanged".
  ASSERT_TRUE(back.width.has_value());
  EXPECT_FALSE(back.width->has_value());
}

}  // namespace
}  // namespace morva::web
