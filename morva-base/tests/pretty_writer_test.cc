// The pretty JSON text writer: number digits and forms, string escapes and the line layout.
#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "morva-base/json/pretty_writer.h"
#include "morva-base/json/text_codec.h"

namespace morva::base::json {
namespace {

TEST(PrettyJsonNumbers, Float32FromItsOwnShortestDigits) {
  // The digits are the fewest that single out the float, not its exact value: 1073741824 needs
  // just 10737418, and zeros fill the rest. Whole numbers keep ".0" so they still read as floating
  // point. 1e12 is written out while 1e13 takes an exponent, and NaN and infinity become null
  // because JSON has no number for them.
  const struct {
    float value;
    std::string_view text;
  } cases[] = {
      {16.0f, "16.0"},
      {12.5f, "12.5"},
      {0.05f, "0.05"},
      {0.000001f, "0.000001"},
      {1e-7f, "1e-7"},
      {0.00000015f, "1.5e-7"},
      {1e12f, "1000000000000.0"},
      {1e13f, "1e+13"},
      {1073741824.0f, "1073741800.0"},
      {-0.0f, "-0.0"},
      {0.0f, "0.0"},
      {-2.5f, "-2.5"},
      {std::numeric_limits<float>::max(), "3.4028235e+38"},
      {0.1f, "0.1"},
      {std::numeric_limits<float>::quiet_NaN(), "null"},
      {-std::numeric_limits<float>::infinity(), "null"},
  };
  for (const auto& c : cases) {
    std::string out;
    append_json_float32(out, c.value);
    EXPECT_EQ(out, c.text) << c.text;
  }
}

TEST(PrettyJsonNumbers, Float64HasItsOwnRangeAndDigits) {
  // The switch to an exponent comes elsewhere than for float32: 1e15 is still written out, and
  // 0.000001, plain as a float32, becomes 1e-6 here.
  const struct {
    double value;
    std::string_view text;
  } cases[] = {
      {1e15, "1000000000000000.0"},
      {1e16, "1e+16"},
      {0.00001, "0.00001"},
      {0.000001, "1e-6"},
      {5e-324, "5e-324"},
      {1e300, "1e+300"},
      {0.1, "0.1"},
      {1.5, "1.5"},
      {std::numeric_limits<double>::infinity(), "null"},
  };
  for (const auto& c : cases) {
    std::string out;
    append_json_float64(out, c.value);
    EXPECT_EQ(out, c.text) << c.text;
  }
}

TEST(PrettyJsonStrings, EscapeQuotesBackslashesAndControlCharactersOnly) {
  std::string out;
  append_json_string(out, "a\"b\\c\td\ne\x1f/\xc3\xa9\x7f\b\f\r");
  EXPECT_EQ(out, "\"a\\\"b\\\\c\\td\\ne\\u001f/\xc3\xa9\x7f\\b\\f\\r\"");
}

TEST(PrettyJsonLayout, NestedObjectsAndArraysOneMemberPerLine) {
  std::string out;
  // The caller announces each object member with key() and each array item with element(); commas,
  // line breaks and indentation are the writer's work. An empty container closes on its own line.
  PrettyJsonWriter w(out);
  w.begin_object();
  w.key("id");
  w.string("n1");
  w.key("empty");
  w.begin_array();
  w.end_array();
  w.key("none");
  w.begin_object();
  w.end_object();
  w.key("list");
  w.begin_array();
  w.element();
  w.integer(-3);
  w.element();
  w.begin_object();
  w.key("x");
  w.boolean(true);
  w.end_object();
  w.end_array();
  w.key("n");
  w.null();
  w.end_object();
  EXPECT_EQ(out,
            "{\n"
            "  \"id\": \"n1\",\n"
            "  \"empty\": [],\n"
            "  \"none\": {},\n"
            "  \"list\": [\n"
            "    -3,\n"
            "    {\n"
            "      \"x\": true\n"
            "    }\n"
            "  ],\n"
            "  \"n\": null\n"
            "}");
  // Back at zero because each begin was matched by its end.
  EXPECT_EQ(w.depth(), 0u);
}

TEST(PrettyJsonLayout, JsonValuesKeepTheirOrderAndIntegerForms) {
  // 18446744073709551615 is the largest unsigned 64-bit integer and would not survive a signed
  // path. Member "b" must stay ahead of "a", and 2.0 must not shrink to 2.
  const Json value = Json::parse(R"({"b": [1, -2, 18446744073709551615, 2.0, "s"], "a": {}, "c": null})");
  std::string out;
  PrettyJsonWriter w(out);
  write_json_value(w, value);
  EXPECT_EQ(out, "{\n  \"b\": [\n    1,\n    -2,\n    18446744073709551615,\n    2.0,\n    \"s\"\n  ],\n"
                 "  \"a\": {},\n  \"c\": null\n}");
}

}  // namespace
}  // namespace morva::base::json
