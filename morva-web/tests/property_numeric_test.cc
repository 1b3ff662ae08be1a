/*
 * Checks the parsers for numbers, lengths, colours and font values, from the single-token readers
 * up to the longhands. Tables pair a parser and its input with the typed result, which shows when
 * a value becomes a plain number or length and when it stays a keyword. Mixed-unit calculations
 * stay trees and are compared as printed text. Several ranges are deliberately left open at this
 * stage, since clamping happens when the value is applied.
 */
#include <gtest/gtest.h>

#include <limits>

#include "morva-web/style/values/numeric_longhands.h"
#include "property_test_support.h"

namespace morva::web {
namespace {

using css::LengthUnit;

TEST(LengthTokenTest, ReadsOneLengthTokenOnly) {
  // Only the first token counts, so "3px 4px" reads as 3px and a caller that allows just one value
  // has to check the rest itself. Comments before the token are skipped, and 1in is converted to
  // 96px. Units must be in lower case, and 0 is the one number that needs none.
  EXPECT_EQ(parse_length("3px 4px"), css::Length::px(3));
  EXPECT_EQ(parse_length("-3px"), css::Length::px(-3));
  EXPECT_EQ(parse_length("-0"), css::Length::zero());
  EXPECT_EQ(parse_length("2em"), css::Length::of(LengthUnit::Em, 2));
  EXPECT_EQ(parse_length("/**/1in"), css::Length::px(96));
  EXPECT_EQ(parse_length("5"), std::nullopt);
  EXPECT_EQ(parse_length("5%"), std::nullopt);
  EXPECT_EQ(parse_length("2PX"), std::nullopt);
  EXPECT_EQ(parse_length(""), std::nullopt);
  // The same rule holds for numbers: the 2 is left unread. A number joined to a unit or a percent
  // sign is another kind of token and is refused.
  EXPECT_EQ(parse_number("1.5 2"), 1.5f);
  EXPECT_EQ(parse_number("+.5"), 0.5f);
  EXPECT_EQ(parse_number("1px"), std::nullopt);
  EXPECT_EQ(parse_number("50%"), std::nullopt);
}

TEST(NumericLonghandsTest, OpacityColoursAndWidths) {
  // An opacity percentage is divided by 100, so 150% and 1.5 give the same number. Line widths
  // turn their keywords into 1, 3 and 5px, and 1pt into 96 / 72 px. A calc() cannot bring in what
  // the longhand refuses: calc(50%) fails just as 10% does. `auto` ignores letter case for the
  // accent colour but not for the tap highlight.
  expect_parser_cases({
      {parse_opacity, "150%", Num(1.5)},
      {parse_opacity, "1.5", Num(1.5)},  // clamped when applied, as a percentage above 100% is
      {parse_opacity, "-0.02", Num(-0.02f)},
      {parse_opacity, "0.5", Num(0.5)},
      {parse_opacity, ".5", Num(0.5)},
      {parse_opacity, "50 %", std::nullopt},
      {parse_opacity, "nan", std::nullopt},
      {parse_line_width, "thin", Px(1)},
      {parse_line_width, "medium", Px(3)},
      {parse_line_width, "thick", Px(5)},
      {parse_line_width, "10%", std::nullopt},
      {parse_line_width, "-2px", Px(-2)},
      {parse_line_width, "2PX", std::nullopt},
      {parse_line_width, "1in", Px(96)},
      {parse_line_width, "1pt", Px(96.0f / 72.0f)},
      {parse_line_width, "calc(2px + 3px)", Px(5)},
      {parse_line_width, "calc(50%)", std::nullopt},
      {parse_outline_offset, "3px 4px", Px(3)},
      {parse_outline_offset, "0", Zero()},
      {parse_outline_offset, "5", std::nullopt},
      {parse_color_value, "CurrentColor", Kw("currentcolor")},
      {parse_color_value, " #ccc ", Rgba(204, 204, 204)},
      {parse_accent_color, "AUTO", Kw("auto")},
      {parse_accent_color, "red", Rgba(255, 0, 0)},
      {parse_tap_highlight_color, "auto", Kw("auto")},
      {parse_tap_highlight_color, "AUTO", std::nullopt},
      {parse_tap_highlight_color, "transparent", Rgba(0, 0, 0, 0)},
      {parse_scroll_margin, "10%", std::nullopt},
      {parse_scroll_margin, "1rem", Len(LengthUnit::Rem, 1)},
  });
  // The size of an em is not known while parsing, so the sum cannot fold as 2px + 3px does above.
  EXPECT_EQ(calc_text(parse_line_width("calc(1px + 1em)")), "Add(Px 1, Em 1)");
}

TEST(NumericLonghandsTest, ZIndexFlexOrderAndInsets) {
  constexpr float kInfinity = std::numeric_limits<float>::infinity();
  // For z-index the only calc() accepted here is a signed or unsigned infinity. That word may be
  // in any letter case, but `calc` itself must be lower case. Fractions are kept, so 2.5 is not
  // rounded by the parser. A flex factor refuses negative numbers, while order takes them.
  expect_parser_cases({
      {parse_z_index, "calc(-INFINITY)", Num(-kInfinity)},
      {parse_z_index, "calc( infinity )", Num(kInfinity)},
      {parse_z_index, "calc(+Infinity)", Num(kInfinity)},
      {parse_z_index, "CALC(infinity)", std::nullopt},
      {parse_z_index, "calc(5)", std::nullopt},
      {parse_z_index, "2.5", Num(2.5)},
      {parse_z_index, "-1", Num(-1)},
      {parse_z_index, "auto", AutoValue()},
      {parse_flex_factor, "-1", std::nullopt},
      {parse_flex_factor, "0", Num(0)},
      {parse_order, "-1", Num(-1)},
      {parse_flex_basis, "content", Kw("content")},
      {parse_flex_basis, "auto", AutoValue()},
      {parse_flex_basis, "10%", Pct(10)},
      {parse_gap, "normal", Kw("normal")},
      {parse_gap, "1em", Len(LengthUnit::Em, 1)},
      {parse_inset, "auto", AutoValue()},
      {parse_inset, "-5%", Pct(-5)},
      {parse_inset, "Auto", AutoValue()},
      {parse_inset, "min(10px, 5%)", Kw("min(10px, 5%)")},
      {parse_inset, "10px 5px", std::nullopt},
      {parse_spacing, "normal", Kw("normal")},
      {parse_spacing, "0.1em", Len(LengthUnit::Em, 0.1f)},
      {parse_spacing, "10%", std::nullopt},
  });
}

TEST(NumericLonghandsTest, TextAndLineHeight) {
  // A number and a percentage stay different kinds for line-height: 1.5 is a number and 150% a
  // percentage, though they describe the same ratio. A calc() without units folds to a number, and
  // one with px alone folds to a length.
  expect_parser_cases({
      {parse_line_height, "1.5", Num(1.5)},
      {parse_line_height, "150%", Pct(150)},
      {parse_line_height, "20px", Px(20)},
      {parse_line_height, "normal", Kw("normal")},
      {parse_line_height, "calc(1.5)", Num(1.5)},
      {parse_line_height, "calc(1.5 * 1)", Num(1.5)},
      {parse_line_height, "calc(10px + 2px)", Px(12)},
      {parse_vertical_align, "text-top", Kw("text-top")},
      {parse_vertical_align, "-10%", Pct(-10)},
      {parse_vertical_align, "2px", Px(2)},
      {parse_vertical_align, "center", std::nullopt},
      {parse_tab_size, "-4", std::nullopt},
      {parse_tab_size, "4", Num(4)},
      {parse_tab_size, "2em", Len(LengthUnit::Em, 2)},
      {parse_text_size_adjust, "none", Kw("none")},
      {parse_text_size_adjust, "80%", Pct(80)},
      {parse_text_size_adjust, "-2", Num(-2)},
      {parse_text_underline_offset, "auto", Kw("auto")},
      {parse_text_underline_offset, "10%", Pct(10)},
      {parse_text_underline_offset, "0.2em", Len(LengthUnit::Em, 0.2f)},
  });
  EXPECT_EQ(calc_text(parse_line_height("calc(1em + 2px)")), "Add(Em 1, Px 2)");
  // This looks at the text itself: digits and a division pass, while an exponent, a percent sign
  // or an upper-case CALC gives false.
  EXPECT_TRUE(is_unitless_calc("calc(2 / 3)"));
  EXPECT_FALSE(is_unitless_calc("calc(1e1)"));
  EXPECT_FALSE(is_unitless_calc("calc(50%)"));
  EXPECT_FALSE(is_unitless_calc("CALC(1)"));
}

TEST(NumericLonghandsTest, FontSizeAndWeight) {
  // Size keywords become fixed px values around medium = 16px, but `larger` stays a keyword
  // because it depends on the inherited size. For the same reason `bolder` is kept, while `normal`
  // and `bold` become 400 and 700. Weights run from 1 to 1000 with both ends included, so 0 and
  // 1001 are refused.
  expect_parser_cases({
      {parse_font_size, "medium", Px(16)},
      {parse_font_size, "xx-small", Px(9)},
      {parse_font_size, "xx-large", Px(32)},
      {parse_font_size, "xxx-large", std::nullopt},
      {parse_font_size, "larger", Kw("larger")},
      {parse_font_size, "12px", Px(12)},
      {parse_font_size, "-12px", std::nullopt},  // negative sizes are invalid
      {parse_font_size, "-1em", std::nullopt},
      {parse_font_size, "-5%", std::nullopt},
      {parse_font_size, "0", Zero()},
      {parse_font_size, "calc(10px - 20px)", Px(-10)},  // valid; clamped to 0 when applied
      {parse_font_size, "120%", Pct(120)},
      {parse_font_size, "calc(10px + 2px)", Px(12)},
      {parse_font_size, "calc(50% + 0%)", Pct(50)},
      {parse_font_size, "Medium", std::nullopt},
      {parse_font_weight, "bold", Num(700)},
      {parse_font_weight, "normal", Num(400)},
      {parse_font_weight, "bolder", Kw("bolder")},
      {parse_font_weight, "1000", Num(1000)},
      {parse_font_weight, "1", Num(1)},
      {parse_font_weight, "600", Num(600)},
      {parse_font_weight, "1001", std::nullopt},
      {parse_font_weight, "0", std::nullopt},
      {parse_font_weight, "BOLD", std::nullopt},
      {parse_font_weight, "nan", std::nullopt},
  });
  // A calc() nested in clamp() keeps its own node, since rem and vw are resolved only later. The
  // presence check comes before the dereference.
  const auto clamp = parse_font_size("clamp(1rem, calc(2vw + 1px), 3rem)");
  ASSERT_TRUE(clamp.has_value());
  EXPECT_EQ(describe(*clamp), "Clamp(Rem 1, Add(Vw 2, Px 1), Rem 3)");
}

}  // namespace
}  // namespace morva::web
