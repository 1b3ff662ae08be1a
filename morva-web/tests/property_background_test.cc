/*
 * Checks the parsers and the initial values of seven background longhands, then the `background`
 * shorthand that expands into them. Single values run through tables of parser, input and expected
 * result, where std::nullopt means the input is refused. Expected shorthand maps mostly come from
 * background_of, which fills what a test leaves out from background_initial_value, so a longhand
 * that the expansion forgets to reset breaks the comparison. Because those expectations lean on
 * that function, its results are pinned separately as literals.
 */
#include <gtest/gtest.h>

#include "morva-web/style/values/background.h"
#include "property_test_support.h"

namespace morva::web {
namespace {

using css::LengthUnit;

// The full shorthand result: the given longhands, every other one at its initial value.
LonghandValues background_of(std::initializer_list<std::pair<std::string_view, PropertyValue>> set) {
  LonghandValues values = values_of(set);
  // A test's own value wins: only names still missing are filled. Given just a red
  // background-color, the result has seven entries, six of them initial.
  for (const std::string_view name : {"background-color", "background-image", "background-size", "background-repeat",
                                      "background-position", "background-origin", "background-clip"}) {
    if (!values.contains(name)) values.insert(name, background_initial_value(name));
  }
  return values;
}

TEST(BackgroundLonghandsTest, InitialValues) {
  EXPECT_EQ(background_initial_value("background-color"), Rgba(0, 0, 0, 0));
  EXPECT_EQ(background_initial_value("background-image"), Kw("none"));
  EXPECT_EQ(background_initial_value("background-size"), AutoValue());
  EXPECT_EQ(background_initial_value("background-repeat"), Kw("repeat"));
  EXPECT_EQ(background_initial_value("background-position"), Kw("0% 0%"));
  EXPECT_EQ(background_initial_value("background-origin"), Kw("padding-box"));
  EXPECT_EQ(background_initial_value("background-clip"), Kw("border-box"));
}

TEST(BackgroundLonghandsTest, EdgeCases) {
  // A value of one part comes back typed, so "50%" is a percentage and "10px" a length, while one
  // of several parts is kept whole as text, as in "auto 10px". Part counts are limited: three
  // sizes or five positions refuse the value.
  expect_parser_cases({
      {parse_background_color, "CurrentColor", Kw("currentcolor")},
      {parse_background_color, "#fff", Rgba(255, 255, 255)},
      {parse_background_color, "bogus", std::nullopt},
      {parse_background_image, "url(a.png), linear-gradient(red, blue)", Kw("url(a.png), linear-gradient(red, blue)")},
      {parse_background_image, "url(a.png),, url(b.png)", std::nullopt},
      {parse_background_image, "url(a.png) no-repeat", std::nullopt},
      {parse_background_image, "repeating-linear-gradient(red, blue)", std::nullopt},
      {parse_background_image, "", Kw("")},
      {parse_background_image, "none", Kw("none")},
      {parse_background_size, "50%", Pct(50)},
      {parse_background_size, "-10px", std::nullopt},
      {parse_background_size, "-1em", Len(LengthUnit::Em, -1)},
      {parse_background_size, "-5%", std::nullopt},
      {parse_background_size, "auto 10px", Kw("auto 10px")},
      {parse_background_size, "auto -10px", std::nullopt},
      {parse_background_size, "1px 2px 3px", std::nullopt},
      {parse_background_size, "cover", Kw("cover")},
      {parse_background_size, "auto", AutoValue()},
      {parse_background_position, "10px", Px(10)},
      {parse_background_position, "left 10px top 5px", Kw("left 10px top 5px")},
      {parse_background_position, "top top", Kw("top top")},
      {parse_background_position, "center", Kw("center")},
      {parse_background_position, "a b c d e", std::nullopt},
      {parse_background_position, "1px 2px 3px 4px 5px", std::nullopt},
      {parse_background_position, "middle", std::nullopt},
      {parse_background_repeat, "repeat no-repeat", std::nullopt},
      {parse_background_repeat, "space", Kw("space")},
      {parse_background_clip, "text", Kw("text")},
      {parse_background_origin, "text", std::nullopt},
  });
}

// Kept on purpose: `background` reads only its simple form (no positions, no attachment) and resets every
// longhand it does not set.
TEST(BackgroundShorthandTest, KeptOnPurposeSimpleFormResetsEveryLonghandItDoesNotSet) {
  EXPECT_EQ(expand_background("red"), background_of({{"background-color", Rgba(255, 0, 0)}}));
  EXPECT_EQ(expand_background("none"),
            background_of({{"background-color", Rgba(0, 0, 0, 0)}, {"background-image", Kw("none")}}));
  // The size is what follows the slash. `center` is accepted but not stored, so
  // background-position is still expected at its initial "0% 0%".
  EXPECT_EQ(expand_background("url(a.png) center / cover no-repeat"),
            background_of({{"background-image", Kw("url(a.png)")},
                           {"background-size", Kw("cover")},
                           {"background-repeat", Kw("no-repeat")}}));
  // Two box keywords fill two longhands in order: the first is the origin, the second the clip.
  EXPECT_EQ(expand_background("padding-box content-box"),
            background_of({{"background-origin", Kw("padding-box")}, {"background-clip", Kw("content-box")}}));
  // The colour is taken out of the last layer, and the two image layers are joined again with ",
  // ".
  EXPECT_EQ(expand_background("url(a.png), url(b.png), blue"),
            background_of({{"background-color", Rgba(0, 0, 255)}, {"background-image", Kw("url(a.png), url(b.png)")}}));
  // An empty last layer: the image list is kept as its own parser reads it, without the joined ", ".
  const auto empty_last = expand_background("url(a.png),,");
  // This must stop the test on failure, because the next line dereferences the optional.
  ASSERT_TRUE(empty_last.has_value());
  EXPECT_EQ(*empty_last->find("background-image"), Kw("url(a.png),"));
  EXPECT_EQ(expand_background("10px 20px"), background_of({{"background-size", Px(10)}}));
  EXPECT_EQ(expand_background(""), background_of({{"background-image", Kw("")}}));
  // `text` is a clip keyword but no origin keyword, so the origin stays at its initial padding-box
  // and the later border-box ends up as the clip.
  EXPECT_EQ(expand_background("text border-box red"),
            background_of({{"background-clip", Kw("border-box")}, {"background-color", Rgba(255, 0, 0)}}));
}

TEST(BackgroundShorthandTest, VarReferenceAndInvalidValues) {
  // The expectation uses values_of, not background_of: with a var() reference the whole text is
  // stored under background-color alone and no other longhand is reset. Using background_of here
  // would add six entries that the expansion does not give.
  EXPECT_EQ(expand_background("var(--bg)"), values_of({{"background-color", Kw("var(--bg)")}}));
  EXPECT_EQ(expand_background("foo"), std::nullopt);
  EXPECT_EQ(expand_background("/"), std::nullopt);
}

}  // namespace
}  // namespace morva::web
