// Lengths, percentages, calc() and clamp(). Cases marked † keep a deliberate difference from browsers
// (case-sensitive units, operators without white space, clamp() arguments without calc(), the short unit
// and function lists): they are kept on purpose and must not be "fixed" one at a time.
#include "morva-web/style/values/calc.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

#include "morva-css/syntax/token_stream.h"

namespace morva::web {
namespace {

// Without a precision, to_chars writes the shortest decimal that reads back as the same float, so
// expected strings can be exact: a third of 100% prints as 33.333332, infinity as inf.
std::string number_text(float value) {
  char buffer[32];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, end);
}

// "Px 10", "Zero", "Percentage 50", "Calc Sub(Vh 100, Px 64)", "Clamp(Rem 1, Vw 2.5, Rem 2)" or "invalid".
std::string describe(const std::optional<PropertyValue>& value) {
  if (!value) return "invalid";
  if (const auto* length = value->get_if<css::Length>()) {
    // Zero is caught before the lookup because kUnits has no name for it. The index is the
    // enumerator's own number, so the names must keep the order of css::LengthUnit.
    if (length->unit == css::LengthUnit::Zero) return "Zero";
    static constexpr const char* kUnits[] = {"Px", "Em", "Rem", "Vw", "Vh", "Vmin", "Vmax"};
    return std::string(kUnits[static_cast<int>(length->unit)]) + " " + number_text(length->value);
  }
  if (const auto* percentage = value->get_if<PropertyValue::Percentage>()) {
    return "Percentage " + number_text(percentage->value);
  }
  if (const auto* calc = value->get_if<PropertyValue::Calc>()) return "Calc " + calc_debug_text(calc->tree);
  if (const auto* clamp = value->get_if<PropertyValue::Clamp>()) {
    return "Clamp(" + calc_debug_text(clamp->minimum()) + ", " + calc_debug_text(clamp->preferred()) + ", " +
           calc_debug_text(clamp->maximum()) + ")";
  }
  return "other";
}

struct Case {
  const char* input;
  const char* expected;
};

// A mismatch does not stop the loop, so later rows still run; the input is printed because all
// rows fail at the same source line.
void expect_cases(std::optional<PropertyValue> (*reader)(std::string_view), std::initializer_list<Case> cases) {
  for (const Case& c : cases) {
    EXPECT_EQ(describe(reader(c.input)), c.expected) << "input: " << c.input;
  }
}

// Absolute units come out in px at 96 to the inch: 12pt is 12 * 96 / 72 = 16. Dynamic and small
// viewport units become the plain ones. A bare number is accepted only as 0, and what follows the
// first token is ignored.
TEST(ReadLengthPercentage, SingleTokens) {
  expect_cases(read_length_percentage, {
                                           {"1e1px", "Px 10"},
                                           {"+.5rem", "Rem 0.5"},
                                           {"12pt", "Px 16"},
                                           {"1in", "Px 96"},
                                           {"3pc", "Px 48"},
                                           {"0", "Zero"},
                                           {"  0  ", "Zero"},
                                           {"5", "invalid"},
                                           {"50%", "Percentage 50"},
                                           {"10px 20px", "Px 10"},
                                           {"100dvh", "Vh 100"},
                                           {"2svmin", "Vmin 2"},
                                           {"10Px", "invalid"},  // † units are case-sensitive
                                           {"1ch", "invalid"},   // † not in the unit table
                                           {"auto", "invalid"},
                                           {"10foo", "invalid"},
                                           {"", "invalid"},
                                       });
  // Converting cm can round in float, so this value is compared with a tolerance instead of as
  // text. The ASSERT guards the pointers dereferenced below.
  const auto cm = read_length_percentage("2.54cm");
  ASSERT_TRUE(cm && cm->get_if<css::Length>());
  EXPECT_EQ(cm->get_if<css::Length>()->unit, css::LengthUnit::Px);
  EXPECT_NEAR(cm->get_if<css::Length>()->value, 96.0f, 1e-4f);
}

// Operands fold into one value when both are px, both are percentages, or one is a plain number
// that scales them; 1in - 1cm gives 96 - 37.795277 = 58.204723. Font-relative and viewport units
// stay as a tree, even em with em, and so does a division by zero. A number alone or added to px
// counts as px, but beside a percentage it stays a Number node.
TEST(ReadLengthPercentage, CalcExpressions) {
  // Several refusals come from how the text splits into tokens. In 100%-20px the sign belongs to
  // -20px, which leaves two values with no operator between them, and -infinity is a single
  // identifier, unlike the spaced minus in infinity - infinity.
  expect_cases(read_length_percentage,
               {
                   {"calc(100vh - 64px)", "Calc Sub(Vh 100, Px 64)"},
                   {"calc(100dvh - 1rem)", "Calc Sub(Vh 100, Rem 1)"},
                   {"calc(1.5 * 1rem)", "Calc Mul(Rem 1, 1.5)"},
                   {"calc((100% - 2rem) / 3)", "Calc Div(Sub(Percent 100, Rem 2), 3)"},
                   {"calc(100% / 3)", "Percentage 33.333332"},
                   {"calc(2*3px)", "Px 6"},
                   {"calc(2 * 3px)", "Px 6"},
                   {"calc(1in - 1cm)", "Px 58.204723"},
                   {"calc(-1 * 10px)", "Px -10"},
                   {"calc(1px /* c */ + 2px)", "Px 3"},
                   {"calc(1px+ 2px)", "Px 3"},  // † no white space needed around "+"
                   {"calc(100%-20px)", "invalid"},
                   {"calc(1px + 1ch)", "invalid"},      // † ch is not in the unit table
                   {"calc(min(1px, 2%))", "invalid"},  // † only calc() nests
                   {"calc(5)", "Px 5"},
                   {"calc(10 + 5px)", "Px 15"},
                   {"calc(25% * 2)", "Percentage 50"},
                   {"calc(50% + 10)", "Calc Add(Percent 50, Number 10)"},
                   {"calc(100% - 20px)", "Calc Sub(Percent 100, Px 20)"},
                   {"calc(3px * 4px)", "invalid"},
                   {"calc(10px / 2px)", "invalid"},
                   {"calc(10px / 0)", "Calc Div(Px 10, 0)"},
                   {"calc((1px + 2px) * 2)", "Px 6"},
                   {"calc(calc(1px) + 1px)", "Px 2"},
                   {"calc(1px 2px)", "invalid"},
                   {"calc(1px +2px)", "invalid"},  // '+2px' is one signed dimension, not an operator
                   {"calc(1px + )", "invalid"},
                   {"calc()", "invalid"},
                   {"calc(1px) trailing", "Px 1"},  // text after the closing parenthesis is not examined
                   {"calc(infinity * 1px)", "Px inf"},
                   {"calc(INFINITY * 1px)", "Px inf"},
                   {"calc(-infinity * 1px)", "invalid"},
                   {"calc(infinity - infinity)", "Px 0"},  // NaN becomes 0
                   {"calc(infinity * 0)", "Px 0"},
                   {"calc(2em - 3em * 2)", "Calc Sub(Em 2, Mul(Em 3, 2))"},
               });
}

// This function takes calc() text only, so the bare 10px that read_length_percentage accepts is
// refused here. The lower-case row shows that CALC(1px) fails for its letter case alone.
TEST(ParseLengthPercentage, NeedsLowerCaseCalc) {
  EXPECT_EQ(describe(parse_length_percentage("CALC(1px)")), "invalid");
  EXPECT_EQ(describe(parse_length_percentage("calc(1px)")), "Px 1");
  EXPECT_EQ(describe(parse_length_percentage("10px")), "invalid");
}

// Exactly three arguments are needed, but an empty one between commas is skipped, so
// clamp(1px,,2px,3px) still counts three. Each argument becomes a calc tree, which is why 0 reads
// as Number 0 here and not as Zero. One bad argument or a missing closing parenthesis refuses the
// whole value.
TEST(ParseClamp, Arguments) {
  expect_cases(parse_clamp, {
                                {"clamp(1rem, 2.5vw, 2rem)", "Clamp(Rem 1, Vw 2.5, Rem 2)"},
                                {"clamp(1rem, 1rem + 2vw, 3rem)", "invalid"},  // † arithmetic needs calc()
                                {"clamp(1rem, 2vw + 1px, 3rem)", "invalid"},   // †
                                {"clamp(1rem, calc(2vw + 1px), 3rem)", "Clamp(Rem 1, Add(Vw 2, Px 1), Rem 3)"},
                                {"clamp(calc(1px + 2px), 50%, calc(10% * 2))", "Clamp(Px 3, Percent 50, Percent 20)"},
                                {"CLAMP(1px, 2px, 3px)", "Clamp(Px 1, Px 2, Px 3)"},
                                {"clamp(1px, 2px)", "invalid"},
                                {"clamp(1px,,2px,3px)", "Clamp(Px 1, Px 2, Px 3)"},
                                {"clamp(1px, 2px, 3px, 4px)", "invalid"},
                                {"clamp(0, 1, 2pt)", "Clamp(Number 0, Number 1, Px 2.6666667)"},
                                {"clamp(1px, 2ch, 3px)", "invalid"},
                                {"clamp(1px, 2px, 3px", "invalid"},
                                {"clamp()", "invalid"},
                            });
}

// An exponent is part of the number, so 12E-1% is 1.2. A percentage after another token is not
// searched for.
TEST(Percentages, FirstTokenOnly) {
  EXPECT_EQ(parse_percentage("12E-1%"), 1.2f);
  EXPECT_EQ(parse_percentage(" 50% 10px"), 50.0f);
  EXPECT_EQ(parse_percentage("10px 50%"), std::nullopt);

  // The calls share one stream and each takes the next token, so these expectations depend on
  // their order. The 7 is refused because it has no unit and is not zero.
  css::TokenStream stream("50% 0 3px 7");
  EXPECT_EQ(parse_length_or_percentage_token(stream), LengthToken{50.0f});
  EXPECT_EQ(parse_length_or_percentage_token(stream), LengthToken{css::Length::zero()});
  EXPECT_EQ(parse_length_or_percentage_token(stream), LengthToken{css::Length::px(3)});
  EXPECT_EQ(parse_length_or_percentage_token(stream), std::nullopt);
  EXPECT_EQ(parse_length_or_percentage_token(stream), std::nullopt);  // end of input
}

// The value is converted together with the unit: 25.4 mm is one inch, hence 96 px, while lvmax
// becomes Vmax with its 3 unchanged.
TEST(LengthUnits, TableIsCaseSensitiveAndConvertsAbsoluteUnits) {
  EXPECT_EQ(length_unit_from_name("mm", 25.4f), css::Length::px(96));
  EXPECT_EQ(length_unit_from_name("lvmax", 3), css::Length::of(css::LengthUnit::Vmax, 3));
  for (const char* unit : {"PX", "ex", "ch", "Q", "vi", "vb", ""}) {
    EXPECT_EQ(length_unit_from_name(unit, 1), std::nullopt) << unit;
  }
}

TEST(CalcFaults, DeepNestingIsInvalidWithoutExhaustingTheStack) {
  std::string nested = "calc(";
  // With the first calc( this opens 200001 parentheses and closes none, so the text is invalid at
  // any depth. What counts is that the reader returns at all: recursion without a bound would
  // crash the test.
  for (int i = 0; i < 100000; ++i) nested += "calc((";
  EXPECT_EQ(read_length_percentage(nested), std::nullopt);
  EXPECT_EQ(parse_clamp("clamp(1px, " + nested + ", 2px)"), std::nullopt);

  // 127 levels of parentheses inside calc() are still read; one more level is not.
  auto parenthesised = [](int levels) {
    return "calc(" + std::string(levels, '(') + "1px" + std::string(levels, ')') + ")";
  };
  // The count leaves out the parenthesis of calc( itself. The two calls pin both sides of the
  // limit, so changing it means changing both numbers.
  EXPECT_EQ(describe(read_length_percentage(parenthesised(127))), "Px 1");
  EXPECT_EQ(read_length_percentage(parenthesised(128)), std::nullopt);
}

TEST(CalcFaults, TreesStayWithinTheDepthBound) {
  // A long chain of operations builds a deep tree even without parentheses.
  auto chain = [](int terms) {
    // Starting with 1em keeps the chain from folding, since em and px do not combine; a leading
    // 1px would collapse it to one value. Three terms give Add(Add(Em 1, Px 1), Px 1), which is
    // three levels deep, so the depth equals the number of terms.
    std::string text = "calc(1em";
    for (int i = 1; i < terms; ++i) text += " + 1px";
    return text + ")";
  };
  const auto shallow = read_length_percentage(chain(CalcNode::kMaxCalcDepth));
  ASSERT_TRUE(shallow && shallow->get_if<PropertyValue::Calc>());
  EXPECT_EQ(shallow->get_if<PropertyValue::Calc>()->tree.depth(), CalcNode::kMaxCalcDepth);
  // Only calc's own parenthesis is open here, so the refusal comes from the depth of the tree and
  // not from the nesting limit tested above.
  EXPECT_EQ(read_length_percentage(chain(CalcNode::kMaxCalcDepth + 1)), std::nullopt);
  EXPECT_EQ(read_length_percentage(chain(200000)), std::nullopt);
}

}  // namespace
}  // namespace morva::web
