#include "morva-web/runtime/form_controls/text_editing.h"

#include <gtest/gtest.h>

namespace morva::web {
namespace {

using enum CaretMotion;
constexpr auto kNone = SelectionDirection::None;

TEST(MoveSelection, ExtendKeepsTheAnchorAndReportsTheSide) {
  const auto left = move_selection("abcdef", 3, 3, Left, true);
  EXPECT_EQ(left, (SelectionUpdate{3, 2, SelectionDirection::Backward}));
  EXPECT_EQ(move_selection("abcdef", left.anchor, left.focus, Right, true), (SelectionUpdate{3, 3, kNone}));
  EXPECT_EQ(move_selection("abcdef", 3, 3, TextEnd, true), (SelectionUpdate{3, 6, SelectionDirection::Forward}));
  // An anchor left past the end of a shortened value is brought back inside it.
  EXPECT_EQ(move_selection("ab", 9, 9, Left, true), (SelectionUpdate{2, 1, SelectionDirection::Backward}));
}

TEST(MoveSelection, CollapsesARangeTowardTheMotion) {
  const std::string text = "abcdefgh\nijklmnop";
  struct Case {
    CaretMotion motion;
    std::size_t caret;
  };
  // Anchor 2, focus 5; each in both orders except the line moves, which start from the focus.
  for (const auto [motion, caret] : {Case{Left, 2}, Case{WordLeft, 2}, Case{LineStart, 2}, Case{TextStart, 2},
                                     Case{Right, 5}, Case{WordRight, 5}, Case{LineEnd, 5}, Case{TextEnd, 5}}) {
    EXPECT_EQ(move_selection(text, 2, 5, motion, false), (SelectionUpdate{caret, caret, kNone}));
    EXPECT_EQ(move_selection(text, 5, 2, motion, false), (SelectionUpdate{caret, caret, kNone}));
  }
  EXPECT_EQ(move_selection(text, 2, 5, LineDown, false), (SelectionUpdate{14, 14, kNone}));
  EXPECT_EQ(move_selection(text, 5, 2, LineDown, false), (SelectionUpdate{11, 11, kNone}));
  EXPECT_EQ(move_selection(text, 4, 4, Right, false), (SelectionUpdate{5, 5, kNone}));
}

TEST(SpliceSelection, ReplacesTheSelectionAndPlacesTheCaretAfterTheInsert) {
  struct Case {
    const char* name;
    std::string value;
    std::size_t anchor, focus;
    std::string text;
    bool single_line;
    SplicedText expected;
  };
  const Case cases[] = {
      {"paste into single line drops breaks", "", 0, 0, "a\nb", true, {"ab", 2}},
      {"paste breaks mid single line", "xy", 1, 1, "\r\nq\n", true, {"xqy", 2}},
      {"textarea keeps a line break", "ab", 1, 1, "\n", false, {"a\nb", 2}},
      {"forward selection replaced", "abcde", 1, 3, "Z", false, {"aZde", 2}},
      {"backward selection replaced", "abcde", 3, 1, "Z", false, {"aZde", 2}},
      {"delete selection", "abcde", 1, 3, "", false, {"ade", 1}},
      {"multi-byte insert", "ab", 2, 2, "\xC3\xA9", false, {"ab\xC3\xA9", 4}},
      {"offsets past end are clamped", "ab", 7, 9, "c", true, {"abc", 3}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(splice_selection(c.value, c.anchor, c.focus, c.text, c.single_line), c.expected) << c.name;
  }
}

}  // namespace
}  // namespace morva::web
