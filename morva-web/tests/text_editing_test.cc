#include "morva-web/dom/form_controls/text_editing.h"

#include <gtest/gtest.h>

#include "morva-web/dom/build.h"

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

TEST(TextControlStore, InsertionsReplaceTheSelectionOfWritableTextControls) {
  FormControlStates states;
  FormControlState& input = states.get_mut(1);
  input.single_line = true;
  input.composition = Composition{"x", 0, 1};
  // Pasting a line break into a single-line input keeps the text around it only.
  EXPECT_EQ(states.insert_text(1, "a\nb", "insertFromPaste"),
            (TextEdit{"ab", {2, 2, kNone}, "insertFromPaste"}));
  EXPECT_TRUE(input.value_dirty);
  EXPECT_FALSE(input.composition);

  // A selection made backwards is replaced just the same.
  input.selection_start = 2;
  input.selection_end = 1;
  input.selection_direction = SelectionDirection::Backward;
  EXPECT_EQ(states.insert_text(1, "\xC3\xA9", "insertText"), (TextEdit{"a\xC3\xA9", {3, 3, kNone}, "insertText"}));
  EXPECT_EQ(input.selection_direction, kNone);

  // A control that has no state yet is an empty, writable text control.
  EXPECT_EQ(states.insert_text(7, "q", "insertText"), (TextEdit{"q", {1, 1, kNone}, "insertText"}));

  struct Case {
    const char* name;
    void (*make)(FormControlState&);
    bool caret_moves;
  };
  const Case refusing[] = {
      {"read-only", [](FormControlState& s) { s.readonly = true; }, true},
      {"disabled", [](FormControlState& s) { s.disabled = true; }, false},
      {"not a text control", [](FormControlState& s) { s.text_control = false; }, false},
  };
  for (const Case& c : refusing) {
    FormControlStates store;
    FormControlState& state = store.get_mut(1);
    state.set_value("abc");
    state.selection_start = state.selection_end = 3;
    c.make(state);
    EXPECT_EQ(store.insert_text(1, "z", "insertText"), std::nullopt) << c.name;
    EXPECT_EQ(state.value, "abc") << c.name;
    const std::optional<SelectionUpdate> moved = handle_text_control_key(store, 1, Left, false);
    EXPECT_EQ(moved.has_value(), c.caret_moves) << c.name;
    EXPECT_EQ(state.selection_end, c.caret_moves ? 2u : 3u) << c.name;
  }
}

// Undo steps: a run of typing at the caret is one, typing after the caret moved starts another, a paste is its
// own; undoing brings back the value and the selection before the step, and a read-only control undoes nothing.
TEST(TextControlStore, UndoStepsFollowTypingRunsAndPutBackTheSelection) {
  FormControlStates states;
  for (const char* typed : {"a", "b", "c"}) ASSERT_TRUE(states.insert_text(1, typed, "insertText"));
  ASSERT_TRUE(states.insert_text(1, "XY", "insertFromPaste"));
  FormControlState& state = states.get_mut(1);
  state.selection_start = state.selection_end = 1;  // the caret moved: the next typing is a step of its own
  ASSERT_TRUE(states.insert_text(1, "z", "insertText"));
  ASSERT_EQ(state.value, "azbcXY");

  EXPECT_EQ(states.undo(1), (TextEdit{"abcXY", {1, 1, kNone}, "historyUndo"}));
  EXPECT_EQ(states.undo(1), (TextEdit{"abc", {3, 3, kNone}, "historyUndo"}));
  EXPECT_EQ(states.undo(1), (TextEdit{"", {0, 0, kNone}, "historyUndo"}));
  EXPECT_EQ(states.undo(1), std::nullopt);
  EXPECT_EQ(states.redo(1), (TextEdit{"abc", {3, 3, kNone}, "historyRedo"}));

  state.readonly = true;
  EXPECT_EQ(states.undo(1), std::nullopt);
  EXPECT_EQ(state.value, "abc");
  EXPECT_EQ(states.undo(2), std::nullopt) << "a control never edited";
}

TEST(TextControlStore, CaretKeysStoreTheNewSelection) {
  FormControlStates states;
  FormControlState& state = states.get_mut(1);
  state.set_value("abcdef");
  state.selection_start = state.selection_end = 3;
  EXPECT_EQ(handle_text_control_key(states, 1, Left, true), (SelectionUpdate{3, 2, SelectionDirection::Backward}));
  EXPECT_EQ(std::tuple(state.selection_start, state.selection_end, state.selection_direction),
            std::tuple(3u, 2u, SelectionDirection::Backward));
  // A range collapses to its far end first; the next move goes on from there.
  EXPECT_EQ(handle_text_control_key(states, 1, TextEnd, false), (SelectionUpdate{3, 3, kNone}));
  EXPECT_EQ(handle_text_control_key(states, 1, TextEnd, false), (SelectionUpdate{6, 6, kNone}));
  EXPECT_EQ(std::tuple(state.selection_start, state.selection_end), std::tuple(6u, 6u));
  // A control without state gets one, with the caret at 0.
  EXPECT_EQ(handle_text_control_key(states, 2, Right, false), (SelectionUpdate{0, 0, kNone}));
  EXPECT_TRUE(states.get(2) != nullptr);
}

TEST(TextControlStore, EnterBreaksLinesOnlyInTextareas) {
  BuiltDocument built = build_view_document(R"(<textarea id="t">ab</textarea><input id="i" value="ab">)", FetchedTexts{});
  const NodeId textarea = built.document.id_index.at("t");
  const NodeId input = built.document.id_index.at("i");
  EXPECT_EQ(insert_line_break(built.document, built.form_controls, textarea),
            (TextEdit{"ab\n", {3, 3, kNone}, "insertLineBreak"}));
  EXPECT_EQ(insert_line_break(built.document, built.form_controls, input), std::nullopt);
  EXPECT_EQ(built.form_controls.get(input)->value, "ab");
  EXPECT_FALSE(built.form_controls.get(input)->value_dirty);
}

TEST(TextControlStore, EditingMovesFromControlToControl) {
  FormControlStates states;
  EXPECT_EQ(states.set_editing(1, true), std::nullopt);
  FormControlState& first = states.get_mut(1);
  first.set_value("abc");
  first.composition = Composition{"x", 0, 0};
  first.popup_open = true;
  first.picker_mode = DateTimePickerMode::Years;
  first.active_option = 2;
  const FormControlState kept = first;

  // Focusing a second control ends the first one's editing state and names it for a repaint.
  EXPECT_EQ(states.set_editing(2, false), std::optional<NodeId>(1));
  EXPECT_EQ(states.editing, std::optional<NodeId>(2));
  EXPECT_TRUE(states.get(2)->editing);
  EXPECT_FALSE(states.get(2)->focus_visible);
  FormControlState ended = kept;
  ended.editing = false;
  ended.focus_visible = false;
  ended.composition.reset();
  ended.popup_open = false;
  ended.picker_mode = DateTimePickerMode::Days;
  ended.active_option.reset();
  EXPECT_EQ(first, ended);  // value, selection and dirty flags stay

  states.end_editing(1);  // not the one being edited
  EXPECT_EQ(states.editing, std::optional<NodeId>(2));
  EXPECT_TRUE(states.get(2)->editing);
  states.end_editing(2);
  EXPECT_EQ(states.editing, std::nullopt);
  EXPECT_FALSE(states.get(2)->editing);
}

}  // namespace
}  // namespace morva::web
