// morva-layout measures text with the real measurer, over the fonts fontconfig finds.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "morva-base/testing/child_process.h"
#include "morva-base/testing/temp_dir.h"
#include "zog-text/testing/test_fonts.h"

namespace {

using morva::base::testing::ChildResult;
using morva::base::testing::run_child;
using morva::base::testing::TempDir;
using zog::text::testing::TestFonts;

// The number after `"w":` on the line of `path`.
double box_width(const std::string& out, const std::string& path) {
  const std::size_t line = out.find("\"path\":\"" + path + "\"");
  if (line == std::string::npos) return -1.0;
  const std::size_t w = out.find("\"w\":", line);
  return std::stod(out.substr(w + 4));
}

TEST(LayoutToolMeasurerTest, TextIsMeasuredWithTheFontsGlyphAdvances) {
  const TestFonts fonts;
  TempDir dir;
  const std::string page =
      dir.write("hello.html",
                R"(<!doctype html><body style="margin:0"><div style="float:left;)"
                R"(font-family:'Liberation Sans';font-size:16px">Hello</div></body>)")
          .string();
  const ChildResult run =
      run_child(MORVA_LAYOUT, {"--boxes", page}, {{"FONTCONFIG_FILE", fonts.config_file().string()}});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  // The float shrinks to its text: the hmtx advances at 16 px, rounded up to 1/64 px, not 5 × 8 fixed advances.
  const double advances = static_cast<double>(zog::text::testing::hmtx_advance_sum(
                              zog::text::testing::kLiberationSansRegular, U"Hello")) *
                          16.0 / 2048.0;
  EXPECT_DOUBLE_EQ(box_width(run.out, "html>body>div"), std::ceil(advances * 64.0) / 64.0) << run.out;
}

// The number after `"h":` on the line of `path`.
double box_height(const std::string& out, const std::string& path) {
  const std::size_t line = out.find("\"path\":\"" + path + "\"");
  if (line == std::string::npos) return -1.0;
  const std::size_t h = out.find("\"h\":", line);
  return std::stod(out.substr(h + 4));
}

// A control on a line centres one line of its font's own metrics: a taller line-height adds no line gap below
// it, so the line is as tall as the control (the reference browser gives 32.3 px for the input's line).
TEST(LayoutToolMeasurerTest, AFormControlsLineTakesNoLeadingFromTheLineHeight) {
  const TestFonts fonts;
  TempDir dir;
  const std::string page =
      dir.write("controls.html",
                R"(<!doctype html><body style="margin:0"><div style="font:14px/1.45 'DejaVu Sans'">)"
                R"(<input type=text style="padding:5px 8px;border:1px solid"></div><div style="font:14px/1.45 )"
                R"('DejaVu Sans'"><select style="padding:5px 8px;border:1px solid"><option>One</select></div></body>)")
          .string();
  const ChildResult run =
      run_child(MORVA_LAYOUT, {"--boxes", page}, {{"FONTCONFIG_FILE", fonts.config_file().string()}});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_NEAR(box_height(run.out, "html>body>div:0>input"), 32.3, 0.5) << run.out;
  EXPECT_NEAR(box_height(run.out, "html>body>div:0"), 32.3, 1.0) << run.out;
  EXPECT_NEAR(box_height(run.out, "html>body>div:1"), box_height(run.out, "html>body>div:1>select"), 1.0)
      << run.out;
}

TEST(LayoutToolMeasurerTest, WithoutFontsTheToolFailsWithTheReason) {
  const TestFonts no_fonts(false);
  TempDir dir;
  const std::string page = dir.write("plain.html", "<p>x</p>").string();
  const ChildResult run =
      run_child(MORVA_LAYOUT, {"--boxes", page}, {{"FONTCONFIG_FILE", no_fonts.config_file().string()}});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_NE(run.err.find("no suitable system font found for zog-text"), std::string::npos) << run.err;
}

}  // namespace
