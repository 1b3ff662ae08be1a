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
#include <fstream>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "morva-base/text.h"
#include "morva-css/syntax/token_stream.h"
#include "morva-web/pipeline/support/properties/color_parse.h"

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

std::string data_path(const std::string& name) { return std::string(MORVA_SOURCE_DIR) + "/morva-css/tests/data/" + name; }

// "file index reason" lines; "#" starts a comment.
std::map<std::pair<std::string, std::size_t>, std::string> known_failures() {
  std::map<std::pair<std::string, std::size_t>, std::string> out;
  std::ifstream in(std::string(MORVA_TEST_DATA_DIR) + "/color_known_failures.txt");
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line.starts_with('#')) continue;
    std::istringstream fields(line);
    std::string file;
    std::size_t index = 0;
    fields >> file >> index;
    std::getline(fields, out[{file, index}]);
  }
  return out;
}

void run_color_suite(const std::string& file) {
  const auto bytes = base::read_file_bytes(data_path(file));
  ASSERT_TRUE(bytes.has_value()) << "missing conformance data " << data_path(file);
  const Json cases = Json::parse(*bytes);
  ASSERT_TRUE(cases.is_array() && !cases.empty() && cases.size() % 2 == 0);
  const auto known = known_failures();
  std::size_t passed = 0;
  std::size_t failed_as_known = 0;
  for (std::size_t i = 0; i < cases.size(); i += 2) {
    const std::size_t index = i / 2;
    const std::string input = cases[i].get<std::string>();
    std::string ours;
    const bool ok = matches(input, cases[i + 1], ours);
    if (known.contains({file, index})) {
      EXPECT_FALSE(ok) << file << " case " << index << " passes now; remove it from color_known_failures.txt";
      failed_as_known += ok ? 0 : 1;
    } else if (ok) {
      ++passed;
    } else {
      ADD_FAILURE() << file << " case " << index << " input " << Json(input).dump() << "\n ours:     " << ours
                    << "\n expected: " << cases[i + 1].dump();
    }
  }
  std::cout << "[conformance] " << file << ": " << passed << " passed, " << failed_as_known
            << " known failures, of " << cases.size() / 2 << " cases\n";
}

TEST(CssColorConformance, Color3) { run_color_suite("color3.json"); }
TEST(CssColorConformance, Color3Hsl) { run_color_suite("color3_hsl.json"); }
TEST(CssColorConformance, Color3Keywords) { run_color_suite("color3_keywords.json"); }

}  // namespace
}  // namespace morva::web
