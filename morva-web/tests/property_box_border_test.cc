/*
 * Checks the parsers for box lengths, sizes, ratios and border values, and the margin, padding and
 * border shorthands that spread over the sides. Expected maps for four-sided shorthands take their
 * names from the property registry and pair them with values by index, so the order of sides in
 * the registry is part of what is tested. Logical shorthands and border-left are written out with
 * literal names instead. Results that stay calculation trees are compared through their printed
 * form.
 */
#include <gtest/gtest.h>

#include <array>
#include <limits>

#include "morva-web/style/values/border.h"
#include "morva-web/style/values/box_model.h"
#include "morva-web/style/values/registry.h"
#include "property_test_support.h"

namespace morva::web {
namespace {

using css::LengthUnit;

// The longhand names a shorthand lists in the registry, in its order.
std::array<std::string_view, 4> longhands_of(std::string_view shorthand) {
  // The lookup result is dereferenced without a check, so the name must be a registered shorthand
  // with at least four longhands; just the first four are used.
  const auto& names = shared_property_registry().find_shorthand(shorthand)->longhands;
  return {names.at(0), names.at(1), names.at(2), names.at(3)};
}

// The same width, style and colour on all four sides, as `border` gives them.
LonghandValues all_sides(const PropertyValue& width, const PropertyValue& style, const PropertyValue& color) {
  // Each round adds one side's width, style and colour, giving twelve longhands in all. A `border`
  // expansion that leaves one of them out therefore does not match.
  LonghandValues values;
  for (std::size_t i = 0; i < 4; ++i) {
    values.insert(longhands_of("border-width")[i], width);
    values.insert(longhands_of("border-style")[i], style);
    values.insert(longhands_of("border-color")[i], color);
  }
  return values;
}

// Name i gets value i, so callers must list the values in the order the registry lists the sides.
LonghandValues four(const std::array<std::string_view, 4>& names, const std::array<PropertyValue, 4>& values) {
  LonghandValues map;
  for (std::size_t i = 0; i < 4; ++i) map.insert(names[i], values[i]);
  return map;
}

TEST(BoxLengthTest, AutoLengthsPercentagesCalcAndClamp) {
  // Absolute units are converted while parsing: 12pt is 12 * 96 / 72 = 16px. A number without a
  // unit is refused unless it is 0. Letter case depends on the parser: parse_box_length takes
  // "AUTO" and parse_size takes "Min-Content", but parse_max_size refuses "NONE". Math functions
  // kept as text are still checked inside, so a missing operand, an angle such as 1deg or a fourth
  // clamp() argument refuses the whole value.
  expect_parser_cases({
      {parse_box_length, "AUTO", AutoValue()},
      {parse_box_length, "auto 5px", std::nullopt},
      {parse_box_length, "10px 20px", std::nullopt},
      {parse_box_length, "-10px", Px(-10)},
      {parse_box_length, "-5%", Pct(-5)},
      {parse_box_length, "12pt", Px(16)},
      {parse_box_length, "0", Zero()},
      {parse_box_length, "5", std::nullopt},
      {parse_box_length, "1foo", std::nullopt},
      {parse_size, "Min-Content", Kw("min-content")},
      {parse_size, "max-content", Kw("max-content")},
      // min() and max() are kept as written until the cascade knows what their units and percentages are.
      {parse_size, "max(10px, 5%)", Kw("max(10px, 5%)")},
      {parse_box_length, "MIN(10%, clamp(1px, 2em, 3vw))", Kw("MIN(10%, clamp(1px, 2em, 3vw))")},
      {parse_box_length, "clamp(1em, 10% + 2px, 9em)", Kw("clamp(1em, 10% + 2px, 9em)")},
      {parse_box_length, "min()", std::nullopt},
      {parse_box_length, "min(10% +)", std::nullopt},
      {parse_box_length, "max(10%,)", std::nullopt},
      {parse_box_length, "min(10%, red)", std::nullopt},
      {parse_box_length, "min(10% 20px)", std::nullopt},
      {parse_box_length, "max(10%, min(5px, 1deg))", std::nullopt},
      {parse_box_length, "min(clamp(10px, 50%), 5px)", std::nullopt},
      {parse_box_length, "clamp(10px, 50%, 20px, 30px)", std::nullopt},
      {parse_size, "Fit-Content", Kw("fit-content")},
      {parse_size, "-20px", Px(-20)},
      {parse_max_size, "none", Kw("none")},
      {parse_max_size, "NONE", std::nullopt},
      {parse_max_size, "fit-content", Kw("fit-content")},
  });
  // A percentage and a px length cannot be folded into one number at this stage, so the result
  // stays a tree and is compared as text.
  EXPECT_EQ(calc_text(parse_size("calc(100% - 20px)")), "Sub(Percent 100, Px 20)");
  // Here clamp() becomes a tree of its three arguments, unlike the clamp() in the table above,
  // which parse_box_length keeps as written.
  EXPECT_EQ(describe(parse_size("clamp(10px, 50%, 300px)")), "Clamp(Px 10, Percent 50, Px 300)");
}

TEST(BoxLengthTest, AspectRatioAndLineClamp) {
  constexpr float kInfinity = std::numeric_limits<float>::infinity();
  // A ratio is one number or two around a slash, divided at once: 16 / 9 is stored as about 1.78.
  // Zero on either side, a negative number, a unit and nan are all refused. A line clamp must be a
  // whole number of at least 1, or `none`.
  expect_parser_cases({
      {parse_aspect_ratio, "16 / 9", Num(16.0f / 9.0f)},
      {parse_aspect_ratio, "2", Num(2)},
      {parse_aspect_ratio, "AUTO", AutoValue()},
      {parse_aspect_ratio, "0/1", std::nullopt},
      {parse_aspect_ratio, "16/0", std::nullopt},
      {parse_aspect_ratio, "-1", std::nullopt},
      {parse_aspect_ratio, "16px/9", std::nullopt},
      {parse_aspect_ratio, "nan", std::nullopt},
      // Passes through; the cascade clamps it.
      {parse_aspect_ratio, "infinity", Num(kInfinity)},
      {parse_line_clamp, "3", Num(3)},
      {parse_line_clamp, "none", Kw("none")},
      {parse_line_clamp, "0", std::nullopt},
      {parse_line_clamp, "2.5", std::nullopt},
      {parse_line_clamp, "3px", std::nullopt},
  });
  // Nine significant digits are enough to identify a float, so this pins the exact rounded
  // quotient and not just a nearby value.
  EXPECT_EQ(describe(parse_aspect_ratio("16 / 9")), "Number 1.77777779");
}

TEST(BoxShorthandsTest, MarginsAndPaddingsSpreadOverTheSides) {
  // With three values the fourth side repeats the second: 1, 2, 3 becomes 1, 2, 3, 2.
  EXPECT_EQ(expand_margin("1px 2px 3px"), four(longhands_of("margin"), {Px(1), Px(2), Px(3), Px(2)}));
  EXPECT_EQ(expand_margin("1px 2px 3px 4px 5px"), std::nullopt);
  EXPECT_EQ(expand_margin(""), std::nullopt);
  EXPECT_EQ(expand_margin("1px bogus"), std::nullopt);
  // The spaces inside calc() do not split it, so there are two parts: 10px for top and bottom, the
  // calc() for right and left.
  const auto with_calc = expand_margin("10px calc(1px + 2%)");
  ASSERT_TRUE(with_calc.has_value());
  EXPECT_EQ(calc_text(*with_calc->find("margin-right")), "Add(Px 1, Percent 2)");
  EXPECT_EQ(calc_text(*with_calc->find("margin-left")), "Add(Px 1, Percent 2)");
  // A stray ")" between parts is dropped rather than read as a part.
  std::array<std::string_view, 4> parts;
  // The count is asserted before the entries are read, since only the first two are filled. The
  // space inside f(a b) does not start a new part.
  ASSERT_EQ(split_box_values(") 5px f(a b) )", parts), 2u);
  EXPECT_EQ(parts[0], "5px");
  EXPECT_EQ(parts[1], "f(a b)");
}

// Kept on purpose: the logical margin and padding shorthands set the physical longhands (left and right, top
// and bottom), never the logical ones.
TEST(BoxShorthandsTest, KeptOnPurposeLogicalShorthandsSetPhysicalSides) {
  // The first value goes to the left side and the second to the right; the expansion is given no
  // writing direction. One value serves both sides, and a third is refused because there are just
  // two sides to fill.
  EXPECT_EQ(expand_margin_inline("1px 2px"), values_of({{"margin-left", Px(1)}, {"margin-right", Px(2)}}));
  EXPECT_EQ(expand_margin_inline("auto"), values_of({{"margin-left", AutoValue()}, {"margin-right", AutoValue()}}));
  EXPECT_EQ(expand_margin_inline("1px 2px 3px"), std::nullopt);
  EXPECT_EQ(expand_margin_block("1px"), values_of({{"margin-top", Px(1)}, {"margin-bottom", Px(1)}}));
  EXPECT_EQ(expand_padding_inline("0 2px"), values_of({{"padding-left", Zero()}, {"padding-right", Px(2)}}));
  EXPECT_EQ(expand_padding_block("1px 2px"), values_of({{"padding-top", Px(1)}, {"padding-bottom", Px(2)}}));
}

TEST(BorderLonghandsTest, RadiusCollapseAndSpacing) {
  // A calc() whose units agree folds into a plain length, so calc(2px * 3) is simply 6px. For
  // border-spacing one or two lengths are allowed, and a pair is kept as one text; a percentage or
  // a calc() is refused.
  expect_parser_cases({
      {parse_border_radius, "10px 20px", Px(10)},
      {parse_border_radius, "50%", Pct(50)},
      {parse_border_radius, "-4px", Px(-4)},
      {parse_border_radius, "min(10px, 5%)", Kw("min(10px, 5%)")},
      {parse_border_radius, "max(10px, 5%)", std::nullopt},
      {parse_border_radius, "calc(2px * 3)", Px(6)},
      {parse_border_collapse, "collapse", Kw("collapse")},
      {parse_border_collapse, "Collapse", std::nullopt},
      {parse_border_spacing, "2px 4px", Kw("2px 4px")},
      {parse_border_spacing, "2px 4px 6px", std::nullopt},
      {parse_border_spacing, "5%", std::nullopt},
      {parse_border_spacing, "calc(2px)", std::nullopt},
  });
}

TEST(BorderShorthandsTest, PartsFillWidthStyleColourSlots) {
  const PropertyValue current = Kw("currentcolor");
  // Parts may come in any order, as each is recognised by its kind. A slot left empty gets its
  // default: 3px wide, style `none`, colour `currentcolor`.
  EXPECT_EQ(expand_border("solid red 2px"), all_sides(Px(2), Kw("solid"), Rgba(255, 0, 0)));
  EXPECT_EQ(expand_border("1px solid"), all_sides(Px(1), Kw("solid"), current));
  EXPECT_EQ(expand_border("red"), all_sides(Px(3), Kw("none"), Rgba(255, 0, 0)));
  EXPECT_EQ(expand_border("foo solid"), all_sides(Px(3), Kw("solid"), Kw("foo")));
  // A part that is not recognised does not refuse the value. It takes the colour slot if that is
  // free, otherwise the width: foo becomes the colour and bar the width. Below, 1px already holds
  // the width, so 2px lands in the colour.
  EXPECT_EQ(expand_border("solid foo bar"), all_sides(Kw("bar"), Kw("solid"), Kw("foo")));
  EXPECT_EQ(expand_border("1px 2px solid"), all_sides(Px(1), Kw("solid"), Kw("2px")));
  // Once a part finds no slot left to take, it is ignored: red already holds the colour, so blue
  // changes nothing. The word `extra` further down is dropped in the same way.
  EXPECT_EQ(expand_border("1px red blue solid"), all_sides(Px(1), Kw("solid"), Rgba(255, 0, 0)));
  EXPECT_EQ(expand_border(""), all_sides(Px(3), Kw("none"), current));
  EXPECT_EQ(expand_border("1px solid rgb(0, 0, 255) extra"), all_sides(Px(1), Kw("solid"), Rgba(0, 0, 255)));
  EXPECT_EQ(expand_border_left("thick dashed"),
            values_of({{"border-left-width", Px(5)}, {"border-left-style", Kw("dashed")},
                    {"border-left-color", current}}));
}

TEST(BorderShorthandsTest, SideListsOfWidthsColoursAndRadii) {
  EXPECT_EQ(expand_border_width("1px 2px 3px"), four(longhands_of("border-width"), {Px(1), Px(2), Px(3), Px(2)}));
  // A calc() is one value, white space and all.
  EXPECT_EQ(expand_border_width("calc(1px + 2px) thin"), four(longhands_of("border-width"), {Px(3), Px(1), Px(3), Px(1)}));
  EXPECT_EQ(expand_border_width("1px 2px 3px 4px 5px"), std::nullopt);
  EXPECT_EQ(expand_border_style("solid bogus"), std::nullopt);
  EXPECT_EQ(expand_border_color("red rgb(0, 0, 255)"),
            four(longhands_of("border-color"), {Rgba(255, 0, 0), Rgba(0, 0, 255), Rgba(255, 0, 0), Rgba(0, 0, 255)}));
  EXPECT_EQ(expand_border_color("currentcolor"), four(longhands_of("border-color"), {Kw("currentcolor"), Kw("currentcolor"),
                                                                Kw("currentcolor"), Kw("currentcolor")}));
  EXPECT_EQ(expand_border_color("a b c d e"), std::nullopt);
  EXPECT_EQ(expand_border_radius("10px 20px"), four(longhands_of("border-radius"), {Px(10), Px(20), Px(10), Px(20)}));
  // Horizontal and vertical radii: each corner keeps the smaller of its two, the same one as it stands.
  const PropertyValue ten_twenty = Kw("min(10px, 20px)");
  EXPECT_EQ(expand_border_radius("10px / 20px"),
            four(longhands_of("border-radius"), {ten_twenty, ten_twenty, ten_twenty, ten_twenty}));
  // Each half is spread over the corners before they are combined: 10, 5, 10, 5 against 20, 5, 20,
  // 5. Corners one and three differ and become a min(), while two and four are equal and stay a
  // plain 5px. The slash needs no spaces around it.
  EXPECT_EQ(expand_border_radius("10px 5px/20px 5px"),
            four(longhands_of("border-radius"), {ten_twenty, Px(5), ten_twenty, Px(5)}));
  EXPECT_EQ(expand_border_radius("calc(20px / 2)"), expand_border_radius("calc(20px / 2) calc(20px / 2)"))
      << "a division inside calc() is no slash of the shorthand";
  // The comparison above would also hold if both sides were refused, so this makes sure that a
  // value came out.
  EXPECT_TRUE(expand_border_radius("calc(20px / 2)").has_value());
  // Each half of the slash form needs one to four valid radii, so an empty half, an unknown word
  // or a fifth radius refuses the whole value.
  for (const char* refused : {"10px /", "/ 10px", "10px / x", "1px / 1px 2px 3px 4px 5px"}) {
    EXPECT_EQ(expand_border_radius(refused), std::nullopt) << refused;
  }
  EXPECT_EQ(expand_border_radius("1px 2px 3px 4px 5px"), std::nullopt);
  const PropertyValue min = Kw("min(10px, 5%)");
  EXPECT_EQ(expand_border_radius("min(10px, 5%)"), four(longhands_of("border-radius"), {min, min, min, min}));
}

}  // namespace
}  // namespace morva::web
