// Where a compiler finding stands, in the UTF-16 code units pages count, from the byte offset and length the
// translator gives: characters of two, three and four UTF-8 bytes, line starts, and places past the end.
#include <gtest/gtest.h>

#include <array>

#include "morva-base/utf8.h"
#include "morva-webgpu/shader/wgsl.h"

namespace morva::webgpu {
namespace {

TEST(WgslPlacesTest, ByteOffsetsBecomeUtf16CodeUnits) {
  // "a", "é" (2 bytes), "€" (3 bytes), "😀" (4 bytes), "b"; a place inside a character counts from its start.
  const std::string_view text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80" "b";
  const struct {
    std::uint64_t byte;
    std::uint32_t units;
  } cases[] = {{0, 0}, {1, 1}, {3, 2}, {6, 3}, {10, 5}, {11, 6}, {2, 1}, {8, 3}, {99, 6}};
  for (const auto& c : cases) {
    EXPECT_EQ(base::utf16_offset_of_byte(text, c.byte), c.units) << c.byte;
    EXPECT_EQ(place_message(text, "x", c.byte, 0).offset, c.units) << c.byte;
  }
}

TEST(WgslPlacesTest, AFindingIsPlacedByLineAndCodeUnitWithinItsLine) {
  const std::string source = "// \xC3\xA9\n// \xF0\x9F\x98\x80\n  fn f( {}";
  // The "{" of line 3: 6 + 8 bytes (5 + 6 code units) on the lines before it, 8 before it on its own.
  const CompilationMessage brace = place_message(source, "expected ')'", 6 + 8 + 8, 1);
  EXPECT_EQ(brace, (CompilationMessage{.message = "expected ')'", .line_num = 3, .line_pos = 9, .offset = 19,
                                       .length = 1}));
  const CompilationMessage smiley = place_message(source, "x", 9, 4);
  EXPECT_EQ(smiley.line_num, 2u);
  EXPECT_EQ(smiley.line_pos, 4u);
  EXPECT_EQ(smiley.length, 2u) << "one character outside the Basic Multilingual Plane";
  const CompilationMessage first = place_message(source, "x", 0, 0);
  EXPECT_EQ((std::array{first.line_num, first.line_pos, first.offset, first.length}), (std::array{1u, 1u, 0u, 0u}));
  const CompilationMessage past = place_message(source, "x", 1000, 5);
  EXPECT_EQ(past.offset, base::utf16_length(source));
  EXPECT_EQ(past.length, 0u);
}

}  // namespace
}  // namespace morva::webgpu
