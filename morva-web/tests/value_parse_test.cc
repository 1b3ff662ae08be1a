/*
 * Pins down two steps of reading a style value: splitting it into parts at white space outside
 * parentheses, and expanding one to four length tokens into four sides. The split returns views
 * and takes unbalanced parentheses as they come. The side parser is stricter and gives an empty
 * optional when the value does not fit.
 */
#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "morva-web/style/values/value_parse.h"

namespace morva::web {
namespace {

using Parts = std::vector<std::string_view>;

TEST(SplitTopLevelWhitespace, SeparatesOnUnicodeWhiteSpaceOutsideParentheses) {
  // An unclosed parenthesis holds everything up to the end in one part, as in "f(a b". A stray
  // closing one does not upset the depth, so "a) b" still splits.
  const std::pair<std::string_view, Parts> cases[] = {
      {"calc(1px + 2px) 3px", {"calc(1px + 2px)", "3px"}},
      {"f(a b", {"f(a b"}},
      {"1px solid rgb(0, 0, 0)", {"1px", "solid", "rgb(0, 0, 0)"}},
      {"  a   b  ", {"a", "b"}},
      {"a\u00A0b\u2003c\td", {"a", "b", "c", "d"}},
      {"", {}},
      {"a) b", {"a)", "b"}},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(split_top_level_whitespace(text), expected) << text;
}

LengthToken px(float v) { return LengthToken{css::Length::px(v)}; }
LengthToken percent(float v) { return LengthToken{v}; }

TEST(ParseFourSides, ExpandsOneToFourValues) {
  EXPECT_EQ(parse_four_sides("10px 20%"), (FourSides{px(10), percent(20), px(10), percent(20)}));
  // With three values the left side copies the right one, here 2px.
  EXPECT_EQ(parse_four_sides("1px 2px 3px"), (FourSides{px(1), px(2), px(3), px(2)}));
  EXPECT_EQ(parse_four_sides("1px 2px 3px 4px"), (FourSides{px(1), px(2), px(3), px(4)}));
  EXPECT_EQ(parse_four_sides(" 0 "),
            (FourSides{LengthToken{css::Length::zero()}, LengthToken{css::Length::zero()},
                       LengthToken{css::Length::zero()}, LengthToken{css::Length::zero()}}));
  EXPECT_EQ(parse_four_sides("2em"), (FourSides{LengthToken{css::Length::of(css::LengthUnit::Em, 2)},
                                                  LengthToken{css::Length::of(css::LengthUnit::Em, 2)},
                                                  LengthToken{css::Length::of(css::LengthUnit::Em, 2)},
                                                  LengthToken{css::Length::of(css::LengthUnit::Em, 2)}}));
}

TEST(ParseFourSides, RejectsWhatIsNotOneToFourLengthTokens) {
  // One bad token rejects the whole value. A bare 5 fails for want of a unit, though 0 passes
  // above.
  for (const std::string_view text : {"1px 2px 3px 4px 5px", "", "auto", "calc(1px)", "1px auto", "5"}) {
    EXPECT_FALSE(parse_four_sides(text).has_value()) << text;
  }
}

}  // namespace
}  // namespace morva::web
