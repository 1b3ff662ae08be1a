/*
 * Checks the shorthand expanders by calling each one directly, without the registry in between. An
 * expander takes the text of a value and gives a map of longhand values, or nothing when it
 * refuses the value. The maps are compared whole, so a longhand that should have been left out
 * fails a case just as a wrong value does. Much of what is fixed here is where the expanders
 * differ: some fill in the parts that are not given, some leave them out, and they treat extra or
 * repeated words differently.
 */
#include <gtest/gtest.h>

#include "morva-web/style/values/flex.h"
#include "morva-web/style/values/font.h"
#include "morva-web/style/values/outline_text.h"
#include "property_test_support.h"

namespace morva::web {
namespace {

using css::LengthUnit;

// An accepted `flex` value sets all three longhands, so each expected map has three entries. The
// basis is a full value because it may be a length, a percentage, a keyword or auto.
LonghandValues flex_of(float grow, float shrink, const PropertyValue& basis) {
  return values_of({{"flex-grow", Num(grow)}, {"flex-shrink", Num(shrink)}, {"flex-basis", basis}});
}

// Kept on purpose: `flex` takes only one word or exactly three.
TEST(FlexShorthandsTest, KeptOnPurposeFlexTakesOneOrThreeWords) {
  EXPECT_EQ(expand_flex("auto"), flex_of(1, 1, AutoValue()));
  EXPECT_EQ(expand_flex("none"), flex_of(0, 0, AutoValue()));
  // A single number is the grow factor, with shrink 1 and a basis of 0%. A single length, as in
  // the next line, is the basis, with both factors at 1.
  EXPECT_EQ(expand_flex("2"), flex_of(2, 1, Pct(0)));
  EXPECT_EQ(expand_flex("10px"), flex_of(1, 1, Px(10)));
  EXPECT_EQ(expand_flex("content"), flex_of(1, 1, Kw("content")));
  EXPECT_EQ(expand_flex("2 3 auto"), flex_of(2, 3, AutoValue()));
  // No sign test on the three-word form, although the flex-grow parser refuses -1.
  EXPECT_EQ(expand_flex("-1 1 auto"), flex_of(-1, 1, AutoValue()));
  // A basis with white space inside its parentheses is one word.
  EXPECT_EQ(expand_flex("0 0 min(25%, 10em)"), flex_of(0, 0, Kw("min(25%, 10em)")));
  // Split at every space this would be five words and be refused. The parentheses hold the
  // function together, so three are counted. Only acceptance is checked, not the value of the
  // basis.
  EXPECT_NE(expand_flex("1 1 clamp(1px, 2%, 3em)"), std::nullopt);
  EXPECT_NE(expand_flex("1 1 calc(50% - 1em)"), std::nullopt);
  // Two and four words are refused even when each word would be valid; the rest fail on a word
  // that is not understood.
  for (const std::string_view invalid : {"1 1", "1 100px", "1 2 3 4", "1 1 10q", "", "bogus"}) {
    EXPECT_EQ(expand_flex(invalid), std::nullopt) << invalid;
  }
}

TEST(FlexShorthandsTest, FlexFlowGapAndPlace) {
  const auto both = values_of({{"flex-direction", Kw("column")}, {"flex-wrap", Kw("wrap")}});
  EXPECT_EQ(expand_flex_flow("column wrap"), both);
  // Direction and wrap are told apart by the word itself, so their order does not matter.
  EXPECT_EQ(expand_flex_flow("wrap column"), both);
  // The later of two directions replaces the earlier one.
  EXPECT_EQ(expand_flex_flow("row column"), values_of({{"flex-direction", Kw("column")}}));
  EXPECT_EQ(expand_flex_flow("bogus"), std::nullopt);
  // An unknown word is passed over as long as another one sets something; alone, as in the line
  // before, it gives nothing.
  EXPECT_EQ(expand_flex_flow("bogus wrap"), values_of({{"flex-wrap", Kw("wrap")}}));

  // The first word is the row gap, the second the column gap; a single word sets both.
  EXPECT_EQ(expand_gap("10px 20%"), values_of({{"row-gap", Px(10)}, {"column-gap", Pct(20)}}));
  EXPECT_EQ(expand_gap("normal"), values_of({{"row-gap", Kw("normal")}, {"column-gap", Kw("normal")}}));
  // The calc is reduced to 1px + 2px = 3px for the row gap, which happens to equal the second
  // word.
  EXPECT_EQ(expand_gap("calc(1px + 2px) 3px"), values_of({{"row-gap", Px(3)}, {"column-gap", Px(3)}}));
  EXPECT_EQ(expand_gap("1px 2px 3px"), std::nullopt);

  EXPECT_EQ(expand_place_items("center"), values_of({{"align-items", Kw("center")}, {"justify-items", Kw("center")}}));
  // `space-between` distributes content and is no item alignment, so it is refused here but
  // accepted by `place-content` below.
  EXPECT_EQ(expand_place_items("center space-between"), std::nullopt);
  EXPECT_EQ(expand_place_content("space-between center"),
            values_of({{"align-content", Kw("space-between")}, {"justify-content", Kw("center")}}));
  EXPECT_EQ(expand_place_content("normal"), std::nullopt);
  // The align longhand takes the first word and the justify longhand the second.
  EXPECT_EQ(expand_place_self("auto end"), values_of({{"align-self", AutoValue()}, {"justify-self", Kw("end")}}));
  EXPECT_EQ(expand_place_self("a b c"), std::nullopt);
}

// Kept on purpose: the logical inset shorthands set the physical sides; no writing mode is consulted.
TEST(FlexShorthandsTest, KeptOnPurposeLogicalInsetsSetPhysicalSides) {
  // With three words, left takes the value of right: top 1px, right 2px, bottom 3px, left 2px.
  EXPECT_EQ(expand_inset("1px 2px 3px"),
            values_of({{"top", Px(1)}, {"right", Px(2)}, {"bottom", Px(3)}, {"left", Px(2)}}));
  EXPECT_EQ(expand_inset("auto"),
            values_of({{"top", AutoValue()}, {"right", AutoValue()}, {"bottom", AutoValue()}, {"left", AutoValue()}}));
  EXPECT_EQ(expand_inset("auto 10%"),
            values_of({{"top", AutoValue()}, {"right", Pct(10)}, {"bottom", AutoValue()}, {"left", Pct(10)}}));
  EXPECT_EQ(expand_inset("1px 2px 3px 4px 5px"), std::nullopt);
  // One bad word rejects the whole value, so no side is set from the good one.
  EXPECT_EQ(expand_inset("1px bogus"), std::nullopt);
  // Only the first two words are used here; further ones are dropped, whereas `inset` refuses a
  // fifth word.
  EXPECT_EQ(expand_inset_inline("1px 2px 3px"), values_of({{"left", Px(1)}, {"right", Px(2)}}));
  EXPECT_EQ(expand_inset_block("5px"), values_of({{"top", Px(5)}, {"bottom", Px(5)}}));
}

TEST(OutlineTextShorthandsTest, OverflowAndOutline) {
  EXPECT_EQ(expand_overflow("hidden"), values_of({{"overflow-x", Kw("hidden")}, {"overflow-y", Kw("hidden")}}));
  // The first word is the horizontal axis, the second the vertical one.
  EXPECT_EQ(expand_overflow("hidden auto"), values_of({{"overflow-x", Kw("hidden")}, {"overflow-y", Kw("auto")}}));
  EXPECT_EQ(expand_overflow("hidden auto scroll"), std::nullopt);
  EXPECT_EQ(expand_overflow("hidden bogus"), std::nullopt);

  EXPECT_EQ(expand_outline("2px dashed red"),
            values_of({{"outline-width", Px(2)}, {"outline-style", Kw("dashed")}, {"outline-color", Rgba(255, 0, 0)}}));
  // Parts that are not given are left out of the map and not reset to their initial values.
  EXPECT_EQ(expand_outline("red"), values_of({{"outline-color", Rgba(255, 0, 0)}}));
  EXPECT_EQ(expand_outline("1px solid currentcolor"),
            values_of({{"outline-width", Px(1)}, {"outline-style", Kw("solid")},
                       {"outline-color", Kw("currentcolor")}}));
  // Each part is filled once. With the style already taken, the second `solid` falls through to
  // the colour, which keeps it as a keyword.
  EXPECT_EQ(expand_outline("solid solid"),
            values_of({{"outline-style", Kw("solid")}, {"outline-color", Kw("solid")}}));
  EXPECT_EQ(expand_outline("1px 2px"), values_of({{"outline-width", Px(1)}, {"outline-color", Kw("2px")}}));
  // `thin` is 1px. The width is then taken, so `thick` ends up as the colour text and is not
  // turned into a length.
  EXPECT_EQ(expand_outline("thin thick"), values_of({{"outline-width", Px(1)}, {"outline-color", Kw("thick")}}));
  EXPECT_EQ(expand_outline("none"), values_of({{"outline-style", Kw("none")}}));
  // A bare 0 counts as a width, while `none` in the line before is a style.
  EXPECT_EQ(expand_outline("0"), values_of({{"outline-width", Zero()}}));
  EXPECT_EQ(expand_outline("  "), std::nullopt);
}

TEST(OutlineTextShorthandsTest, ScrollMarginAndContainer) {
  EXPECT_EQ(expand_scroll_margin_block("10px"),
            values_of({{"scroll-margin-block-start", Px(10)}, {"scroll-margin-block-end", Px(10)}}));
  EXPECT_EQ(expand_scroll_margin_block("10px 20px"),
            values_of({{"scroll-margin-block-start", Px(10)}, {"scroll-margin-block-end", Px(20)}}));
  // The scroll margins take lengths only, so a percentage rejects the value.
  EXPECT_EQ(expand_scroll_margin_block("10%"), std::nullopt);

  // A name without a type also sets the type, to `normal`.
  EXPECT_EQ(expand_container("none"), values_of({{"container-name", Kw("none")}, {"container-type", Kw("normal")}}));
  EXPECT_EQ(expand_container("sidebar"),
            values_of({{"container-name", Kw("sidebar")}, {"container-type", Kw("normal")}}));
  // A lone word that is a container type is read as the type, and no name is set.
  EXPECT_EQ(expand_container("inline-size"), values_of({{"container-type", Kw("inline-size")}}));
  EXPECT_EQ(expand_container("card / size"), values_of({{"container-name", Kw("card")}, {"container-type", Kw("size")}}));
  // The name in front of the slash must be exactly one word: two are refused here, and none in the
  // next line.
  EXPECT_EQ(expand_container("a b / size"), std::nullopt);
  EXPECT_EQ(expand_container("/ size"), std::nullopt);
  EXPECT_EQ(expand_container(""), std::nullopt);
}

// Kept on purpose: `text-decoration` takes only its line and style, so a colour rejects the whole value.
TEST(OutlineTextShorthandsTest, KeptOnPurposeTextDecorationSimpleFormAndTextWrap) {
  const auto both = values_of({{"text-decoration-line", Kw("underline")}, {"text-decoration-style", Kw("dotted")}});
  EXPECT_EQ(expand_text_decoration("underline dotted"), both);
  EXPECT_EQ(expand_text_decoration("dotted underline"), both);
  EXPECT_EQ(expand_text_decoration("none"), values_of({{"text-decoration-line", Kw("none")}}));
  // Two line words are refused and not combined, though CSS allows both together.
  EXPECT_EQ(expand_text_decoration("underline overline"), std::nullopt);
  // A colour and a thickness are read, each once, and set nothing.
  EXPECT_EQ(expand_text_decoration("underline 3px dotted #3182ce"), both);
  EXPECT_EQ(expand_text_decoration("red underline"), values_of({{"text-decoration-line", Kw("underline")}}));
  // A second colour is refused, and so is a second thickness in the next line, although neither
  // would set a longhand.
  EXPECT_EQ(expand_text_decoration("underline red blue"), std::nullopt);
  EXPECT_EQ(expand_text_decoration("underline 1px 2px"), std::nullopt);

  // Both longhands are set whichever word is given: a missing mode becomes `wrap`, a missing style
  // `auto`.
  EXPECT_EQ(expand_text_wrap("balance"), values_of({{"text-wrap-mode", Kw("wrap")}, {"text-wrap-style", Kw("balance")}}));
  EXPECT_EQ(expand_text_wrap("nowrap"), values_of({{"text-wrap-mode", Kw("nowrap")}, {"text-wrap-style", Kw("auto")}}));
  EXPECT_EQ(expand_text_wrap("pretty nowrap"),
            values_of({{"text-wrap-mode", Kw("nowrap")}, {"text-wrap-style", Kw("pretty")}}));
  // Two words for the same longhand contradict each other and reject the value; in `flex-flow` the
  // later one wins.
  EXPECT_EQ(expand_text_wrap("wrap nowrap"), std::nullopt);
  EXPECT_EQ(expand_text_wrap("Wrap"), std::nullopt);
  EXPECT_EQ(expand_text_wrap(""), std::nullopt);
}

// Kept on purpose: `font` takes only its simple form, [style] [weight] size[/line-height] family.
TEST(FontShorthandTest, KeptOnPurposeSimpleForm) {
  // `bold` is stored as the number 700. The family is the rest of the text after the size, commas
  // included.
  EXPECT_EQ(expand_font("italic bold 12px/1.5 Georgia, serif"),
            values_of({{"font-style", Kw("italic")}, {"font-weight", Num(700)}, {"font-size", Px(12)},
                       {"line-height", Num(1.5)}, {"font-family", Kw("Georgia, serif")}}));
  // A plain number in front of the size is the weight; the size is the word that has a unit.
  EXPECT_EQ(expand_font("700 1em/normal Arial"),
            values_of({{"font-weight", Num(700)}, {"font-size", Len(LengthUnit::Em, 1)},
                       {"line-height", Kw("normal")}, {"font-family", Kw("Arial")}}));
  // A system font word standing alone becomes the family, with no size set.
  EXPECT_EQ(expand_font("caption"), values_of({{"font-family", Kw("caption")}}));
  // A slash with nothing behind it is accepted and sets no line height.
  EXPECT_EQ(expand_font("12px/ serif"), values_of({{"font-size", Px(12)}, {"font-family", Kw("serif")}}));
  // The size ends at the first space, so a line height is found only when it is joined to the
  // size. Here the slash and the number become part of the family.
  EXPECT_EQ(expand_font("12px / 1.5 serif"), values_of({{"font-size", Px(12)}, {"font-family", Kw("/ 1.5 serif")}}));
  // Runs of white space in the family become one space, inside the quotes too, and the tab after
  // the comma becomes a space.
  EXPECT_EQ(expand_font("12px \"Open   Sans\",\tserif"),
            values_of({{"font-size", Px(12)}, {"font-family", Kw("\"Open Sans\", serif")}}));
  // Style, variant, weight and stretch in any order; the variant and stretch words set nothing.
  EXPECT_EQ(expand_font("bold italic 12px serif"),
            values_of({{"font-style", Kw("italic")}, {"font-weight", Num(700)}, {"font-size", Px(12)},
                       {"font-family", Kw("serif")}}));
  // `normal` sets nothing either, so neither font-style nor font-weight has an entry.
  EXPECT_EQ(expand_font("normal small-caps condensed 12px serif"),
            values_of({{"font-size", Px(12)}, {"font-family", Kw("serif")}}));
  // A weight the weight parser refuses is read as the size, which fails.
  EXPECT_EQ(expand_font("2000 12px serif"), std::nullopt);
  // A repeated style, weight or variant word is refused, and so is a size without a family. The
  // system font words are matched by exact case.
  for (const std::string_view invalid :
       {"Caption", "bold bold 12px serif", "small-caps small-caps 12px serif", "12px", "bold", "", "  "}) {
    EXPECT_EQ(expand_font(invalid), std::nullopt) << invalid;
  }
}

}  // namespace
}  // namespace morva::web
