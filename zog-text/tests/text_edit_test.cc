/*
 * Tests editing of a laid-out text: inserting, deleting and replacing by byte offset, undo and
 * redo, and the clipboard. An edit changes the text, lays it out again with the parameters passed
 * in, records itself in the undo history and returns the new caret. Neighbouring edits made close
 * together merge into one undo group, which is tested through the layout and also on an UndoStack
 * alone with made-up times. Clipboard work goes through an interface, so a fake in memory can
 * count calls and fail on demand.
 */
#include <gtest/gtest.h>

#include "morva-base/utf8.h"
#include "zog-text/layout/text_layout.h"
#include "zog-text/testing/test_fonts.h"

namespace zog::text {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// A clipboard in memory that can be told to fail, counting what touches it.
class FakeClipboard final : public Clipboard {
 public:
  morva::base::Result<std::string> read_text() override {
    // Counted before the failure check, so failed attempts count too.
    ++reads;
    if (fail) return morva::base::fail("no owner");
    return contents;
  }
  morva::base::Result<void> write_text(std::string_view text) override {
    ++writes;
    // A failing write leaves the old contents in place.
    if (fail) return morva::base::fail("no owner");
    contents = text;
    return {};
  }

  // Public, so that a test can put text here directly without it counting as a write.
  std::string contents;
  bool fail = false;
  int reads = 0;
  int writes = 0;
};

// Texts are first laid out with the same face and size that the edits later pass in params_, so
// laying out again changes nothing but the text.
class TextEditTest : public ::testing::Test {
 protected:
  TextLayout make(std::string text) { return TextLayout::create(std::move(text), params_.face, params_.size, {}); }

  LayoutParams params_{*FontFace::from_bytes(testing::read_font_file(testing::kLiberationSansRegular), 0), 16,
                       std::nullopt, false};
};

TEST_F(TextEditTest, QuickTypingIsOneUndoStep) {
  TextLayout layout = make("x");
  std::size_t caret = 1;
  for (const char32_t c : {U'a', U'b', U'\u00E9'}) caret = layout.insert_char(caret, c, params_);
  EXPECT_EQ(layout.text(), "xab\u00E9");
  EXPECT_EQ(caret, 5u);
  ASSERT_EQ(layout.undo_history().undo.size(), 1u);
  EXPECT_EQ(layout.undo_history().undo[0].edits[0].text, "ab\u00E9");
  EXPECT_EQ(layout.lines().back().end, 5u) << "every edit lays the text out again";

  const auto undone = layout.undo(params_);
  ASSERT_TRUE(undone);
  EXPECT_EQ(layout.text(), "x");
  EXPECT_EQ(undone->caret, 1u);
  EXPECT_EQ(layout.lines().back().end, 1u);
  const auto redone = layout.redo(params_);
  ASSERT_TRUE(redone);
  EXPECT_EQ(layout.text(), "xab\u00E9");
  EXPECT_EQ(redone->caret, 5u);
  // The one undone group has been redone, so there is nothing more to redo.
  EXPECT_FALSE(layout.redo(params_));
}

TEST_F(TextEditTest, BackspacesMergeIntoOneDeletion) {
  TextLayout layout = make("abc");
  std::size_t caret = 3;
  // The caret goes 3, 2, 1, 0, and each deleted character goes in front of those already recorded:
  // "c", "bc", "abc".
  for (int i = 0; i < 3; ++i) caret = layout.delete_at(caret, params_);
  EXPECT_EQ(layout.text(), "");
  ASSERT_EQ(layout.undo_history().undo.size(), 1u);
  const TextEdit& edit = layout.undo_history().undo[0].edits[0];
  // The merged edit starts at offset 0, where the last deletion ended. It keeps the selection from
  // before the first backspace, {3, 3}, and the one after the last, {0, 0}, so that undo and redo
  // put the caret at either end of the whole series.
  EXPECT_EQ(edit, (TextEdit{TextEdit::Kind::Delete, "abc", "", 0, {3, 3}, {0, 0}}));
  EXPECT_EQ(layout.undo(params_)->caret, 3u);
  EXPECT_EQ(layout.text(), "abc");
  EXPECT_EQ(layout.redo(params_)->caret, 0u);
  EXPECT_EQ(layout.text(), "");
  // Nothing to remove: nothing recorded.
  EXPECT_EQ(layout.delete_at(0, params_), 0u);
  EXPECT_EQ(layout.delete_forward(0, params_), 0u);
  EXPECT_EQ(layout.undo_history().undo.size(), 1u);
}

TEST_F(TextEditTest, GroupsSplitByTheirAgeAndTheLimit) {
  // The stack takes the time as an argument, so the 500 ms window is tested to the millisecond
  // without sleeping.
  UndoStack stack;
  const Clock::time_point t0{};
  // One typed character at byte `at`, with the caret just after it.
  const auto typed = [](std::size_t at, const char* s) {
    return TextEdit{TextEdit::Kind::Insert, s, "", at, {at, at}, {at + 1, at + 1}};
  };
  stack.record(typed(0, "a"), t0);
  stack.record(typed(1, "b"), t0 + 300ms);
  stack.record(typed(2, "c"), t0 + 500ms);  // still within the first group's window
  stack.record(typed(3, "d"), t0 + 501ms);  // the window counts from creation, not the last merge
  ASSERT_EQ(stack.undo.size(), 2u);
  EXPECT_EQ(stack.undo[0].edits[0].text, "abc");
  EXPECT_EQ(stack.undo[0].edits[0].after, (Selection{3, 3}));
  EXPECT_EQ(stack.undo[1].edits[0].text, "d");
  // Not adjacent, a replacement, or a forward delete at one offset: separate groups.
  stack.record(typed(0, "e"), t0 + 502ms);
  // These edits all come within 4 ms of "d", so it is their kind or position, not their age, that
  // keeps them apart. Four new groups on top of two make six.
  stack.record({TextEdit::Kind::Replace, "x", "y", 0, {0, 1}, {1, 1}}, t0 + 503ms);
  stack.record({TextEdit::Kind::Delete, "q", "", 2, {2, 2}, {2, 2}}, t0 + 504ms);
  stack.record({TextEdit::Kind::Delete, "r", "", 2, {2, 2}, {2, 2}}, t0 + 505ms);
  EXPECT_EQ(stack.undo.size(), 6u);

  UndoStack bounded;
  // The edits are a second apart and so never merge. The 1001st goes over the limit of 1000 and
  // pushes out the oldest, which leaves the edit made at t0 + 1s in front.
  for (std::size_t i = 0; i < 1001; ++i) bounded.record(typed(0, "z"), t0 + std::chrono::seconds(i));
  ASSERT_EQ(bounded.undo.size(), 1000u);
  EXPECT_EQ(bounded.undo.front().created, t0 + 1s) << "the first edit can no longer be undone";
}

TEST_F(TextEditTest, NewEditAfterUndoDropsRedo) {
  TextLayout layout = make("");
  layout.insert_text(0, "one", params_);
  // Undo moves "one" to the redo side; the new insert then clears it, since it was recorded
  // against a text that no longer exists.
  ASSERT_TRUE(layout.undo(params_));
  layout.insert_text(0, "two", params_);
  EXPECT_FALSE(layout.redo(params_));
  EXPECT_EQ(layout.text(), "two");
}

TEST_F(TextEditTest, GraphemesAndBadOffsets) {
  // Three emoji joined by zero-width joiners: 4 + 3 + 4 + 3 + 4 = 18 bytes but one grapheme, so a
  // single backspace takes them all and leaves the caret at 1.
  const std::string family = "\U0001F468\u200D\U0001F469\u200D\U0001F467";
  TextLayout emoji = make("a" + family);
  EXPECT_EQ(emoji.delete_at(emoji.text().size(), params_), 1u);
  EXPECT_EQ(emoji.text(), "a");
  // Two regional indicators make one flag, so a forward delete removes both, 8 bytes, and the
  // caret stays at 0.
  TextLayout flag = make("\U0001F1E9\U0001F1EAb");
  EXPECT_EQ(flag.delete_forward(0, params_), 0u);
  EXPECT_EQ(flag.text(), "b");
  ASSERT_TRUE(flag.undo(params_));
  EXPECT_EQ(flag.text(), "\U0001F1E9\U0001F1EAb") << "undo puts the grapheme back";

  // Offsets inside a character move back to its start; offsets past the end are clamped.
  struct Case {
    const char* name;
    // The lambdas capture nothing, so they convert to this plain function pointer.
    std::size_t (*edit)(TextLayout&, const LayoutParams&);
    const char* text;
  };
  const Case cases[] = {
      {"backspace inside \u00E9", [](TextLayout& l, const LayoutParams& p) { return l.delete_at(2, p); }, "\u00E9z"},
      {"delete inside \u00E9", [](TextLayout& l, const LayoutParams& p) { return l.delete_forward(2, p); }, "az"},
      {"delete past the end", [](TextLayout& l, const LayoutParams& p) { return l.delete_forward(99, p); },
       "a\u00E9z"},
      {"backspace past the end", [](TextLayout& l, const LayoutParams& p) { return l.delete_at(99, p); }, "a\u00E9"},
      {"insert inside \u00E9", [](TextLayout& l, const LayoutParams& p) { return l.insert_text(2, "-", p); },
       "a-\u00E9z"},
      {"range inside \u00E9", [](TextLayout& l, const LayoutParams& p) { return l.delete_range(2, 4, p); }, "a"},
      {"replace past the end", [](TextLayout& l, const LayoutParams& p) { return l.replace_range(9, 4, "!", p); },
       "a\u00E9z!"},
  };
  for (const Case& c : cases) {
    TextLayout layout = make("a\u00E9z");
    const std::size_t caret = c.edit(layout, params_);
    EXPECT_EQ(layout.text(), c.text) << c.name;
    EXPECT_TRUE(morva::base::is_valid_utf8(layout.text())) << c.name;
    EXPECT_LE(caret, 99u) << c.name;
    // Undo restores the text exactly.
    if (layout.text() != "a\u00E9z") {
      ASSERT_TRUE(layout.undo(params_)) << c.name;
      EXPECT_EQ(layout.text(), "a\u00E9z") << c.name;
    }
  }

  // Two offsets past the end: an empty deletion is recorded and the text stays.
  TextLayout past = make("ab");
  // Both offsets are clamped to 2, the text's length, and that is the caret returned.
  EXPECT_EQ(past.delete_range(7, 9, params_), 2u);
  EXPECT_EQ(past.text(), "ab");
  ASSERT_EQ(past.undo_history().undo.size(), 1u);
  EXPECT_EQ(past.undo_history().undo[0].edits[0].text, "");
}

TEST_F(TextEditTest, Clipboard) {
  FakeClipboard clipboard;
  TextLayout layout = make("hello world");
  // The ends may come in either order: 11 and 6 copy bytes 6 to 11.
  ASSERT_TRUE(copy_range_to_clipboard(clipboard, layout.text(), 11, 6));
  EXPECT_EQ(clipboard.contents, "world");
  // An empty range counts as success although nothing is written, so the count below is still 1
  // from the first copy.
  ASSERT_TRUE(copy_range_to_clipboard(clipboard, layout.text(), 3, 3));
  EXPECT_EQ(layout.cut_range(4, 4, clipboard, params_), 4u);
  EXPECT_EQ(clipboard.writes, 1) << "empty ranges leave the clipboard alone";

  // A cut returns the start of the removed range as the caret.
  EXPECT_EQ(layout.cut_range(0, 6, clipboard, params_), 0u);
  EXPECT_EQ(layout.text(), "world");
  EXPECT_EQ(clipboard.contents, "hello ");

  // Pasting turns both \r\n and a lone \r into \n, so these 7 bytes go in as the 6 bytes
  // "a\nb\nc\n", and the caret ends at 5 + 6 = 11. The clipboard itself keeps its text, so the
  // second paste gives the same 6 bytes.
  clipboard.contents = "a\r\nb\rc\n";
  EXPECT_EQ(layout.paste_at(5, clipboard, params_), 11u);
  EXPECT_EQ(layout.text(), "worlda\nb\nc\n");
  EXPECT_EQ(layout.paste_over_range(0, 5, clipboard, params_), 6u);
  EXPECT_EQ(layout.text(), "a\nb\nc\na\nb\nc\n");
  // Undoing a paste over a range selects the restored range again.
  EXPECT_EQ(layout.undo(params_)->selection, (Selection{0, 5}));

  clipboard.fail = true;
  // Text and history are kept for comparison: a paste or cut that fails must change neither. For a
  // cut this means that the copy has to succeed before anything is deleted, or the text would be
  // lost.
  const std::string before = layout.text();
  const std::size_t history = layout.undo_history().undo.size();
  const auto pasted = layout.paste_at(0, clipboard, params_);
  ASSERT_FALSE(pasted);
  EXPECT_EQ(pasted.error().message(), "Failed to read from clipboard: no owner");
  const auto cut = layout.cut_range(0, 2, clipboard, params_);
  ASSERT_FALSE(cut);
  EXPECT_EQ(cut.error().message(), "Failed to copy to clipboard: no owner");
  EXPECT_EQ(layout.text(), before);
  EXPECT_EQ(layout.undo_history().undo.size(), history);

  // The system clipboard without a running window system fails with a message instead of crashing.
  const auto system = layout.paste_at(0, system_clipboard(), params_);
  ASSERT_FALSE(system);
  EXPECT_TRUE(system.error().message().starts_with("Failed to read from clipboard: "));
}

}  // namespace
}  // namespace zog::text
