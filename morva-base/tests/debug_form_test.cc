/*
 * Pins the exact text that debug_form and the writers below it produce for numbers, text,
 * containers and records. Simple values are compared through debug_form; the record and tuple
 * helpers write through a DebugWriter into a StringDebugSink whose text is compared at the end.
 * FailingSink records each piece instead, to show that a failed write is passed to the caller and
 * stops the output.
 */
#include "morva-base/debug_form.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "morva-base/text.h"

namespace morva::base {
namespace {

TEST(DebugFormTest, Numbers) {
  const float inf = std::numeric_limits<float>::infinity();
  // Plain digits are used up to 1e15 and down to 0.0001, an exponent from 1e16 and at 1e-5.
  // Negative zero keeps its sign, and a whole number keeps its .0.
  const std::vector<std::pair<float, std::string>> cases = {
      {16.0f, "16.0"},    {0.5f, "0.5"},        {0.1f, "0.1"},       {0.0f, "0.0"},     {-0.0f, "-0.0"},
      {1e-5f, "1e-5"},    {1.5e-5f, "1.5e-5"},  {0.0001f, "0.0001"}, {1e16f, "1e16"},   {2e16f, "2e16"},
      {1e15f, "1000000000000000.0"},            {-120.5f, "-120.5"}, {-inf, "-inf"},    {inf, "inf"},
      {std::numeric_limits<float>::quiet_NaN(), "NaN"},              {3.4028235e38f, "3.4028235e38"},
  };
  for (const auto& [value, expected] : cases) EXPECT_EQ(debug_form(value), expected) << expected;
  EXPECT_EQ(debug_form(std::int32_t{-7}), "-7");
  EXPECT_EQ(debug_form(std::uint8_t{255}), "255");
  EXPECT_EQ(debug_form(true), "true");
}

TEST(DebugFormTest, TextsAndCharacters) {
  EXPECT_EQ(debug_form(std::string("say \"hi\"\n")), R"("say \"hi\"\n")");
  // The first part is exactly five bytes: a, backslash, b, tab, carriage return. The zero byte is
  // appended on its own.
  EXPECT_EQ(debug_form(std::string("a\\b\t\r", 5) + std::string(1, '\0')), R"("a\\b\t\r\0")");
  // Not printable: controls, formats, separators other than the space.
  EXPECT_EQ(debug_form(std::string("\x01 \x7f\u200b\u2028\u00a0é")), R"("\u{1} \u{7f}\u{200b}\u{2028}\u{a0}é")");
  EXPECT_EQ(debug_quoted("x\u200by"), R"("x\u{200b}y")");

  std::string out;
  StringDebugSink sink;
  DebugWriter writer(sink);
  // Only the quote that delimits the form is escaped: a double quote stands bare in a character, a
  // single quote does not.
  writer.character(U'"').raw(" ").character(U'\'').raw(" ").character(U'\n').raw(" ").character(U'\u00e9');
  EXPECT_EQ(sink.text, R"('"' '\'' '\n' 'é')");
}

TEST(DebugFormTest, Containers) {
  EXPECT_EQ(debug_form(std::vector<int>{}), "[]");
  EXPECT_EQ(debug_form(std::vector<int>{1, 2}), "[1, 2]");
  EXPECT_EQ(debug_form(std::unordered_map<std::string, int>{}), "{}");
  // One entry only, since an unordered_map with more would have no fixed order to compare.
  EXPECT_EQ(debug_form(std::unordered_map<std::string, int>{{"k", 1}}), R"({"k": 1})");
  EXPECT_EQ(debug_form(std::optional<float>{}), "None");
  EXPECT_EQ(debug_form(std::optional<std::optional<float>>(std::optional<float>{})), "Some(None)");
  EXPECT_EQ(debug_form(std::optional<float>(2.0f)), "Some(2.0)");
  EXPECT_EQ(debug_form(std::array<float, 2>{1.0f, 2.5f}), "[1.0, 2.5]");
  EXPECT_EQ(debug_form(std::pair<int, std::string>{1, "a"}), R"((1, "a"))");

  StringDebugSink sink;
  DebugWriter writer(sink);
  DebugRecord(writer, "Empty").finish();
  writer.raw(" ");
  DebugRecord(writer, "Window").field("scroll_x", 0.0f).field("height", std::optional<float>{}).finish();
  writer.raw(" ");
  DebugTuple(writer, "Translate").value(10.0f).value(std::string("x")).finish();
  EXPECT_EQ(sink.text, R"(Empty Window { scroll_x: 0.0, height: None } Translate(10.0, "x"))");
}

// A sink whose third write fails; it records what it was asked to write.
class FailingSink final : public DebugSink {
 public:
  std::vector<std::string> writes;
  Result<void> write(std::string_view piece) override {
    // Recorded before the check, so the refused third piece is in the list as well.
    writes.emplace_back(piece);
    if (writes.size() == 3) return fail("sink full");
    return {};
  }
};

TEST(DebugFormTest, TheFirstFailedWriteStopsTheWriter) {
  FailingSink sink;
  const std::vector<std::vector<float>> value{{1.0f, 2.0f}, {3.0f}};
  const Result<void> written = write_debug_form(sink, value);
  ASSERT_FALSE(written.has_value());
  EXPECT_EQ(written.error().message(), "sink full");
  // The 2.0, the second list and the closing brackets are never offered to the sink.
  EXPECT_EQ(sink.writes, (std::vector<std::string>{"[", "[", "1.0"}));

  // A text stops in the middle too.
  FailingSink text_sink;
  EXPECT_FALSE(write_debug_form(text_sink, std::string("a\nb\nc")).has_value());
  EXPECT_EQ(text_sink.writes.size(), 3u);
}

}  // namespace
}  // namespace morva::base
