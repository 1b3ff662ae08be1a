/*
 * Checks where a caret lands in UTF-8 text, with positions given as byte offsets. A table drives
 * caret_target through its motions, and a second test calls the character-boundary functions
 * directly. Both include offsets inside a character and past the end of the text, which must still
 * give a valid boundary.
 */
#include "morva-web/dom/form_controls/caret_motion.h"

#include <gtest/gtest.h>

#include <string>

namespace morva::web {
namespace {

struct MotionCase {
  const char* name;
  std::string text;
  std::size_t from;
  CaretMotion motion;
  std::size_t expected;
};

// Word right passes the rest of the word and the spaces after it, so "foo  bar" goes from 0 to 5.
// Vertical motions keep the column in characters and stop at the end of a shorter line: offset 8
// in "ab\nabcdefg" is column 5 of a line starting at 3, and lands on 2.
TEST(CaretTarget, ReachesTheOffsetOfEachMotion) {
  // The literal is split because a hex escape takes as many hex digits as follow, and b is one of
  // them.
  const std::string two_byte = "a\xC3\xA9" "b";         // a é b
  const std::string four_byte = "x\xF0\x9F\x98\x80" "y";  // x 😀 y
  const MotionCase cases[] = {
      {"left at start stays", "abc", 0, CaretMotion::Left, 0},
      {"right at end stays", "abc", 3, CaretMotion::Right, 3},
      {"right over two-byte char", two_byte, 1, CaretMotion::Right, 3},
      {"left over four-byte char", four_byte, 5, CaretMotion::Left, 1},
      {"right from inside a char", two_byte, 2, CaretMotion::Right, 3},
      {"word left from end, one space", "foo bar", 7, CaretMotion::WordLeft, 4},
      {"word left from second word start", "foo bar", 4, CaretMotion::WordLeft, 0},
      {"word right from 0, one space", "foo bar", 0, CaretMotion::WordRight, 4},
      {"word right from 0, two spaces", "foo  bar", 0, CaretMotion::WordRight, 5},
      {"word left over two spaces", "foo  bar", 5, CaretMotion::WordLeft, 0},
      {"word right inside last word", "foo bar", 5, CaretMotion::WordRight, 7},
      {"word left over a one-letter word", "ab c", 4, CaretMotion::WordLeft, 3},
      {"word right from the space before a one-letter word", "ab c", 2, CaretMotion::WordRight, 3},
      {"word right over no-break space", "a\xC2\xA0" "b", 0, CaretMotion::WordRight, 3},
      {"line start on first line", "ab\ncd", 2, CaretMotion::LineStart, 0},
      {"line start on second line", "ab\ncd", 5, CaretMotion::LineStart, 3},
      {"line end on first line", "ab\ncd", 0, CaretMotion::LineEnd, 2},
      {"line end on last line", "ab\ncd", 4, CaretMotion::LineEnd, 5},
      {"line up on first line stays", "abc\nd", 2, CaretMotion::LineUp, 2},
      {"line down on last line stays", "a\nbcd", 3, CaretMotion::LineDown, 3},
      {"line up col 5 onto 2-char line", "ab\nabcdefg", 8, CaretMotion::LineUp, 2},
      {"line down keeps column", "abcd\nefgh", 2, CaretMotion::LineDown, 7},
      {"line down onto shorter last line", "abcd\nef", 4, CaretMotion::LineDown, 7},
      {"line up counts characters not bytes", "\xC3\xA9\xC3\xA9" "x\nabc", 8, CaretMotion::LineUp, 4},
      {"text start", "abc", 2, CaretMotion::TextStart, 0},
      {"text end", "abc", 1, CaretMotion::TextEnd, 3},
      {"position past end is clamped", "abc", 99, CaretMotion::Left, 2},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(caret_target(c.text, c.from, c.motion), c.expected) << c.name;
  }
}

// The euro sign fills bytes 1 to 3 and the text is 5 bytes long, so offsets 2 and 3 are inside it
// and larger offsets clamp to 5.
TEST(CharBoundaries, NeverSplitACharacter) {
  const std::string text = "a\xE2\x82\xAC" "b";  // a € b
  EXPECT_EQ(next_char_boundary(text, 0), 1u);
  EXPECT_EQ(next_char_boundary(text, 2), 4u);  // inside € moves back to its start, then past it
  EXPECT_EQ(next_char_boundary(text, 5), 5u);
  EXPECT_EQ(next_char_boundary(text, 50), 5u);
  EXPECT_EQ(previous_char_boundary(text, 4), 1u);
  EXPECT_EQ(floor_char_boundary(text, 3), 1u);
  EXPECT_EQ(floor_char_boundary(text, 9), 5u);
}

}  // namespace
}  // namespace morva::web
