// The conversions shared by the declaration appliers and the small readers beside them.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "morva-web/style/apply/helpers.h"
#include "morva-web/style/values/calc.h"
#include "morva-web/style/values/lengths.h"
#include "morva-web/style/values/value_parse.h"
#include "morva-web/tests/resolve_test_support.h"
#include "morva-web/util/numbers.h"

namespace morva::web {
namespace {

using testing::declared;
using testing::length_percentage_text;
using testing::length_text;

// Checks the conversions that turn parsed values and raw text into pixels, percentages and
// keywords, then the small readers for angles, positions, font settings and integers. The tests
// are mostly tables whose rows print their text on failure, and results are often compared as
// short strings such as "20px" or "zero". Font size and viewport are passed in explicitly, so
// expected numbers can be worked out from the row and the call. The recurring question is what a
// failed conversion yields: an empty optional in some functions, zero in others.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
// One vw is 8 px and one vh is 6 px, so vmin follows the height and vmax the width.
constexpr Viewport kViewport{800.0f, 600.0f};

// The text must be a calc() that the parser keeps as a Calc value. The node is returned by value
// because the parsed value it belongs to is local.
CalcNode tree(std::string_view text) {
  const auto value = parse_length_percentage(text);
  EXPECT_TRUE(value && value->get_if<PropertyValue::Calc>()) << text;
  return value->get_if<PropertyValue::Calc>()->tree;
}

TEST(ResolveLengths, UnitRuleConvertsEveryUnitAndLetsANanViewportSideGiveWay) {
  struct Case {
    css::LengthUnit unit;
    Viewport viewport;
    float px;
  };
  using U = css::LengthUnit;
  // Three units at a 10 px font: em gives 30, while rem gives 3 * 16 = 48 whatever the font size.
  // In the last two rows one side is NaN and the other is used alone, so 3vmin of 500 is 15 and
  // 3vmax of 700 is 21.
  const Case cases[] = {
      {U::Px, kViewport, 3}, {U::Em, kViewport, 30}, {U::Rem, kViewport, 48}, {U::Vw, kViewport, 24},
      {U::Vh, kViewport, 18}, {U::Vmin, kViewport, 18}, {U::Vmax, kViewport, 24}, {U::Zero, kViewport, 0},
      {U::Vmin, {kNaN, 500}, 15}, {U::Vmax, {700, kNaN}, 21},
  };
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(length_px(c.unit, 3.0f, 10.0f, c.viewport), c.px) << static_cast<int>(c.unit);
  }
  EXPECT_EQ(convert_length_unit(css::Length::of(U::Em, 2), 10, kViewport), css::Length::px(20));
  // Zero keeps its own unit and does not become 0 px; the tables below rely on this where they
  // expect "zero".
  EXPECT_EQ(convert_length_unit(css::Length::zero(), 10, kViewport).unit, U::Zero);
}

// A percentage has no base here, so it fails the whole expression even beside a readable 10px.
// Dividing by zero of either sign gives an empty result, not infinity. 1vmin + 1vmax is 6 + 8 =
// 14.
TEST(ResolveLengths, CalcEvaluationFailsOnPercentagesAndDivisionByZero) {
  struct Case {
    std::string_view text;
    std::optional<float> px;
  };
  const Case cases[] = {
      {"calc(1em + 2rem)", 10 + 32},  {"calc(10vw - 10px)", 70},   {"calc(2em * 3)", 60},
      {"calc(100vh / 4)", 150},       {"calc(10px / 0)", std::nullopt}, {"calc(10px / -0)", std::nullopt},
      {"calc(50% + 10px)", std::nullopt}, {"calc(1vmin + 1vmax)", 14},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(eval_calc_px(tree(c.text), 10.0f, kViewport), c.px) << c.text;
  }
}

TEST(ResolveLengths, ClampLimitsThePreferredValueAndFailsWithAnyArgument) {
  struct Case {
    std::string_view text;
    std::optional<float> px;
  };
  // 5vw is 40 px, which lies inside 10 to 100, is raised by a minimum of 50, and gives way to a
  // minimum of 200 although the maximum is 100.
  const Case cases[] = {
      {"clamp(10px, 5vw, 100px)", 40},  {"clamp(50px, 5vw, 100px)", 50}, {"clamp(1px, 20vw, 100px)", 100},
      {"clamp(200px, 5vw, 100px)", 200},  // the minimum wins over a smaller maximum
      {"clamp(1px, 50%, 100px)", std::nullopt},
  };
  for (const Case& c : cases) {
    const auto value = parse_clamp(c.text);
    // Fatal on purpose: the next line dereferences the parsed value, which must not happen when
    // parsing failed.
    ASSERT_TRUE(value) << c.text;
    EXPECT_EQ(eval_clamp_px(*value->get_if<PropertyValue::Clamp>(), 10.0f, kViewport), c.px) << c.text;
  }
}

// Unlike eval_calc_px, this returns a plain float, so a caller cannot tell a failed conversion
// from a real zero. The unitless 1.5 is taken as pixels.
TEST(ResolveLengths, ToPxGivesZeroForWhatCannotBeEvaluated) {
  EXPECT_FLOAT_EQ(to_px(declared("2em"), 12, kViewport), 24);
  EXPECT_FLOAT_EQ(to_px(declared("1.5"), 12, kViewport), 1.5f);
  EXPECT_FLOAT_EQ(to_px(declared("calc(1em + 1px)"), 12, kViewport), 13);
  EXPECT_FLOAT_EQ(to_px(declared("calc(50% + 10px)"), 12, kViewport), 0);
  EXPECT_FLOAT_EQ(to_px(declared("normal"), 12, kViewport), 0);
  EXPECT_FLOAT_EQ(to_px(PropertyValue::Auto{}, 12, kViewport), 0);
}

// The same value goes through both conversions. Where auto and the sizing keywords survive in the
// first, the second has no place for them and gives zero; input that cannot be resolved is unset
// in the first and zero in the second.
TEST(ResolveLengths, LengthPercentageAutoAndLengthPercentageByValueKind) {
  struct Case {
    std::string_view text;
    std::string with_auto;
    std::string without_auto;
  };
  // A calc() without a percentage collapses to pixels, 2em - 1px being 20 - 1 = 19, while one with
  // a percentage keeps both parts. A clamp() has no such mixed form, so its 50% makes the whole
  // value fail.
  const Case cases[] = {
      {"2em", "20px", "20px"},
      {"0", "zero", "zero"},
      {"25%", "25%", "25%"},
      {"auto", "auto", "zero"},
      {"fit-content", "fit-content", "zero"},
      {"max-content", "max-content", "zero"},
      {"min-content", "min-content", "zero"},
      {"min(10px, 2em)", "10px", "10px"},
      {"10px", "10px", "10px"},
      {"bogus", "unset", "zero"},
      {"calc(50% + 10px)", "calc(50% + 10px)", "calc(50% + 10px)"},
      {"calc(2em - 1px)", "19px", "19px"},
      {"clamp(1px, 2em, 30px)", "20px", "20px"},
      {"clamp(1px, 50%, 30px)", "unset", "zero"},
  };
  for (const Case& c : cases) {
    const PropertyValue value = declared(c.text);
    EXPECT_EQ(length_percentage_text(to_length_percentage_auto(value, 10, kViewport)), c.with_auto) << c.text;
    EXPECT_EQ(length_percentage_text(to_length_percentage(value, 10, kViewport)), c.without_auto) << c.text;
  }
  // A bare Number is not read as pixels here, although to_px accepts the unitless 1.5 above.
  EXPECT_FALSE(to_length_percentage_auto(PropertyValue::Number{3}, 10, kViewport));
  EXPECT_FALSE(to_length_percentage_auto(PropertyValue::Inherit{}, 10, kViewport));
}

// The text is not trimmed, so callers must pass the bare word: a leading space already breaks the
// match.
TEST(ResolveLengths, CurrentColorIsMatchedWholeInAnyAsciiCase) {
  EXPECT_TRUE(is_currentcolor("currentcolor"));
  EXPECT_TRUE(is_currentcolor("CurrentColor"));
  EXPECT_FALSE(is_currentcolor(" currentcolor"));
  EXPECT_FALSE(is_currentcolor("currentcolour"));
}

TEST(ResolveHelpers, MinFunctionTakesTheSmallestLengthAndRefusesPercentages) {
  struct Case {
    std::string_view text;
    float font_size;
    Viewport viewport;
    std::optional<std::string> result;
  };
  // Empty arguments are skipped, so "min(, 3px,)" gives 3px, but with none left there is no
  // result. One unreadable or percentage argument fails the whole call, since the smallest could
  // not be known. The calc() row compares 10 + 2 = 12 with 30.
  const Case cases[] = {
      {"MIN(10px, 2em)", 16, kViewport, "10px"},
      {"min(100vw, 500px)", 16, {400, 300}, "400px"},
      {"min(10px, 50%)", 16, kViewport, std::nullopt},
      {"min()", 16, kViewport, std::nullopt},
      {"min(, 3px,)", 16, kViewport, "3px"},
      {"min(0, 3px)", 16, kViewport, "zero"},
      {"min(calc(1em + 2px), 30px)", 10, kViewport, "12px"},
      {"min(calc(50% + 2px), 30px)", 10, kViewport, std::nullopt},
      {"min(3px, red)", 10, kViewport, std::nullopt},
      {"max(3px, 4px)", 10, kViewport, std::nullopt},
      {"10px", 10, kViewport, std::nullopt},
  };
  for (const Case& c : cases) {
    const auto min = resolve_min_function(c.text, c.font_size, c.viewport);
    // Turning the length into text keeps its unit in the comparison, so zero and 0 px stay
    // different.
    EXPECT_EQ(min ? std::optional<std::string>(length_text(*min)) : std::nullopt, c.result) << c.text;
  }
}

// Unreadable text, empty text and a division by zero come back as a zero length, so the caller has
// no failure to handle. At a 20 px font 2em is 40, and the 1em subtracted from 50% becomes a -20px
// part.
TEST(ResolveHelpers, LengthTextNeverFails) {
  struct Case {
    std::string_view text;
    std::string result;
  };
  const Case cases[] = {
      {"abc", "zero"},        {"", "zero"},           {"1in", "96px"},   {"2em", "40px"},
      {" 3rem ", "48px"},     {"50%", "50%"},         {"0", "zero"},     {"10vw", "80px"},
      {"calc(50% - 1em)", "calc(50% + -20px)"},       {"calc(1em + 1px)", "21px"},
      {"calc(1px / 0)", "zero"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(length_percentage_text(resolve_length_text(c.text, 20, kViewport)), c.result) << c.text;
  }
}

// A number without a unit counts as degrees, and outer spaces are ignored. The unit is kept as
// written: half a turn stays 0.5 turn and is not turned into 180 degrees.
TEST(ResolveHelpers, AnglesAndOriginComponents) {
  EXPECT_EQ(parse_angle_text("45"), css::AngleUnit::deg(45));
  EXPECT_EQ(parse_angle_text(" 0.5turn "), css::AngleUnit::turn(0.5f));
  EXPECT_EQ(parse_angle_text("1.5rad"), css::AngleUnit::rad(1.5f));
  EXPECT_EQ(parse_angle_text("-10deg"), css::AngleUnit::deg(-10));
  EXPECT_FALSE(parse_angle_text("10grad"));
  EXPECT_FALSE(parse_angle_text("deg"));
  EXPECT_FALSE(parse_angle_text("x"));

  // Side keywords become percentages along their axis, and an unknown word such as middle falls
  // back to a zero length, which prints differently from 0%.
  const std::pair<std::string_view, std::string> origins[] = {
      {"left", "0%"}, {"top", "0%"}, {"center", "50%"}, {"right", "100%"}, {"bottom", "100%"},
      {"2em", "20px"}, {"middle", "zero"},
  };
  for (const auto& [text, result] : origins) {
    EXPECT_EQ(length_percentage_text(origin_component(text, 10, kViewport)), result) << text;
  }
}

TEST(ResolveHelpers, CalcSplitsIntoPercentageAndPixelParts) {
  // The parentheses around PercentPx are needed because braces do not shield a comma from the
  // macro.
  EXPECT_EQ(calc_to_percent_px(tree("calc(50% + 2em)"), 10, kViewport), (PercentPx{50, 20}));
  // The division reaches both parts: 100% / 2 is 50 and -10px / 2 is -5. In the next row 25% * 2
  // is subtracted from 80 px, which leaves -50 and 80.
  EXPECT_EQ(calc_to_percent_px(tree("calc((100% - 10px) / 2)"), 10, kViewport), (PercentPx{50, -5}));
  EXPECT_EQ(calc_to_percent_px(tree("calc(10vw - 25% * 2)"), 10, kViewport), (PercentPx{-50, 80}));
  EXPECT_EQ(calc_to_percent_px(tree("calc(50% / 0)"), 10, kViewport), std::nullopt);
}

TEST(ResolveHelpers, PositionComponentsStopAtTheFirstUnreadableToken) {
  const auto read_all = [](std::string_view text, bool& error) {
    // Splitting at top-level spaces keeps "calc(100% - 5px)" as one token despite the spaces
    // inside it.
    const std::vector<std::string_view> tokens = split_top_level_whitespace(text);
    PositionCursor cursor{tokens};
    std::vector<std::string> out;
    // The loop ends on an empty component, which means either the end of the tokens or an
    // unreadable one; the error flag tells them apart.
    while (const auto component = next_position_component(cursor, 10, kViewport, error)) {
      // Indexed by the enum's numeric value, so this order must match the order of the kinds.
      static constexpr const char* kNames[] = {"left", "right", "top", "bottom", "center"};
      out.push_back(component->kind == PositionComponent::Kind::Value
                        ? length_percentage_text(component->value)
                        : kNames[static_cast<int>(component->kind)]);
    }
    return out;
  };
  // Shared by both reads and not reset by the lambda, so the read that must succeed comes first.
  bool error = false;
  EXPECT_EQ(read_all("right 2em bottom calc(100% - 5px)", error),
            (std::vector<std::string>{"right", "20px", "bottom", "calc(100% + -5px)"}));
  EXPECT_FALSE(error);
  // The 10px after the bad token is not reported, while the center before it is kept.
  EXPECT_EQ(read_all("center nowhere 10px", error), (std::vector<std::string>{"center"}));
  EXPECT_TRUE(error);
}

TEST(ResolveHelpers, PxNumbers) {
  EXPECT_TRUE(is_px_number("12px"));
  EXPECT_TRUE(is_px_number("-1.5px"));
  EXPECT_FALSE(is_px_number("px"));
  EXPECT_FALSE(is_px_number("12 px"));
  EXPECT_FALSE(is_px_number("12em"));
}

// The steps run on one field in sequence, so each starts from what the one before left behind;
// reordering them changes what they prove.
TEST(ResolveHelpers, FontSettingsAndFamilyInheritance) {
  std::optional<std::string> field = "'smcp'";
  const std::optional<std::string> parent = "'liga' 0";
  const std::optional<std::string> absent;

  apply_font_settings(field, PropertyValue::Keyword{"'liga' 0"}, nullptr);
  EXPECT_EQ(field, "'liga' 0");
  apply_font_settings(field, PropertyValue::Keyword{"normal"}, nullptr);
  EXPECT_EQ(field, std::nullopt);
  apply_font_settings(field, PropertyValue::Inherit{}, &parent);
  EXPECT_EQ(field, parent);
  // A value kind that does not apply leaves the field as it was, here still the parent's text.
  apply_font_settings(field, PropertyValue::Number{3}, nullptr);
  EXPECT_EQ(field, parent);
  // A parent whose field is empty and a missing parent, tested next, both clear the field.
  apply_font_settings(field, PropertyValue::Inherit{}, &absent);
  EXPECT_EQ(field, std::nullopt);
  // Refilled because the step before emptied it; otherwise the next clearing could not be seen.
  field = "x";
  apply_font_settings(field, PropertyValue::Inherit{}, nullptr);
  EXPECT_EQ(field, std::nullopt);
  field = "x";
  apply_font_settings(field, PropertyValue::Unset{}, &parent);
  EXPECT_EQ(field, std::nullopt);

  std::optional<std::string> family = "serif";
  inherit_font_family(family, std::optional<std::string>("Helvetica Neue"));
  EXPECT_EQ(family, "Helvetica Neue");
  // An empty parent family overwrites the current one, so no old name stays behind.
  inherit_font_family(family, absent);
  EXPECT_EQ(family, std::nullopt);
  inherit_font_family(family, std::optional<std::string>("monospace"));
  EXPECT_EQ(family, "monospace");
}

}  // namespace
}  // namespace morva::web

namespace morva::web {
namespace {

// One leading sign is allowed, and the text must be digits to its end, without spaces or a
// fraction. The limits are tested in pairs: 2147483647 reads, 2147483648 is refused and not
// clamped.
TEST(ResolveNumbers, IntegerTextsAndSaturatingTruncation) {
  EXPECT_EQ(parse_i32("-2147483648"), std::numeric_limits<std::int32_t>::min());
  EXPECT_EQ(parse_i32("+2147483647"), 2147483647);
  EXPECT_EQ(parse_i32("2147483648"), std::nullopt);
  EXPECT_EQ(parse_i32("-"), std::nullopt);
  EXPECT_EQ(parse_i32("+-3"), std::nullopt);
  EXPECT_EQ(parse_i32("3.0"), std::nullopt);
  EXPECT_EQ(parse_i32(" 3"), std::nullopt);
  EXPECT_EQ(parse_u32("+0"), 0u);
  EXPECT_EQ(parse_u32("4294967295"), 4294967295u);
  EXPECT_EQ(parse_u32("4294967296"), std::nullopt);
  EXPECT_EQ(parse_u32("-2"), std::nullopt);
  EXPECT_EQ(parse_u32(""), std::nullopt);

  // Truncation goes toward zero, so -2.9 gives -2 and not -3. Values out of range stop at the
  // nearest limit and NaN gives 0, since a plain cast of such floats is undefined in C++.
  EXPECT_EQ(float_to_i32(2.9f), 2);
  EXPECT_EQ(float_to_i32(-2.9f), -2);
  EXPECT_EQ(float_to_i32(-1e12f), std::numeric_limits<std::int32_t>::min());
  EXPECT_EQ(float_to_i32(std::numeric_limits<float>::infinity()), std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(float_to_i32(std::numeric_limits<float>::quiet_NaN()), 0);
}

}  // namespace
}  // namespace morva::web
