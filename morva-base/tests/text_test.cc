#include "morva-base/text.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "morva-base/testing/temp_dir.h"

namespace morva::base {
namespace {

TEST(TextTest, Utf8ValidityTable) {
  struct Case {
    std::string bytes;
    bool valid;
  };
  const Case cases[] = {
      {"", true},
      {"plain ascii", true},
      {"\xC3\xA9", true},                 // é
      {"\xE2\x82\xAC", true},             // €
      {"\xF0\x9F\x98\x80", true},         // emoji
      {"\xF4\x8F\xBF\xBF", true},         // U+10FFFF
      {"\xC0\xAF", false},                // overlong "/"
      {"\xE0\x80\xAF", false},            // overlong, three bytes
      {"\xF0\x80\x80\xAF", false},        // overlong, four bytes
      {"\xED\xA0\x80", false},            // surrogate U+D800
      {"\xF4\x90\x80\x80", false},        // beyond U+10FFFF
      {"\xE2\x82", false},                // truncated at the end
      {"\xE2\x28\xA1", false},            // bad continuation
      {"\x80", false},                    // lone continuation
      {"\xFF", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_valid_utf8(c.bytes), c.valid) << ::testing::PrintToString(c.bytes);
}

TEST(TextTest, ReadsWholeFilesAndReportsTheSystemError) {
  namespace fs = std::filesystem;
  const testing::TempDir scratch;
  const fs::path& dir = scratch.path();
  std::string big(200 * 1024, 'x');  // larger than one read
  big[150000] = 'y';
  { std::ofstream(dir / "f", std::ios::binary) << big; }
  EXPECT_EQ(read_file_bytes((dir / "f").string()).value(), big);

  auto missing = read_file_bytes((dir / "missing").string());
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message(), "No such file or directory");
  auto folder = read_file_bytes(dir.string());
  ASSERT_FALSE(folder);
  EXPECT_EQ(folder.error().message(), "Is a directory");
}

TEST(DebugQuotedTest, EscapesLikeADebugString) {
  EXPECT_EQ(debug_quoted("plain"), "\"plain\"");
  EXPECT_EQ(debug_quoted("a\"b\\c"), "\"a\\\"b\\\\c\"");
  EXPECT_EQ(debug_quoted("x\ny\tz\r"), "\"x\\ny\\tz\\r\"");
  EXPECT_EQ(debug_quoted(std::string("\x01", 1)), "\"\\u{1}\"");
  EXPECT_EQ(debug_quoted("café"), "\"café\"");
  EXPECT_EQ(debug_quoted(std::string("\x7f\0", 2)), "\"\\u{7f}\\0\"");
}

TEST(TextTest, AsciiCaseFoldingLeavesOtherBytesAlone) {
  EXPECT_EQ(ascii_lowercase("Set-Cookie ÉA"), "set-cookie Éa");  // the UTF-8 bytes of É are untouched
  EXPECT_TRUE(equals_ignoring_ascii_case("HttpOnly", "httponly"));
  EXPECT_FALSE(equals_ignoring_ascii_case("Max-Age", "max_age"));
  EXPECT_FALSE(equals_ignoring_ascii_case("é", "É"));
  EXPECT_FALSE(equals_ignoring_ascii_case("lax", "la"));
}

}  // namespace
}  // namespace morva::base
