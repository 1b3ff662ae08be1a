// The Color 3 cases of the css-parsing-tests suite (morva-css/tests/data/README.rst) over the CSS Color 4
// reader and the conversion to bytes. As the suite's own runner does, the whole input must be one colour
// (white space and comments around it allowed). Expected channels are bytes; the expected alpha is a
// fraction that the suite rounded, so it is compared with our byte within half a step.
//
// Cases listed in data/color_known_failures.txt must fail, with the reason given there; a listed case
// that passes fails the test so the list stays true.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>

#include "morva-css/syntax/token_stream.h"
#include "morva-css/tests/conformance_suite.h"
#include "morva-web/style/values/color_parse.h"

namespace morva::web {
namespace {

using Json = nlohmann::json;

// Whether our reading of `input` matches the suite's expectation: null, "currentcolor", "rgb(r, g, b)" or
// "rgba(r, g, b, alpha)".
bool matches(const std::string& input, const Json& expected, std::string& ours) {
  css::TokenStream stream(input);
  const auto parsed = css::read_color4(stream);
  if (!parsed || !stream.at_end()) {
    ours = "null";
    return expected.is_null();
  }
  if (parsed->kind == css::ParsedColor::Kind::CurrentColor) {
    ours = "currentcolor";
    return expected == "currentcolor";
  }
  const auto color = color_from_parsed(*parsed);
  if (!color) return false;
  ours = std::to_string(color->r) + "," + std::to_string(color->g) + "," + std::to_string(color->b) + "," +
         std::to_string(color->a);
  if (!expected.is_string()) return false;
  const std::string text = expected.get<std::string>();
  int r = 0;
  int g = 0;
  int b = 0;
  double alpha = 1.0;
  const bool read = std::sscanf(text.c_str(), "rgba(%d, %d, %d, %lf)", &r, &g, &b, &alpha) == 4 ||
                    std::sscanf(text.c_str(), "rgb(%d, %d, %d)", &r, &g, &b) == 3;
  return read && color->r == r && color->g == g && color->b == b &&
         std::abs(color->a - alpha * 255.0) <= 0.5 + 1e-6;
}

void run_color_suite(const std::string& file) {
  css::testing::run_conformance_suite(file, std::string(MORVA_TEST_DATA_DIR) + "/color_known_failures.txt", matches);
}

TEST(CssColorConformance, Color3) { run_color_suite("color3.json"); }
TEST(CssColorConformance, Color3Hsl) { run_color_suite("color3_hsl.json"); }
TEST(CssColorConformance, Color3Keywords) { run_color_suite("color3_keywords.json"); }

}  // namespace
}  // namespace morva::web
