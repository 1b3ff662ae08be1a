// The computed style as pretty JSON text: the same members, order, nesting and words as its JSON value, with each
// 32-bit float written from its own shortest digits.
#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "morva-css/computed_style_json.h"
#include "morva-css/computed_style_text.h"
#include "morva-css/tests/computed_style_samples.h"

namespace morva::css {
namespace {

// Checks the text writer against the JSON value of the same style. `style_text` lets the writer
// append to a local string; the tests parse that string and compare it member by member with
// `serialize_computed_style`, then read it back into a record. Generated records cover the
// payloads, while a hand-set record covers the exact digits, nulls and layout that parsing would
// hide.
std::string style_text(const ComputedStyle& style) {
  std::string text;
  base::json::PrettyJsonWriter writer(text);
  write_json_text(writer, style);
  return text;
}

// Equal members in equal order, numbers compared as the 32-bit floats the style holds.
::testing::AssertionResult same_form(const Json& text, const Json& value, const std::string& path) {
  // Comes before the type check because the two sides may hold different doubles for one float.
  // 0.1f is written as 0.1 but widens to about 0.100000001; both narrow to the same float.
  if (text.is_number() && value.is_number()) {
    if (static_cast<float>(text.get<double>()) == static_cast<float>(value.get<double>())) {
      return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << path << ": " << text.dump() << " vs " << value.dump();
  }
  // Equal sizes are what let the loops below step through both sides while testing the end of only
  // one.
  if (text.type() != value.type() || text.size() != value.size()) {
    return ::testing::AssertionFailure() << path << ": " << text.dump() << " vs " << value.dump();
  }
  if (text.is_object()) {
    auto a = text.begin();
    auto b = value.begin();
    for (; a != text.end(); ++a, ++b) {
      if (a.key() != b.key()) return ::testing::AssertionFailure() << path << ": key " << a.key() << " vs " << b.key();
      // The path grows on the way down, as in `style.margin.left`, so a failure names the first
      // member that differs.
      if (auto r = same_form(*a, *b, path + "." + a.key()); !r) return r;
    }
    return ::testing::AssertionSuccess();
  }
  if (text.is_array()) {
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (auto r = same_form(text[i], value[i], path + "[" + std::to_string(i) + "]"); !r) return r;
    }
    return ::testing::AssertionSuccess();
  }
  // Strings, booleans and nulls are left, and these must match exactly.
  if (text != value) return ::testing::AssertionFailure() << path << ": " << text.dump() << " vs " << value.dump();
  return ::testing::AssertionSuccess();
}

TEST(ComputedStyleText, GeneratedRecordsMatchTheirJsonValueAndReadBackEqual) {
  // The fixed seed gives the same 300 records on each run, so a reported record number can be
  // reproduced.
  testing::StyleSampler sampler(20261218);
  for (int i = 0; i < 300; ++i) {
    const ComputedStyle original = sampler.record();
    const std::string text = style_text(original);
    const Json parsed = Json::parse(text);
    ASSERT_TRUE(same_form(parsed, serialize_computed_style(original), "style")) << "record " << i;
    const auto back = deserialize_computed_style(parsed);
    // Asserted before `*back` is read, since a failed result holds an error and no style.
    ASSERT_TRUE(back.has_value()) << i << ": " << back.error().message();
    ASSERT_EQ(*back, original) << "record " << i << " changed when read back from its text";
  }
}

TEST(ComputedStyleText, DefaultStyleGivesEveryMemberWithItsOwnDigits) {
  ComputedStyle style;
  const Json parsed = Json::parse(style_text(style));
  EXPECT_EQ(parsed.size(), 309u);
  EXPECT_EQ(parsed.begin().key(), "display");
  EXPECT_EQ((--parsed.end()).key(), "blockified_from_inline");

  style.font.size = 16.0f;
  // JSON has no NaN or infinity, so both are expected as null.
  style.opacity = std::numeric_limits<float>::quiet_NaN();
  style.flex_grow = std::numeric_limits<float>::infinity();
  style.flex_shrink = 0.1f;
  style.align_items_specified = AlignItemsSpecified::Explicit;
  const std::string text = style_text(style);
  // The comma after 0.1 pins the end of the number: 0.10000000149 would not match.
  for (const std::string_view piece : {"\"size\": 16.0", "\"opacity\": null", "\"flex_grow\": null",
                                       "\"flex_shrink\": 0.1,", "\"align_items_specified\": \"Explicit\"",
                                       "\"background_image\": [],"}) {
    EXPECT_NE(text.find(piece), std::string::npos) << piece;
  }
  // Layout: the outermost object opens on the first line, members one level in, no trailing line feed.
  EXPECT_TRUE(text.starts_with("{\n  \"display\": \"inline\",\n")) << text.substr(0, 40);
  EXPECT_TRUE(text.ends_with("\n}"));
}

}  // namespace
}  // namespace morva::css
