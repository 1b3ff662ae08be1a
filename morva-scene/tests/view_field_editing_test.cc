// A view's input box edited from the keyboard: typed text and a number box's filter, validation messages,
// caret moves, deletion with and without a text layout, the clipboard, undo and redo, line starts and ends, the
// scroll that keeps the caret inside the box, and the font a box asks for; and a text area's lines, Enter and
// the scroll that follows its caret.
#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "morva-scene/views/field_editing.h"
#include "zog-text/testing/test_fonts.h"

namespace morva::scene {
namespace {

using zog::text::FontFace;
using Span = std::pair<std::size_t, std::size_t>;

class MemoryClipboard final : public zog::text::Clipboard {
 public:
  base::Result<std::string> read_text() override { return text; }
  base::Result<void> write_text(std::string_view value) override {
    text = std::string(value);
    return {};
  }
  std::string text;
};

std::optional<FontFace> test_face() {
  base::Result<FontFace> face =
      FontFace::from_bytes(zog::text::testing::read_font_file(zog::text::testing::kLiberationSansRegular), 0);
  return face ? std::optional<FontFace>(*face) : std::nullopt;
}

InputBoxState focused_box(std::string value = {}) {
  InputBoxState box;
  box.focused = true;
  box.value = std::move(value);
  box.caret = box.anchor = box.focus = box.value.size();
  box.rect = {0, 0, 200, 30};
  return box;
}

TEST(ViewFieldTypingTest, ANumberBoxTakesDigitsOnePointAndALeadingMinus) {
  const struct {
    const char* typed;
    const char* value;
  } cases[] = {{"-5", "-5"}, {"5-", "5"}, {"1.2.3", "1.23"}, {"a1b", "1"}, {"--1", "-1"}};
  for (const auto& c : cases) {
    InputBoxState box = focused_box();
    box.input_type = "number";
    EXPECT_TRUE(insert_input_box_text(box, c.typed, {}, std::nullopt)) << c.typed;
    EXPECT_EQ(box.value, c.value) << c.typed;
  }
  // Text boxes take any printable text after the caret; control characters, held modifiers and read-only boxes
  // take nothing.
  InputBoxState box = focused_box("ac");
  box.caret = box.anchor = box.focus = 1;
  EXPECT_TRUE(insert_input_box_text(box, "b\n\t", {}, std::nullopt));
  EXPECT_EQ(box.value, "abc");
  EXPECT_EQ(box.caret, 2u);
  EXPECT_FALSE(insert_input_box_text(box, "x", {.ctrl = true}, std::nullopt));
  box.read_only = true;
  EXPECT_FALSE(insert_input_box_text(box, "x", {}, std::nullopt));
  EXPECT_EQ(box.value, "abc");
}

TEST(ViewFieldValidationTest, TheFirstFailingRuleGivesTheMessage) {
  const struct {
    const char* value;
    bool required;
    std::optional<std::size_t> min, max;
    const char* type;
    std::optional<std::string> pattern;
    std::optional<std::string> message;
  } cases[] = {
      {"   ", true, std::nullopt, std::nullopt, "text", std::nullopt, "This field is required"},
      {"", false, 3, std::nullopt, "text", std::nullopt, "Minimum 3 characters required"},
      {"\xC3\xA9\xC3\xA9\xC3\xA9", false, 3, 3, "text", std::nullopt, std::nullopt},  // scalars, not bytes
      {"abcd", false, 3, 3, "text", std::nullopt, "Maximum 3 characters allowed"},
      {"a@b", false, std::nullopt, std::nullopt, "email", std::nullopt, "Please enter a valid email address"},
      {"a@b.c", false, std::nullopt, std::nullopt, "email", std::nullopt, std::nullopt},
      {"ab12", false, std::nullopt, std::nullopt, "text", "[0-9]+", std::nullopt},  // found anywhere
      {"abc", false, std::nullopt, std::nullopt, "text", "[0-9]", "Invalid format"},
      {"abc", false, std::nullopt, std::nullopt, "text", "([", std::nullopt},  // does not compile: ignored
  };
  for (const auto& c : cases) {
    InputBoxState box;
    box.value = c.value;
    box.required = c.required;
    box.min_length = c.min;
    box.max_length = c.max;
    box.input_type = c.type;
    box.pattern = c.pattern;
    validate_input_box(box);
    EXPECT_EQ(box.validation_message, c.message) << c.value;
  }
  InputBoxState custom;
  custom.required = true;
  custom.error_message = "Say something";
  validate_input_box(custom);
  EXPECT_EQ(custom.validation_message, "Say something");
}

TEST(ViewFieldKeysTest, MovesSelectionAndDeletionWithoutALayout) {
  MemoryClipboard clipboard;
  InputBoxState box = focused_box("ab cd");
  box.required = true;
  const auto key = [&](EditKey k, EditModifiers m = {}) { return handle_input_box_key(box, k, m, std::nullopt, clipboard); };
  EXPECT_TRUE(key(EditKey::ArrowLeft, {.shift = true}));
  EXPECT_EQ(Span(box.anchor, box.focus), Span(5, 4));
  EXPECT_TRUE(key(EditKey::ArrowLeft));  // collapses to the selection's start
  EXPECT_EQ(box.caret, 4u);
  EXPECT_TRUE(key(EditKey::Home, {.shift = true}));
  EXPECT_EQ(Span(box.anchor, box.focus), Span(4, 0));
  EXPECT_TRUE(key(EditKey::Backspace));  // the selected bytes go, straight from the value
  EXPECT_EQ(box.value, "d");
  EXPECT_EQ(box.caret, 0u);
  EXPECT_TRUE(key(EditKey::Backspace));  // at offset 0: nothing, still handled
  EXPECT_EQ(box.value, "d");
  EXPECT_TRUE(key(EditKey::End));
  EXPECT_TRUE(key(EditKey::Backspace));
  EXPECT_EQ(box.value, "");
  EXPECT_EQ(box.validation_message, "This field is required");
  EXPECT_TRUE(key(EditKey::X, {.ctrl = true}));  // nothing selected: nothing cut
  EXPECT_EQ(clipboard.text, "");
  EXPECT_FALSE(key(EditKey::A));  // a letter without the command modifier is typed text
  EXPECT_FALSE(key(EditKey::Other));
  box.focused = false;
  EXPECT_FALSE(key(EditKey::Home));
}

TEST(ViewFieldKeysTest, TheLayoutEditsCopiesCutsPastesUndoesAndRedoes) {
  const std::optional<FontFace> face = test_face();
  ASSERT_TRUE(face);
  MemoryClipboard clipboard;
  InputBoxState box = focused_box();
  box.layout = zog::text::TextLayout::create("", *face, 16, {});
  ASSERT_TRUE(insert_input_box_text(box, "hello", {}, face));
  EXPECT_EQ(box.layout->text(), "hello");
  const auto key = [&](EditKey k, EditModifiers m = {}) { return handle_input_box_key(box, k, m, face, clipboard); };
  EXPECT_TRUE(key(EditKey::A, {.ctrl = true}));
  EXPECT_TRUE(key(EditKey::C, {.ctrl = true}));
  EXPECT_EQ(clipboard.text, "hello");
  EXPECT_TRUE(key(EditKey::End));
  EXPECT_TRUE(key(EditKey::ArrowLeft, {.shift = true, .ctrl = true}));  // back over the word from the end
  EXPECT_EQ(box.focus, 0u);
  EXPECT_TRUE(key(EditKey::X, {.ctrl = true}));
  EXPECT_EQ(box.value, "");
  EXPECT_TRUE(key(EditKey::Z, {.ctrl = true}));
  EXPECT_EQ(box.value, "hello");
  EXPECT_TRUE(key(EditKey::Z, {.shift = true, .ctrl = true}));  // redo
  EXPECT_EQ(box.value, "");
  // Nothing left to redo: nothing changes.
  EXPECT_FALSE(redo_input_box(box, face));
  EXPECT_EQ(box.value, "");
  EXPECT_TRUE(key(EditKey::V, {.ctrl = true}));
  EXPECT_EQ(box.value, "hello");
  EXPECT_EQ(box.caret, 5u);
  EXPECT_TRUE(key(EditKey::Delete));  // at the end: nothing after the caret
  EXPECT_EQ(box.value, "hello");
  box.caret = box.anchor = box.focus = 0;
  EXPECT_TRUE(key(EditKey::Delete));
  EXPECT_EQ(box.value, "ello");
}

TEST(ViewFieldScrollTest, TheCaretStaysTenPixelsInsideTheBox) {
  const std::optional<FontFace> face = test_face();
  ASSERT_TRUE(face);
  InputBoxState box = focused_box(std::string(60, 'm'));
  box.rect = {0, 0, 100, 30};
  box.padding_left = box.padding_right = 5;
  box.layout = zog::text::TextLayout::create(box.value, *face, 16, {});
  scroll_to_caret(box);
  const auto& line = box.layout->lines().at(0);
  const float end_x = box.layout->x_at_offset(line, box.value.size());
  ASSERT_GT(end_x, 90);
  EXPECT_FLOAT_EQ(box.scroll_offset, end_x + 10 - 90);  // 10 px inside the right edge
  move_to_line_start(box, false);
  scroll_to_caret(box);
  EXPECT_FLOAT_EQ(box.scroll_offset, 0);
  // End with shift keeps the anchor; a box narrower than its padding never scrolls.
  move_to_line_end(box, true);
  EXPECT_EQ(Span(box.anchor, box.focus), Span(0, box.value.size()));
  box.rect.width = 8;
  scroll_to_caret(box);
  EXPECT_FLOAT_EQ(box.scroll_offset, 0);
}

TEST(ViewFieldFontTest, FamiliesAreUnquotedGenericsExpandAndWeightsAreHeld) {
  const std::vector<zog::text::QueryFamily> families = input_box_font_families("\"My Font\", monospace");
  ASSERT_GE(families.size(), 3u);
  EXPECT_EQ(std::get<std::string>(families[0]), "My Font");
  EXPECT_EQ(std::get<std::string>(families[1]), "SF Mono");
  EXPECT_EQ(std::get<zog::text::GenericFontFamily>(families.back()), zog::text::GenericFontFamily::Monospace);
  EXPECT_TRUE(input_box_font_families(" , ").empty());
  EXPECT_EQ(input_box_font_weight(50), 100);
  EXPECT_EQ(input_box_font_weight(950), 900);
  EXPECT_EQ(input_box_font_weight(450.6f), 451);
}

TEST(ViewTextAreaTest, LinesUpAndDownEnterTypingAndTheScrollThatFollowsTheCaret) {
  const std::optional<FontFace> face = test_face();
  ASSERT_TRUE(face);
  MemoryClipboard clipboard;
  TextAreaState area;
  area.focused = true;
  area.rect = {0, 0, 300, 60};
  area.wrap_width = 280;
  area.layout = zog::text::TextLayout::create("", *face, 16, {.max_width = 280, .wrap = true});
  ASSERT_TRUE(insert_text_area_text(area, "abc\rabc", {}, face));
  EXPECT_EQ(area.value, "abc\nabc");  // a carriage return is a line feed
  const auto key = [&](EditKey k, EditModifiers m = {}) {
    return handle_text_area_key(area, k, m, face, clipboard);
  };
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(key(EditKey::Enter));
  ASSERT_TRUE(insert_text_area_text(area, "end", {}, face));
  EXPECT_EQ(area.value, "abc\nabc\n\n\n\nend");
  const auto& lines = area.layout->lines();
  ASSERT_EQ(lines.size(), 6u);
  // The last line is below the 60 px box: it is scrolled up to 10 px above the bottom edge.
  EXPECT_FLOAT_EQ(area.scroll_y, lines.back().y + lines.back().height + 10 - 60);

  // Shift+ArrowDown on the last line keeps the anchor and the caret on that line.
  const std::size_t end = area.value.size();
  area.anchor = area.focus = area.caret = end - 1;
  EXPECT_TRUE(key(EditKey::ArrowDown, {.shift = true}));
  EXPECT_EQ(area.anchor, end - 1);
  EXPECT_GE(area.focus, lines.back().start);

  // Up from the end of the second line lands at the end of the first; ctrl+Home goes to the top and scrolls there.
  area.anchor = area.focus = area.caret = 7;
  area.preferred_column.reset();  // the caret was put there, not moved up or down
  EXPECT_TRUE(key(EditKey::ArrowUp));
  EXPECT_EQ(area.caret, 3u);
  EXPECT_TRUE(key(EditKey::End, {.ctrl = true}));
  EXPECT_EQ(area.caret, end);
  EXPECT_TRUE(key(EditKey::Home, {.ctrl = true}));
  EXPECT_EQ(area.caret, 0u);
  EXPECT_FLOAT_EQ(area.scroll_y, 0);
  EXPECT_TRUE(key(EditKey::Delete));
  EXPECT_EQ(area.value, "bc\nabc\n\n\n\nend");
  EXPECT_FALSE(key(EditKey::Other));

  // Without a layout Backspace is still handled and deletes nothing.
  TextAreaState bare;
  bare.focused = true;
  bare.value = "ab";
  bare.caret = bare.anchor = bare.focus = 2;
  EXPECT_TRUE(handle_text_area_key(bare, EditKey::Backspace, {}, face, clipboard));
  EXPECT_EQ(bare.value, "ab");
}

}  // namespace
}  // namespace morva::scene
