/*
 * Checks helpers for reading whole files, path containment, quoting, ASCII case folding and
 * splitting. The file tests build what they need in temporary directories that vanish with their
 * objects. The text tests mix in UTF-8 and single high bytes to show that the ASCII helpers act on
 * ASCII alone.
 */
#include "morva-base/text.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "morva-base/testing/temp_dir.h"

namespace morva::base {
namespace {

TEST(TextTest, ReadsWholeFilesAndReportsTheSystemError) {
  namespace fs = std::filesystem;
  const testing::TempDir scratch;
  const fs::path& dir = scratch.path();
  std::string big(200 * 1024, 'x');  // larger than one read
  // One odd byte deep in the content exposes pieces that are lost or joined in the wrong order,
  // which a run of equal bytes could hide.
  big[150000] = 'y';
  { std::ofstream(dir / "f", std::ios::binary) << big; }
  EXPECT_EQ(read_file_bytes((dir / "f").string()).value(), big);

  auto missing = read_file_bytes((dir / "missing").string());
  ASSERT_FALSE(missing);
  // This is the system's text for ENOENT, and the one for the folder below belongs to EISDIR, so
  // the test relies on their English wording.
  EXPECT_EQ(missing.error().message(), "No such file or directory");
  auto folder = read_file_bytes(dir.string());
  ASSERT_FALSE(folder);
  EXPECT_EQ(folder.error().message(), "Is a directory");
}

TEST(TextTest, ContainmentComparesWholeComponentsAndResolvesLinks) {
  namespace fs = std::filesystem;
  // These paths need not exist, and a root counts as lying inside itself.
  EXPECT_TRUE(lies_inside("/a/b", "/a/b"));
  EXPECT_TRUE(lies_inside("/a/b/c", "/a/b/"));
  EXPECT_FALSE(lies_inside("/a/bc", "/a/b")) << "a name that only begins like the root";
  EXPECT_FALSE(lies_inside("/a", "/a/b"));

  const testing::TempDir root;
  const testing::TempDir outside;
  { std::ofstream(outside.path() / "secret") << "x"; }
  fs::create_directories(root.path() / "sub");
  { std::ofstream(root.path() / "sub" / "f") << "x"; }
  // Both links lie in the root but only one target does, so the answer has to depend on where a
  // link leads.
  fs::create_symlink(outside.path() / "secret", root.path() / "out");
  fs::create_symlink(root.path() / "sub" / "f", root.path() / "in");
  EXPECT_EQ(contained_path(root.path(), root.path() / "in"), fs::canonical(root.path() / "sub" / "f"));
  EXPECT_EQ(contained_path(root.path(), root.path() / "sub" / ".." / "sub" / "f"),
            fs::canonical(root.path() / "sub" / "f"));
  EXPECT_EQ(contained_path(root.path(), root.path() / "out"), std::nullopt) << "a link out of the root";
  // The path begins with the root's own components and leaves through "..", so comparing leading
  // components before resolving would accept it.
  EXPECT_EQ(contained_path(root.path(), root.path() / ".." / outside.path().filename() / "secret"), std::nullopt);
  EXPECT_EQ(contained_path(root.path(), root.path() / "missing"), std::nullopt);
}

TEST(DebugQuotedTest, EscapesLikeADebugString) {
  EXPECT_EQ(debug_quoted("plain"), "\"plain\"");
  EXPECT_EQ(debug_quoted("a\"b\\c"), "\"a\\\"b\\\\c\"");
  EXPECT_EQ(debug_quoted("x\ny\tz\r"), "\"x\\ny\\tz\\r\"");
  EXPECT_EQ(debug_quoted(std::string("\x01", 1)), "\"\\u{1}\"");
  EXPECT_EQ(debug_quoted("café"), "\"café\"");
  // The explicit length keeps the NUL byte, at which a plain C string would end.
  EXPECT_EQ(debug_quoted(std::string("\x7f\0", 2)), "\"\\u{7f}\\0\"");
}

TEST(TextTest, AsciiCaseFoldingLeavesOtherBytesAlone) {
  EXPECT_EQ(ascii_lowercase("Set-Cookie ÉA"), "set-cookie Éa");  // the UTF-8 bytes of É are untouched
  EXPECT_TRUE(equals_ignoring_ascii_case("HttpOnly", "httponly"));
  EXPECT_FALSE(equals_ignoring_ascii_case("Max-Age", "max_age"));
  // In UTF-8 these are C3 A9 and C3 89. The second bytes differ by 20 hex, just as ASCII letters
  // of different case do, so folding without a range check would match them.
  EXPECT_FALSE(equals_ignoring_ascii_case("é", "É"));
  EXPECT_FALSE(equals_ignoring_ascii_case("lax", "la"));
  EXPECT_TRUE(starts_with_ignoring_ascii_case("JavaScript:alert(1)", "javascript:"));
  EXPECT_FALSE(starts_with_ignoring_ascii_case("java", "javascript:"));
  EXPECT_TRUE(is_ascii_alpha('q') && is_ascii_alphanumeric('7') && is_ascii_hex_digit('F'));
  EXPECT_FALSE(is_ascii_alpha('\xC3') || is_ascii_digit('\xB9') || is_ascii_hex_digit('g') || is_ascii_lower('Q'));
  EXPECT_EQ(hex_digit_value('7'), 7);
  EXPECT_EQ(hex_digit_value('b'), 11);
  EXPECT_EQ(hex_digit_value('F'), 15);
  EXPECT_EQ(hex_digit_value('G'), std::nullopt);
}

TEST(TextTest, SplitAtKeepsEveryPartAsItStands) {
  using Parts = std::vector<std::string_view>;
  EXPECT_EQ(split_at("a, b,,c", ','), (Parts{"a", " b", "", "c"}));
  EXPECT_EQ(split_at("f(a,b)", ','), (Parts{"f(a", "b)"}));
  EXPECT_EQ(split_at(",", ','), (Parts{"", ""}));
  // The number of parts is the number of separators plus one, so an empty text gives one empty
  // part and not an empty list.
  EXPECT_EQ(split_at("", ','), (Parts{""}));
}

}  // namespace
}  // namespace morva::base
