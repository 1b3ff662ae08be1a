// Colours, lengths, percentages and calc values.
#include <cmath>
#include <limits>

#include "json_test_support.h"
#include "morva-css/values/color.h"
#include "morva-css/values/length.h"

namespace morva::css {
namespace {

using testing::expect_refusals;
using testing::read_ok;
using testing::written;

// Reads short JSON literals into colours, lengths and length-percentages and compares each with a
// value built in code. Refusals are matched on the complete error message and output on the
// complete written string, so a reworded message or a changed number format fails here. The tests
// share no state beyond the message constants. Saturation is checked by direct calls, since it
// works on plain floats and not on JSON.
constexpr const char* kMustStartWithHash = R"(color must start with '#' (e.g. "#rrggbb" or "#rrggbbaa"))";
// The count is taken in bytes after the '#', before the digits are looked at: "#ffaa00 " has seven
// and gets this message although a space is no digit either.
constexpr const char* kSixOrEightDigits = R"(color hex must be 6 or 8 digits (e.g. "#rrggbb" or "#rrggbbaa"))";

TEST(ColorJson, ReadsSixOrEightHexDigitsInEitherCase) {
  EXPECT_EQ(read_ok<Color>(R"("#FFAA00")"), Color::rgba(255, 170, 0, 255));
  // The last pair is alpha: 0x80 is 8 * 16 = 128. Six digits stand for alpha 255.
  EXPECT_EQ(read_ok<Color>(R"("#ffaa0080")"), Color::rgba(255, 170, 0, 128));
  EXPECT_EQ(read_ok<Color>(R"("#ffaa00ff")"), Color::rgba(255, 170, 0, 255));
  EXPECT_EQ(read_ok<Color>(R"("#0a0B0c0D")"), Color::rgba(10, 11, 12, 13));
}

// The rows fix the order of the checks: the leading '#', then the digit count, then the digits.
// "#+f+f+f" has the right count and is still refused, so a pair must be two hex digits and not a
// signed number.
TEST(ColorJson, Refusals) {
  expect_refusals<Color>({
      {R"("ffaa00")", kMustStartWithHash},
      {R"(" #ffaa00")", kMustStartWithHash},  // nothing is trimmed
      {R"("")", kMustStartWithHash},
      {R"("#fff")", kSixOrEightDigits},
      {R"("#ffaa0")", kSixOrEightDigits},
      {R"("#ffaa00 ")", kSixOrEightDigits},
      {R"("#gg0000")", "invalid digit found in string"},
      {R"("#+f+f+f")", "invalid digit found in string"},
      {R"("#ffaa0g")", "invalid digit found in string"},
      {R"("#ffaa00zz")", "invalid digit found in string"},
      // Six bytes, one of them inside a two-byte character: a bad pair, not a crash.
      {R"("#ffaé0")", "invalid digit found in string"},
      {"16711680", "invalid type: integer `16711680`, expected a string"},
      {"null", "invalid type: unit value, expected a string"},
  });
}

// Alpha is left out at 255 and written at any other value tested, 0 included. "#ffaa00ff"
// therefore comes back as the same colour but not as the same text.
TEST(ColorJson, WritesLowerCaseWithAlphaOnlyWhenNotOpaque) {
  EXPECT_EQ(written(Color::rgba(255, 170, 0)), R"("#ffaa00")");
  EXPECT_EQ(written(Color::rgba(255, 128, 0, 128)), R"("#ff800080")");
  EXPECT_EQ(written(Color::rgba(10, 0, 1, 0)), R"("#0a000100")");
  EXPECT_EQ(written(read_ok<Color>(R"("#FFAA00")")), R"("#ffaa00")");
  EXPECT_EQ(written(read_ok<Color>(R"("#ffaa00ff")")), R"("#ffaa00")");
}

// Within the limit a length is kept as it is, the sign of a zero included; beyond it on either side it takes
// the limit with its sign, infinities too; NaN is 0.
TEST(SaturateLength, HoldsEachSideAtTheLimit) {
  const float inf = std::numeric_limits<float>::infinity();
  const struct {
    float value;
    float limit;
    float expected;
  } cases[] = {
      {5.5f, kMaxLength, 5.5f},          {-5.5f, kMaxLength, -5.5f},       {kMaxLength, kMaxLength, kMaxLength},
      {4e7f, kMaxLength, kMaxLength},    {-4e7f, kMaxLength, -kMaxLength}, {inf, kMaxLength, kMaxLength},
      {-inf, kMaxLength, -kMaxLength},   {12.0f, 10.0f, 10.0f},            {-12.0f, 10.0f, -10.0f},
      {std::nanf(""), kMaxLength, 0.0f},
  };
  // The rows with limit 10 show that the limit passed in is used: 12 becomes 10 and -12 becomes
  // -10.
  for (const auto& c : cases) EXPECT_EQ(saturate_length(c.value, c.limit), c.expected) << c.value;
  // Negative and positive zero compare equal, so the table above could not tell them apart; the
  // sign bit has to be asked for.
  EXPECT_TRUE(std::signbit(saturate_length(-0.0f)));
  EXPECT_FALSE(std::signbit(saturate_length(std::nanf(""))));
}

TEST(LengthJson, UnitsCarryTheirNumberAndZeroCarriesNone) {
  EXPECT_EQ(read_ok<Length>(R"({"px": 16})"), Length::px(16));
  EXPECT_EQ(read_ok<Length>(R"({"em": 1.5})"), Length::of(LengthUnit::Em, 1.5f));
  EXPECT_EQ(read_ok<Length>(R"("zero")"), Length::zero());
  EXPECT_EQ(read_ok<Length>(R"({"zero": null})"), Length::zero());
  expect_refusals<Length>({
      {R"("px")", "invalid type: unit variant, expected newtype variant"},
      {R"({"px": null})", "invalid type: unit value, expected f32"},
      {R"({"px": "16"})", R"(invalid type: string "16", expected f32)"},
      {R"({"zero": 0})", "invalid type: integer `0`, expected unit"},
      {R"({"pt": 1})", "unknown variant `pt`, expected one of `px`, `em`, `rem`, `vw`, `vh`, `vmin`, `vmax`, `zero`"},
  });
  // A zero length is zero in any unit: the amount it holds takes no part.
  EXPECT_EQ((Length{LengthUnit::Zero, 3.0f}), Length::zero());
  // Equality looks at the unit, so zero pixels and the unitless zero are different values even
  // though both measure nothing.
  EXPECT_NE(Length::px(0), Length::zero());
  EXPECT_EQ(written(Length{LengthUnit::Zero, 3.0f}), R"("zero")");
}

TEST(LengthPercentageJson, ReadsItsThreeForms) {
  EXPECT_EQ(read_ok<LengthPercentage>(R"({"length": {"px": 12}})"), LengthPercentage::px(12));
  EXPECT_EQ(read_ok<LengthPercentage>(R"({"percentage": 50})"), LengthPercentage::percent(50));
  // The arguments of calc are percentage first, then pixels, whatever order the JSON keys have.
  // The unknown key "other" is passed over.
  EXPECT_EQ(read_ok<LengthPercentage>(R"({"calc": {"length_px": 4, "percentage": 10, "other": []}})"),
            LengthPercentage::calc(10, 4));
  // With both calc fields absent the percentage is the one reported. The array form is refused
  // here, though the computed style itself accepts one.
  expect_refusals<LengthPercentage>({
      {R"({"calc": {}})", "missing field `percentage`"},
      {R"({"calc": {"percentage": 10}})", "missing field `length_px`"},
      {R"({"calc": [10, 4]})", "invalid type: sequence, expected struct variant"},
      {R"("calc")", "invalid type: unit variant, expected struct variant"},
      {R"("length")", "invalid type: unit variant, expected newtype variant"},
      {R"({"length": 12})", "invalid type: integer `12`, expected string or map"},
      {R"("auto")", "unknown variant `auto`, expected one of `length`, `percentage`, `calc`"},
  });
}

TEST(LengthPercentageAutoJson, AddsFourKeywords) {
  EXPECT_EQ(read_ok<LengthPercentageAuto>(R"("auto")"), LengthPercentageAuto::automatic());
  EXPECT_EQ(read_ok<LengthPercentageAuto>(R"("fit_content")").kind, LengthPercentageAuto::Kind::FitContent);
  EXPECT_EQ(read_ok<LengthPercentageAuto>(R"({"max_content": null})").kind, LengthPercentageAuto::Kind::MaxContent);
  EXPECT_EQ(read_ok<LengthPercentageAuto>(R"({"calc": {"percentage": 1, "length_px": 2}})"),
            LengthPercentageAuto::calc(1, 2));
  // Keywords are spelled with underscores; the hyphenated CSS spelling is unknown.
  EXPECT_EQ(testing::read_error<LengthPercentageAuto>(R"("min-content")"),
            "unknown variant `min-content`, expected one of `length`, `percentage`, `calc`, `fit_content`, "
            "`max_content`, `min_content`, `auto`");
}

TEST(LengthPercentageJson, WritesEveryFieldOfEachForm) {
  EXPECT_EQ(written(LengthPercentage::zero()), R"({"length":"zero"})");
  // A zero percentage is still written, because the reader refuses a calc with either field
  // absent.
  EXPECT_EQ(written(LengthPercentage::calc(0, 4)), R"({"calc":{"percentage":0.0,"length_px":4.0}})");
  EXPECT_EQ(written(LengthPercentage::percent(50)), R"({"percentage":50.0})");
  EXPECT_EQ(written(LengthPercentageAuto::automatic()), R"("auto")");
  EXPECT_EQ(written(LengthPercentageAuto::px(-2.5f)), R"({"length":{"px":-2.5}})");
}

}  // namespace
}  // namespace morva::css
