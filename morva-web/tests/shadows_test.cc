// box-shadow and text-shadow lists: items, tokens in any order, the lengths a shadow accepts, and what is dropped.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "morva-web/style/apply/shadows.h"
#include "morva-web/style/values/color_parse.h"

namespace morva::web {
namespace {

using css::BoxShadow;
using css::Color;
using css::TextShadow;

constexpr Color kRed = Color::rgba(255, 0, 0);

// The defaults stand for what the reader fills in when a token is absent: no blur, no spread,
// black and not inset. So `box(2, 3)` is the whole expectation for "2px 3px".
BoxShadow box(float x, float y, float blur = 0, float spread = 0, Color color = Color::black(), bool inset = false) {
  return BoxShadow{x, y, blur, spread, color, inset};
}

// Items are judged one by one: an item with fewer than two readable lengths is dropped and its
// neighbours stay. Inside an item, unreadable tokens are skipped without taking a length slot, so
// the 10% in "1px 1px 10% red" does not become the blur. A negative blur becomes 0, the last
// colour wins and a fifth length is ignored.
TEST(ShadowsTest, BoxShadowLists) {
  const Color half_black = *parse_color("rgba(0, 0, 0, 0.5)");
  const struct {
    std::string_view text;
    std::vector<BoxShadow> shadows;
  } cases[] = {
      {"none, 1px 1px red", {box(1, 1, 0, 0, kRed)}},
      {"2px 3px", {box(2, 3)}},
      {"INSET 0 0 4px 2px rgba(0, 0, 0, 0.5)", {box(0, 0, 4, 2, half_black, true)}},
      {"1px 2px -3px red", {box(1, 2, 0, 0, kRed)}},
      {"red 1px 2px", {box(1, 2, 0, 0, kRed)}},
      {"1px red 2px", {box(1, 2, 0, 0, kRed)}},
      {"1px 2px red blue", {box(1, 2, 0, 0, Color::rgba(0, 0, 255))}},
      {"5 5 red", {}},
      {"0 0 red", {box(0, 0, 0, 0, kRed)}},
      {"1px 1px 10% red", {box(1, 1, 0, 0, kRed)}},
      {"1pt 1in", {box(1.3333334f, 96)}},
      {"1em 2rem 1pc 3mm", {box(16, 32, 16, 3 * 96.0f / 25.4f)}},
      {"calc(1px + 2px) 2px calc(10% + 1px)", {box(3, 2)}},
      {"1px, 2px 3px", {box(2, 3)}},
      {"1px 2px 3px 4px 5px", {box(1, 2, 3, 4)}},
      {"1px\t2px  3px", {box(1, 2, 3)}},
      {"nonsense", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(read_box_shadows(c.text), c.shadows) << c.text;
}

TEST(ShadowsTest, TextShadowLists) {
  // A text shadow holds at most three lengths; the fourth is ignored and does not cost the item
  // its place in the list.
  EXPECT_EQ(read_text_shadows("1px 1px 1px 1px red"), (std::vector<TextShadow>{{1, 1, 1, kRed}}));
  // "inset" is no keyword of text shadows: an unreadable colour, ignored.
  EXPECT_EQ(read_text_shadows("inset 1px 1px"), (std::vector<TextShadow>{{1, 1, 0, Color::black()}}));
  EXPECT_EQ(read_text_shadows("1px, 2px 2px blue, none"), (std::vector<TextShadow>{{2, 2, 0, Color::rgba(0, 0, 255)}}));
}

// Both lists start non-empty, so an untouched list can be told from a cleared one. Inherit and
// Number values leave the list as it is, while any keyword text replaces it, even when nothing in
// that text can be read.
TEST(ShadowsTest, AppliersReplaceTheListFromKeywordTextOnly) {
  css::ComputedStyle style;
  style.box_shadow = {box(9, 9)};
  style.text_shadow = {TextShadow{9, 9, 0, kRed}};
  apply_box_shadow(style, PropertyValue::Inherit{});
  apply_text_shadow(style, PropertyValue::Number{0});
  EXPECT_EQ(style.box_shadow.size(), 1u);
  EXPECT_EQ(style.text_shadow.size(), 1u);

  // "3px" has a single length, so only the first item gets through, and it replaces the seeded
  // shadow instead of joining it.
  apply_box_shadow(style, PropertyValue::Keyword{"1px 2px red, 3px"});
  EXPECT_EQ(style.box_shadow, std::vector<BoxShadow>{box(1, 2, 0, 0, kRed)});
  apply_box_shadow(style, PropertyValue::Keyword{"none"});
  EXPECT_TRUE(style.box_shadow.empty());
  apply_text_shadow(style, PropertyValue::Keyword{"bogus"});
  EXPECT_TRUE(style.text_shadow.empty());
}

// A number without a unit counts as a length only when it is zero, and a calc() that contains a
// percentage has no pixel value.
TEST(ShadowsTest, LengthsAndTokens) {
  const struct {
    std::string_view token;
    std::optional<float> px;
  } lengths[] = {{"0", 0.0f},  {"-0", 0.0f},  {"0.0", 0.0f},  {"5", std::nullopt}, {"10%", std::nullopt},
                 {"-2px", -2}, {"2cm", 2 * 96.0f / 2.54f}, {"calc(10% + 1px)", std::nullopt},
                 {"red", std::nullopt}, {"px", std::nullopt}};
  for (const auto& l : lengths) EXPECT_EQ(parse_shadow_length(l.token), l.px) << l.token;

  // Spaces inside parentheses do not split, so a colour function stays one token.
  EXPECT_EQ(split_shadow_tokens("rgb(0, 0, 0, 0.5) 1px\t2px"),
            (std::vector<std::string_view>{"rgb(0, 0, 0, 0.5)", "1px", "2px"}));
  // Only spaces and tabs separate tokens here; a newline stays inside the token.
  EXPECT_EQ(split_shadow_tokens("1px\n2px"), (std::vector<std::string_view>{"1px\n2px"}));
}

}  // namespace
}  // namespace morva::web
