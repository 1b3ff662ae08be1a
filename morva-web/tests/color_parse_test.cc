// Colour values. Cases marked † keep a deliberate difference from browsers: a98-rgb, prophoto-rgb,
// rec2020 and the xyz spaces are taken as sRGB, and color-mix() ignores its interpolation space (blending in
// premultiplied sRGB, with the summed weight as alpha). They are kept on purpose, all together: do not
// "fix" one of them alone.
#include "morva-web/style/values/color_parse.h"

#include <gtest/gtest.h>

#include <string>

namespace morva::web {
namespace {

std::string describe(const std::optional<css::Color>& color) {
  if (!color) return "none";
  return std::to_string(color->r) + "," + std::to_string(color->g) + "," + std::to_string(color->b) + "," +
         std::to_string(color->a);
}

struct Case {
  const char* input;
  const char* expected;  // "r,g,b,a" or "none"
};

void expect_colors(std::initializer_list<Case> cases) {
  for (const Case& c : cases) EXPECT_EQ(describe(parse_color(c.input)), c.expected) << "input: " << c.input;
}

TEST(ParseColor, FunctionsAndNotations) {
  expect_colors({
      {"rgb(255 0 0 / 50%)", "255,0,0,128"},
      {"rgba(0, 128, 255, .25)", "0,128,255,64"},
      {"rgb(300 -20 0)", "255,0,0,255"},
      {"#0f08", "0,255,0,136"},
      {"RebeccaPurple", "102,51,153,255"},
      {"hsl(210 50% 40%)", "51,102,153,255"},
      {"hsla(120, 100%, 25%, 0.4)", "0,128,0,102"},
      {"hsl(0.5turn 100% 50%)", "0,255,255,255"},
      {"hsl(-120deg 100% 50%)", "0,0,255,255"},
      {"hwb(150 25% 25%)", "64,191,128,255"},
      {"lab(29.2345% 39.3825 20.0664)", "125,35,41,255"},
      {"lch(52.2345% 72.2 56.2)", "198,93,6,255"},
      {"oklch(62.8% 0.2577 29.23)", "255,0,0,255"},
      {"oklch(70% 0.1 200)", "64,177,183,255"},
      {"color(srgb-linear 0.5 0.5 0.5)", "188,188,188,255"},
      {"color(display-p3 0.6 0.6 0.6)", "153,153,153,255"},
      {"color(a98-rgb 1 0 0)", "255,0,0,255"},  // † taken as sRGB
      {"rgb(255, 0 0)", "none"},
      {"rgb(10%, 20, 30)", "none"},
      {"rgb(none, 0, 0)", "none"},
      {"#12345", "none"},
  });
}

TEST(ParseColor, KeywordsTrimmingAndNone) {
  expect_colors({
      {"  #FF000080 ", "255,0,0,128"},
      {"RED", "255,0,0,255"},
      {"transparent", "0,0,0,0"},
      {"currentColor", "none"},
      {"red blue", "255,0,0,255"},  // text after the first colour is not examined
      {"rgb(none 255 0)", "0,255,0,255"},
      {"rgb(0 0 0 / 0.5)", "0,0,0,128"},
      {"rgb(0 0 0 / none)", "0,0,0,255"},  // an absent alpha counts as opaque
      {"hsl(120 100% 50%)", "0,255,0,255"},
      {"hwb(0 60% 60%)", "128,128,128,255"},
      {"lab(100 0 0)", "255,255,255,255"},
      {"oklab(100% 0 0)", "255,255,255,255"},
      {"color(display-p3 1 0 0)", "255,0,0,255"},
      {"color(rec2020 1 0 0)", "255,0,0,255"},     // † taken as sRGB
      {"color(xyz-d65 0 1 0)", "0,255,0,255"},     // † taken as sRGB
      {"color(srgb 50% 0.5 none / 25%)", "128,128,0,64"},
      {"color(unknown 1 0 0)", "none"},
      {"\u00a0red\u3000", "255,0,0,255"},          // Unicode white space is trimmed
      {"", "none"},
  });
}

TEST(ColorMix, WeightsAndPremultipliedBlend) {
  expect_colors({
      {"color-mix(in srgb, red 25%, blue)", "64,0,191,255"},
      {"color-mix(in srgb, red, blue 75%)", "64,0,191,255"},
      {"color-mix(in srgb, white 20%, black)", "51,51,51,255"},
      {"color-mix(in srgb, red 30%, blue 30%)", "128,0,128,153"},
      {"color-mix(in srgb, red 70%, blue 50%)", "149,0,106,255"},
      {"color-mix(in srgb, blue 40%, transparent)", "0,0,255,102"},
      {"color-mix(in srgb, rgb(255 0 0 / 50%), blue)", "85,0,170,192"},  // † a browser gives alpha 191
      {"color-mix(in oklab, red, blue)", "128,0,128,255"},                // † the space is not used
      {"color-mix(in srgb, red, blue)", "128,0,128,255"},
      {"color-mix(in lch, red, blue)", "128,0,128,255"},  // †
      {"color-mix(in srgb, red 20%, blue 20%)", "128,0,128,102"},
      {"color-mix(in srgb, red 0%, blue 0%)", "0,0,0,0"},
      {"color-mix(in srgb, transparent, blue)", "0,0,255,128"},
      {"color-mix(in srgb, red 50 %, blue)", "128,0,128,255"},
      {"color-mix(in srgb, color-mix(in srgb, red, blue) 50%, white)", "192,128,192,255"},
      {"color-mix(in srgb, 30% red, blue)", "none"},
      {"color-mix(in hsl, red, blue)", "none"},
      {"color-mix(in lch shorter hue, red, blue)", "none"},
      {"COLOR-MIX(in srgb, red, blue)", "none"},
      {"color-mix(in srgb, red)", "none"},
      {"color-mix(in srgb, red nan%, blue)", "0,0,255,255"},  // a NaN weight counts as 0
  });
}

TEST(ColorMix, MixComponents) {
  const auto weighted = parse_mix_component("  red\u00a0 40%% ");
  ASSERT_TRUE(weighted);
  EXPECT_EQ(weighted->color, css::Color::rgba(255, 0, 0));
  EXPECT_EQ(weighted->weight, 0.4f);
  EXPECT_EQ(parse_mix_component("red 150%")->weight, 1.0f);
  EXPECT_EQ(parse_mix_component("red -5%")->weight, 0.0f);
  EXPECT_EQ(parse_mix_component("rgb(0 0 0 / 50%)")->weight, std::nullopt);
  EXPECT_FALSE(parse_mix_component("red 1x%"));
  EXPECT_FALSE(parse_mix_component("30% red"));
}

TEST(ColorFaults, DeepColorMixNestingGivesNoColour) {
  std::string open;
  std::string close;
  for (int i = 0; i < 100000; ++i) {
    open += "color-mix(in srgb, ";
    close += ", blue)";
  }
  EXPECT_EQ(parse_color(open), std::nullopt);
  EXPECT_EQ(parse_color(open + "red" + close), std::nullopt);

  // 128 levels are read; one more is not.
  auto nested = [](int levels) {
    std::string text = "red";
    for (int i = 0; i < levels; ++i) text = "color-mix(in srgb, " + text + ", red)";
    return text;
  };
  EXPECT_EQ(describe(parse_color(nested(128))), "255,0,0,255");
  EXPECT_EQ(parse_color(nested(129)), std::nullopt);
}

TEST(LabToSrgb, WhitePointAndBlack) {
  const auto white = lab_to_srgb(100, 0, 0);
  for (float channel : white) EXPECT_NEAR(channel, 1.0f, 1e-3f);
  const auto black = lab_to_srgb(0, 0, 0);
  for (float channel : black) EXPECT_NEAR(channel, 0.0f, 1e-6f);
}

}  // namespace
}  // namespace morva::web
