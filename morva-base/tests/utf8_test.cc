#include "morva-base/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace morva::base {
namespace {

TEST(Utf8Test, ValidityTable) {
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
      // Long ASCII stretches are read a word at a time: characters and faults right after, across and at the
      // end of such words.
      {"abcdefgh\xE2\x82\xAC", true},
      {"abcdefg\xE2\x82\xAC""abcdefghijk", true},
      {"abcdefghijklmnop\x80", false},
      {"abcdefghijklmnopqrstuvw\xE2\x82", false},
      {"abcdefghijklmno\xC0\xAF""abcdefgh", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_valid_utf8(c.bytes), c.valid) << ::testing::PrintToString(c.bytes);
}

// The lossy decoder: one U+FFFD per maximal subpart, as the Encoding Standard's UTF-8 decoder gives.
TEST(Utf8Test, LossyDecoderReplacesEachMaximalSubpart) {
  const std::string fffd = "\xEF\xBF\xBD";
  struct Case {
    std::string bytes;
    std::string decoded;
  };
  const Case cases[] = {
      {"a\xF0\x9F\x98\x80z", "a\xF0\x9F\x98\x80z"},            // four bytes pass whole
      {"\xEF\xBB\xBFx", "\xEF\xBB\xBFx"},                      // a byte order mark is kept
      {"\xC0\xAF", fffd + fffd},                               // overlong: C0 never starts a sequence
      {"\xE0\x80\xAF", fffd + fffd + fffd},                    // overlong: E0 80 is no prefix of anything
      {"\xF0\x80\x80\xAF", fffd + fffd + fffd + fffd},
      {"\xED\xA0\x80x", fffd + fffd + fffd + "x"},             // surrogate U+D800
      {"\xF4\x90\x80\x80", fffd + fffd + fffd + fffd},         // beyond U+10FFFF
      {"\xF0\x9F\x98", fffd},                                  // truncated four-byte sequence: one U+FFFD
      {"\xF0\x9F\x98x", fffd + "x"},                           // cut short by ASCII, which is kept
      {"\xE2\x82\xE2\x82\xAC", fffd + "\xE2\x82\xAC"},         // the byte that broke it starts the next one
      {"\x80\xBF", fffd + fffd},                               // lone continuation bytes
      {"\xFE\xFF", fffd + fffd},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(utf8_with_replacement(c.bytes), c.decoded) << ::testing::PrintToString(c.bytes);
    EXPECT_TRUE(is_valid_utf8(utf8_with_replacement(c.bytes)));
  }
}

TEST(Utf8Test, DecodesForwardAndBackward) {
  const std::string text = "a\xC3\xA9\xF0\x9F\x98\x80\xE2\x82";
  EXPECT_EQ(decode_utf8_at(text, 1), (Utf8Char{U'\u00E9', 2, true}));
  EXPECT_EQ(decode_utf8_at(text, 3), (Utf8Char{U'\U0001F600', 4, true}));
  EXPECT_EQ(decode_utf8_at(text, 4), (Utf8Char{kReplacementCharacter, 1, false}));  // inside a character
  EXPECT_EQ(decode_utf8_at(text, 7), (Utf8Char{kReplacementCharacter, 2, false}));  // cut at the end
  EXPECT_EQ(decode_utf8_before(text, 7), (Utf8Char{U'\U0001F600', 4, true}));
  EXPECT_EQ(decode_utf8_before(text, 3), (Utf8Char{U'\u00E9', 2, true}));
  EXPECT_FALSE(decode_utf8_before(text, text.size()).valid);

  EXPECT_EQ(single_code_point("\xE2\x80\xA2"), U'\u2022');
  EXPECT_EQ(single_code_point("ab"), std::nullopt);
  EXPECT_EQ(single_code_point("\xED\xA0\x80"), std::nullopt);  // a surrogate is no character
  EXPECT_EQ(single_code_point(""), std::nullopt);

  std::string out;
  for (char32_t c : {U'A', U'\u00E9', U'\u20AC', U'\U0001F600'}) append_utf8(out, c);
  EXPECT_EQ(out, "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
  out.clear();
  append_utf8(out, 0xD800);
  append_utf8(out, 0x110000);
  EXPECT_EQ(out, "\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST(Utf8Test, FloorCharBoundaryStepsBackIntoWholeCharacters) {
  const std::string text = "a\xE2\x82\xAC" "b";  // a € b
  const std::size_t expected[] = {0, 1, 1, 1, 4, 5};
  for (std::size_t offset = 0; offset <= text.size(); ++offset) {
    EXPECT_EQ(floor_char_boundary(text, offset), expected[offset]) << offset;
  }
  EXPECT_EQ(floor_char_boundary(text, 99), text.size());
  EXPECT_EQ(floor_char_boundary("x\x80\x80", 2), 2u);  // stray continuation bytes are characters of their own
}

TEST(Utf8Test, TrimsUnicodeWhiteSpaceOnly) {
  EXPECT_EQ(trim_white_space("\xE3\x80\x80\t x \xC2\x85\xE2\x80\xA9"), "x");
  EXPECT_EQ(trim_white_space("\xE2\x80\x8B"), "\xE2\x80\x8B");  // U+200B is not white space
  // Overlong forms of a space are ill-formed, so they are not white space either.
  EXPECT_EQ(trim_white_space("\xC0\xA0x\xE0\x80\xA0"), "\xC0\xA0x\xE0\x80\xA0");
  EXPECT_TRUE(is_unicode_white_space(U'\u1680'));
  EXPECT_FALSE(is_unicode_white_space(U'\u180E'));
}

// A decoder fed in pieces holds back only a sequence that is cut, never one that is already broken.
TEST(Utf8Test, IncompleteTailCountsOnlyCutSequences) {
  struct Case {
    std::string bytes;
    std::size_t tail;
  };
  const Case cases[] = {
      {"", 0},
      {"abc", 0},
      {"a\xC3", 1},              // é cut after its lead
      {"a\xE2\x82", 2},          // € cut after two bytes
      {"\xF0\x9F\x98", 3},       // emoji cut after three bytes
      {"\xE2\x82\xAC", 0},       // complete
      {"\xC0", 0},               // never a lead
      {"\xE0\x80", 0},           // overlong: broken at its second byte
      {"\xED\xA0", 0},           // a surrogate: broken at its second byte
      {"\xF4\x90", 0},           // beyond U+10FFFF
      {"\x80\x80", 0},           // continuations without a lead
      {"\xF0\x9F\x98\x80\xE2", 1},
  };
  for (const auto& c : cases) EXPECT_EQ(utf8_incomplete_tail(c.bytes), c.tail) << ::testing::PrintToString(c.bytes);
}

}  // namespace
}  // namespace morva::base
