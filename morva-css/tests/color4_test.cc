// The CSS Color 4 reader's parsed forms: percentage references, clamping, hue normalisation and `none`.
// (Byte conversion and the Color 3 conformance data are tested with the engine's parse_color.)
#include "morva-css/syntax/color4.h"

#include <gtest/gtest.h>

#include <string>

#include "morva-css/syntax/token_stream.h"

namespace morva::css {
namespace {

using Kind = ParsedColor::Kind;

std::string text_of(const std::optional<float>& component) {
  if (!component) return "none";
  std::string text = std::to_string(*component);
  text.erase(text.find_last_not_of('0') + 1);
  if (text.ends_with('.')) text.pop_back();
  return text;
}

// "c0 c1 c2 / alpha", components with trailing zeros dropped.
std::string components(const ParsedColor& color) {
  return text_of(color.channels[0]) + " " + text_of(color.channels[1]) + " " + text_of(color.channels[2]) +
         " / " + text_of(color.alpha);
}

TEST(Color4Reader, ComponentRangesAndReferences) {
  struct Case {
    const char* input;
    Kind kind;
    const char* expected;
  };
  const Case cases[] = {
      {"rgb(12.5% 127.5 -3 / 150%)", Kind::Rgb, "32 128 0 / 1"},
      {"rgb(none 1e3 none)", Kind::Rgb, "none 255 none / 1"},
      {"hsl(400 150% -10%)", Kind::Hsl, "40 1 0 / 1"},
      {"hsl(200grad 50 25 / none)", Kind::Hsl, "180 0.5 0.25 / none"},
      {"hwb(-0.25turn 10% 20%)", Kind::Hwb, "270 0.1 0.2 / 1"},
      {"hsl(1e145 75% 5%)", Kind::Hsl, "232 0.75 0.05 / 1"},  // the exact remainder, not a rounding of it
      {"hsl(-1e145 75% 5%)", Kind::Hsl, "128 0.75 0.05 / 1"},
      {"hsl(-1e-30 0% 0%)", Kind::Hsl, "0 0 0 / 1"},  // just below 360 rounds to 360 as a float: 0
      {"lab(150% 100% -100%)", Kind::Lab, "100 125 -125 / 1"},
      {"lab(-5 20 30 / 0.5)", Kind::Lab, "0 20 30 / 0.5"},
      {"lch(50% 100% 3.14159265rad)", Kind::Lch, "50 150 180 / 1"},
      {"lch(none -5 none)", Kind::Lch, "none 0 none / 1"},
      {"oklab(50% 100% -50%)", Kind::Oklab, "0.5 0.4 -0.2 / 1"},
      {"oklch(2 50% 720deg)", Kind::Oklch, "1 0.2 0 / 1"},
      {"color(xyz 150% -1 none / -2)", Kind::ColorFunction, "1.5 -1 none / 0"},
      {"#abc", Kind::Rgb, "170 187 204 / 1"},
      {"#11223380", Kind::Rgb, "17 34 51 / 0.501961"},
      {"\\52 ED", Kind::Rgb, "255 0 0 / 1"},
  };
  for (const Case& c : cases) {
    const auto parsed = parse_color4(c.input);
    ASSERT_TRUE(parsed) << c.input;
    EXPECT_EQ(parsed->kind, c.kind) << c.input;
    EXPECT_EQ(components(*parsed), c.expected) << c.input;
  }
}

TEST(Color4Reader, SpacesKeywordsAndInvalidForms) {
  EXPECT_EQ(parse_color4("color(Display-P3 1 0 0)")->space, PredefinedColorSpace::DisplayP3);
  EXPECT_EQ(parse_color4("color(xyz-d50 1 0 0)")->space, PredefinedColorSpace::XyzD50);
  EXPECT_EQ(parse_color4("CurrentColor")->kind, Kind::CurrentColor);
  for (const char* input : {
           "hwb(0, 10%, 10%)",         // no legacy form
           "hsl(none, 10%, 10%)",      // none only in the modern form
           "rgb(1 2 3,)",              //
           "lab(50 10deg 0)",          // angles only for hues
           "lch(50 10 10%)",           // and hues take no percentage
           "color(srgb 1 0)",          //
           "color(rgb 1 0 0)",         //
           "oklab(0.5 0 0 / 1 / 1)",   //
           "rgb(calc(1) 0 0)",         // math functions are not read
           "#abcde",                   //
           "rebeccapurplex",           //
           "transparent(0)",           //
       }) {
    EXPECT_EQ(parse_color4(input), std::nullopt) << input;
  }
}

TEST(Color4Reader, NamedColours) {
  EXPECT_EQ(named_color("LightGoldenrodYellow"), Color::rgba(250, 250, 210));
  EXPECT_EQ(named_color("TRANSPARENT"), Color::transparent());
  EXPECT_EQ(named_color("lightgoldenrodyellowx"), std::nullopt);
  EXPECT_EQ(named_color("bla\u212a"), std::nullopt);  // KELVIN SIGN is not an ASCII K
}

TEST(Color4Reader, ReadsOneColourFromAStream) {
  TokenStream stream("red #00f rgb(0 0 0) bogus");
  EXPECT_EQ(read_color4(stream)->channels[0], 255.0f);
  EXPECT_EQ(read_color4(stream)->channels[2], 255.0f);
  EXPECT_EQ(read_color4(stream)->channels[0], 0.0f);
  EXPECT_EQ(read_color4(stream), std::nullopt);
  EXPECT_TRUE(stream.at_end());
}

}  // namespace
}  // namespace morva::css
