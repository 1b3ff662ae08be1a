/*
 * Checks how form controls become paint records, from the page-level builder down to the builders
 * for single controls. The dispatch tests build a document from markup, change its state, element
 * data or style rules, and paint one element at a time into a shared table. They then read the
 * element's records back from that table, so a test paints again after a change before it checks
 * the result. Because the table lives as long as the page, whatever one build leaves there is
 * present when the next one runs. The last two tests need no document and call the text, range,
 * radio and checkbox builders directly.
 */
#include "morva-web/paint/form_control_paint.h"

#include <gtest/gtest.h>

#include <limits>

#include "morva-web/dom/build.h"
#include "morva-web/dom/form_controls/form_control_state.h"
#include "morva-web/layout/node_geometry.h"
#include "morva-web/paint/form_control_text_paint.h"
#include "morva-web/style/cascade/style_table.h"

namespace morva::web {
namespace {

// A built page whose elements are found by id, each laid out at the same box.
struct Page {
  // The fixed box is what the expected rectangles below are computed from: left 10, top 20, right
  // 110, bottom 40.
  explicit Page(std::string_view html) : built(build_view_document(html, FetchedTexts{})) {
    for (const auto& [id, live] : built.document.nodes) {
      NodeGeometry& node = mutable_geometry(built.document, id);
      node.x = 10;
      node.y = 20;
      node.width = 100;
      node.height = 20;
    }
  }
  NodeId id(const std::string& name) const { return built.document.id_index.at(name); }
  ViewNode& node(const std::string& name) { return built.document.nodes.at(id(name)); }
  // Goes through get_mut, which adds a record when the control has none, so calling this changes
  // the store for a control that was never seeded.
  FormControlState& state(const std::string& name) { return built.form_controls.get_mut(id(name)); }
  // Returns the builder's answer: true when the element was painted as a form control, false for
  // other elements. The records themselves land in the table and are read with row().
  bool paint(const std::string& name) {
    return build_form_control_paint(built.document, table, built.form_controls, id(name));
  }
  // The element's paint records.
  NodePaint& row(const std::string& name) { return table.records(id(name)); }

  BuiltDocument built;
  // Kept across paint() calls on purpose: the stale-record and measured-width checks depend on the
  // next build finding the earlier records.
  PaintTable table;
};

TEST(FormControlPaintDispatch, EachElementGetsItsKindAndRecords) {
  Page page(R"(<input id="box" type="checkbox"><input id="upper" value="v"><input id="submit">)"
            R"(<input id="hidden" type="hidden" value="h"><input id="radio" type="radio"><input id="range" type="range">)"
            R"(<input id="file" type="file"><input id="color" type="color"><input id="date" type="date">)"
            R"(<input id="plain" value="t"><textarea id="area">x</textarea><button id="button">Go</button>)"
            R"(<select id="select"><option id="option">o</option></select><meter id="meter"></meter><div id="div"></div>)");
  // Element data set through a script keeps the case it was given: widget types match exactly, button types not.
  page.node("upper").element_data.make_mut().input_type = "CHECKBOX";
  page.node("submit").element_data.make_mut().input_type = "SUBMIT";
  // A stale widget record must not survive a rebuild as text.
  page.row("upper").form_control_paint = checkbox_control_paint({}, false, false).paint.value();

  // Expected outcome for one element. `widget` says whether a form_control_paint record exists,
  // and an empty `text` means that there is no text record at all, which differs from a record
  // with empty text.
  struct Case {
    std::string id;
    RenderKind kind;
    bool widget;
    std::optional<std::string> text;
  };
  // A control gets a widget record or a text record, not both; "upper" and "hidden" are text
  // inputs by kind and yet get neither. "submit" has no value, so its label falls back to
  // "Submit".
  const Case cases[] = {
      {"box", RenderKind::Checkbox, true, std::nullopt},
      // A text input, but "checkbox" in any case is no text entry, so it shows no text.
      {"upper", RenderKind::TextInput, false, std::nullopt},
      {"submit", RenderKind::Button, false, "Submit"},
      {"hidden", RenderKind::TextInput, false, std::nullopt},
      {"radio", RenderKind::Radio, true, std::nullopt},
      {"range", RenderKind::Range, true, std::nullopt},
      {"file", RenderKind::FileInput, true, std::nullopt},
      {"color", RenderKind::ColorInput, true, std::nullopt},
      {"date", RenderKind::DateTimeInput, true, std::nullopt},
      {"plain", RenderKind::TextInput, false, "t"},
      {"area", RenderKind::TextArea, false, "x"},
      {"button", RenderKind::Button, false, "Go"},
      {"select", RenderKind::Select, true, std::nullopt},
  };
  for (const Case& c : cases) {
    // Asserted rather than expected, since the checks that follow read records which only a
    // successful build fills in.
    ASSERT_TRUE(page.paint(c.id)) << c.id;
    const NodePaint& node = page.row(c.id);
    EXPECT_EQ(page.table.render_kind(page.id(c.id)), c.kind) << c.id;
    EXPECT_EQ(node.form_control_paint.has_value(), c.widget) << c.id;
    if (node.form_control_paint) {
      EXPECT_TRUE(form_control_paint_matches(*node.form_control_paint, c.kind)) << c.id;
    }
    // Maps a missing record to nullopt before comparing, so the absence of text is checked as
    // strictly as its content.
    EXPECT_EQ(node.element_text_paint ? std::optional(node.element_text_paint->text) : std::nullopt, c.text) << c.id;
  }
  // Box is set first so that the last check can tell that a refused element keeps the render kind
  // it had. An option is refused too: it is painted as part of its select.
  for (const std::string id : {"option", "meter", "div"}) {
    page.table.set_render_kind(page.id(id), RenderKind::Box);
    EXPECT_FALSE(page.paint(id)) << id;
    EXPECT_EQ(page.table.render_kind(page.id(id)), RenderKind::Box) << id;
  }
  // An id with no node in the document gives false as well, instead of failing on the lookup.
  EXPECT_FALSE(build_form_control_paint(page.built.document, page.table, page.built.form_controls, 9999));
}

TEST(FormControlPaintDispatch, WidgetsReadTheirStateAndFocusRule) {
  Page page(R"(<input id="box" type="checkbox" checked><input id="radio" type="radio">)"
            R"(<input id="range" type="range" min="10" max="0" value="3"><input id="go" type="submit">)");
  FormControlState& box = page.state("box");
  box.focus_visible = true;
  ASSERT_TRUE(page.paint("box"));
  // Refers into the record in the table, so it is read before the next paint() rewrites that
  // record; the later checks fetch the row again.
  const FormControlPaint& paint = *page.row("box").form_control_paint;
  EXPECT_TRUE(std::get<FormControlPaintKind::Checkbox>(paint.kind.value).paint.mark);
  EXPECT_EQ(paint.focus_ring, (FormControlFocusRingPaint{2.0f, 2.0f}));

  // A focus rule that draws its own indication, even one that only offsets the outline, removes the ring.
  style_table(page.built.document).extras(page.id("box")).interaction_rules.emplace().focus =
      StyleDiff{.outline_offset = 1.0f};
  // Changed in the state only; the checked attribute is still in the markup, and the mark has to
  // go all the same.
  box.checked = false;
  ASSERT_TRUE(page.paint("box"));
  EXPECT_FALSE(page.row("box").form_control_paint->focus_ring);
  EXPECT_FALSE(std::get<FormControlPaintKind::Checkbox>(page.row("box").form_control_paint->kind.value).paint.mark);

  // Checkedness comes from the state: a radio without a state record is unchecked.
  page.built.form_controls.states.erase(page.id("radio"));
  // Gives the markup a checked attribute that contradicts the missing record, so a builder that
  // looked at attributes would paint the radio as checked.
  page.node("radio").attributes.insert_or_assign("checked", "");
  ASSERT_TRUE(page.paint("radio"));
  EXPECT_FALSE(std::get<FormControlPaintKind::Radio>(page.row("radio").form_control_paint->kind.value).paint.checked);

  // A button input's ring follows visible focus, not editing.
  FormControlState& go = page.state("go");
  // Editing alone would give a text control its ring and caret; here it must give neither, and
  // only focus_visible below brings the ring.
  go.editing = true;
  ASSERT_TRUE(page.paint("go"));
  EXPECT_FALSE(page.row("go").element_text_paint->focus_ring);
  go.focus_visible = true;
  ASSERT_TRUE(page.paint("go"));
  EXPECT_TRUE(page.row("go").element_text_paint->focus_ring);
  EXPECT_FALSE(page.row("go").element_text_paint->caret);

  // min 10 over max 0: the upper bound is 10 and the value clamps to it.
  ASSERT_TRUE(page.paint("range"));
  // With both bounds at 10 the span is 0, so the filled part has no share of the track to cover.
  // The expected width of 0 also rules out a NaN from dividing by that span.
  const RangeControlPaint& range = std::get<FormControlPaintKind::Range>(page.row("range").form_control_paint->kind.value).paint;
  EXPECT_FLOAT_EQ(range.max, 10.0f);
  EXPECT_FLOAT_EQ(range.value, 10.0f);
  EXPECT_FLOAT_EQ(range.filled_rect.width, 0.0f);
}

TEST(FormControlPaintDispatch, DateInputsShowTheirPicker) {
  Page page(R"(<input id="date" type="date" value="2024-02-29">)");
  ASSERT_TRUE(page.paint("date"));
  // Copied, not referenced, because the same row is painted again further down.
  const auto closed = std::get<FormControlPaintKind::DateTime>(page.row("date").form_control_paint->kind.value).paint;
  EXPECT_EQ(closed.value_label, "29/02/2024");
  // The 16 by 16 indicator ends 10 before the right edge (84 + 16 = 100, edge at 110) and is
  // centred in the height: 20 + (20 - 16) / 2 = 22.
  EXPECT_EQ(closed.picker_indicator_rect, (Rect{84, 22, 16, 16}));
  EXPECT_FALSE(closed.popup);

  FormControlState& state = page.state("date");
  state.set_value("2024-03-31");
  // No picker month has been chosen yet, so the popup opens on the month of the value, March 2024.
  state.popup_open = true;
  ASSERT_TRUE(page.paint("date"));
  const auto open = std::get<FormControlPaintKind::DateTime>(page.row("date").form_control_paint->kind.value).paint;
  EXPECT_EQ(open.value_label, "31/03/2024");
  ASSERT_TRUE(open.popup);
  EXPECT_EQ(open.popup->title_label, "March 2024");
  // The list holds the days of the shown month only, so index 30 is the 31st and no entries stand
  // for the blank cells before the 1st.
  ASSERT_EQ(open.popup->days.size(), 31u);
  // The 31st falls on column 0 of row 5 and is the selected day.
  EXPECT_EQ(open.popup->days[30].rect, (Rect{10 + 14, 20 + 20 + 4 + 75 + 36 * 5, 36, 36}));
  EXPECT_TRUE(open.popup->days[30].selected);

  // A picker year and month override the month of the value, which stays 2024-03-31. Months count
  // from 1, so 2 is February.
  state.picker_year = 2015;
  state.picker_month = 2;
  ASSERT_TRUE(page.paint("date"));
  const auto february = std::get<FormControlPaintKind::DateTime>(page.row("date").form_control_paint->kind.value).paint;
  EXPECT_EQ(february.popup->title_label, "February 2015");
  // February 2015 starts on a Sunday and fills exactly four rows.
  EXPECT_EQ(february.popup->days.front().rect.x, 10 + 14);
  // Day 28 is in cell 27, row 3, so y is 119 + 108 = 227.
  EXPECT_EQ(february.popup->days.back().rect.y, 20 + 20 + 4 + 75 + 36 * 3);
}

TEST(FormControlPaintDispatch, SelectsFollowTheirStateAndKeepTheMeasuredWidth) {
  Page page(R"(<select id="s"><option>a</option><option value="b" selected>B</option><option>c</option></select>)");
  ASSERT_TRUE(page.paint("s"));
  // Reads the record afresh on each call and returns a copy, so it follows every repaint but
  // cannot be used to write to the record.
  auto select = [&] {
    return std::get<FormControlPaintKind::Select>(page.row("s").form_control_paint->kind.value).paint;
  };
  EXPECT_EQ(select().label, "B");

  // Writes a width into the painted record itself, the way a measuring step would. The next build
  // has to carry it over, and the popup then becomes 150 + 20 = 170 wide, more than the 100 of the
  // control's box.
  std::get<FormControlPaintKind::Select>(page.row("s").form_control_paint->kind.value).paint.widest_option_label_width =
      150.0f;
  FormControlState& state = page.state("s");
  // The third option has no value attribute, so its text "c" serves as its value and selects it.
  state.set_value("c");
  state.popup_open = true;
  // The active option is separate from the selected one: index 0 is highlighted while index 2
  // stays selected. An open popup without visible focus brings no ring either.
  state.active_option = 0;
  ASSERT_TRUE(page.paint("s"));
  EXPECT_EQ(select().label, "c");
  EXPECT_EQ(select().widest_option_label_width, 150.0f);
  ASSERT_TRUE(select().popup);
  EXPECT_EQ(select().popup->rect.width, 170.0f);
  EXPECT_TRUE(select().popup->options[0].highlighted);
  EXPECT_TRUE(select().popup->options[2].selected);
  EXPECT_FALSE(page.row("s").form_control_paint->focus_ring);
}

TEST(FormControlPaintDispatch, TextControlsShowTheirValueSelectionAndComposition) {
  // Each é takes two bytes in UTF-8. The mask has one star per byte, four in all, so a byte offset
  // into the value, such as the caret at 2, is valid in the mask unchanged.
  Page page(R"(<input id="pw" type="password" value="éé"><input id="t" value="abcdefghijk">)"
            R"(<textarea id="area">a
b</textarea>)");
  FormControlState& password = page.state("pw");
  password.editing = true;
  password.selection_start = password.selection_end = 2;
  ASSERT_TRUE(page.paint("pw"));
  const ElementTextPaint& mask = *page.row("pw").element_text_paint;
  EXPECT_EQ(mask.text, "****");
  EXPECT_TRUE(mask.is_password_mask);
  EXPECT_EQ(mask.caret, FormControlCaretPaint{2});
  EXPECT_EQ(mask.focus_ring, (FormControlFocusRingPaint{2.0f, 2.0f}));

  FormControlState& text = page.state("t");
  text.editing = true;
  // The selection runs backward over "de". The composition text replaces the ordered range 3 to 5,
  // and the caret lands at 3 + 2 = 5, the start of that range plus the offset inside the
  // composition.
  text.selection_start = 5;
  text.selection_end = 3;
  text.composition = Composition{"\xC3\xA9", 2, 2};
  ASSERT_TRUE(page.paint("t"));
  const ElementTextPaint& composing = *page.row("t").element_text_paint;
  // The literal is split because "f" is a hex digit and would otherwise be read as part of the
  // \xA9 escape.
  EXPECT_EQ(composing.text, "abc\xC3\xA9" "fghijk");
  EXPECT_EQ(composing.caret, FormControlCaretPaint{5});
  EXPECT_EQ(composing.selection_focus, 5u);

  // Backward selection: the range is ordered, the focus stays where the caret would be.
  text.composition.reset();
  text.selection_start = 7;
  text.selection_end = 2;
  ASSERT_TRUE(page.paint("t"));
  EXPECT_EQ(page.row("t").element_text_paint->selection, (FormControlSelectionPaint{2, 7}));
  EXPECT_EQ(page.row("t").element_text_paint->selection_focus, 2u);
  // A selection that is not empty takes the place of the caret.
  EXPECT_FALSE(page.row("t").element_text_paint->caret);

  // Not edited: no caret, selection or ring.
  text.editing = false;
  ASSERT_TRUE(page.paint("t"));
  // Compares the whole record, so any leftover field fails the test. The state still holds offsets
  // 7 and 2; they are just not painted.
  EXPECT_EQ(*page.row("t").element_text_paint, (ElementTextPaint{.text = "abcdefghijk", .single_line = true}));

  ASSERT_TRUE(page.paint("area"));
  EXPECT_EQ(page.row("area").element_text_paint->text, "a\nb");
  EXPECT_FALSE(page.row("area").element_text_paint->single_line);
}

TEST(TextControlPaint, BuildersPickTextPlaceholderOrLabel) {
  // A collapsed selection at 0, which paints as a caret rather than as a selection.
  const TextControlView editing{.editing = true, .selection = std::pair<std::size_t, std::size_t>{0, 0}, .focus_ring = true};
  const ElementTextPaint caret_only{.single_line = true,
                                    .selection_focus = 0,
                                    .caret = FormControlCaretPaint{0},
                                    .focus_ring = FormControlFocusRingPaint{2.0f, 2.0f}};
  const ElementTextPaint name{.text = "Name", .is_placeholder = true, .single_line = true};

  struct Case {
    const char* name;
    std::optional<std::string_view> type;
    TextPaintSources sources;
    std::optional<ElementTextPaint> expected;
  };
  // An empty display_text is a value, an absent one is not: the first leads to the placeholder or
  // a lone caret, the second lets the element's value or the last painted text step in. The type
  // is decisive before any of this, as the "hidden" row shows with text and editing both present.
  const Case cases[] = {
      {"empty value shows the placeholder", "text", {.display_text = "", .placeholder = "Name"}, name},
      {"edited placeholder gains a caret",
       "text",
       {.display_text = "", .placeholder = "Name", .view = editing},
       ElementTextPaint{.text = "Name",
                        .is_placeholder = true,
                        .single_line = true,
                        .selection_focus = 0,
                        .caret = FormControlCaretPaint{0},
                        .focus_ring = FormControlFocusRingPaint{2.0f, 2.0f}}},
      {"blank placeholder shows nothing", "text", {.display_text = "", .placeholder = "   "}, std::nullopt},
      {"edited without text paints its caret", "text", {.display_text = "", .view = editing}, caret_only},
      {"no value falls back to the last painted text",
       "search",
       {.previous_text = "old"},
       ElementTextPaint{.text = "old", .single_line = true}},
      {"a placeholder wins over the last painted text", "text", {.placeholder = "Name", .previous_text = "old"}, name},
      {"the element's value when the state has none",
       "email",
       {.element_value = "a@b"},
       ElementTextPaint{.text = "a@b", .single_line = true}},
      {"no text-entry type, no paint", "hidden", {.display_text = "x", .view = editing}, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(text_input_paint(c.type, c.sources), c.expected) << c.name;

  // The type is trimmed and matched in any case before it picks a default label. "reset" has one
  // and "button" has none, so the latter gives no record without a text. A blank display text does
  // not count as a label and gives way to the element's value.
  EXPECT_EQ(button_label_paint(" RESET ", {})->text, "Reset");
  EXPECT_EQ(button_label_paint("submit", {.display_text = "  ", .element_value = "Send"})->text, "Send");
  EXPECT_EQ(button_label_paint("button", {}), std::nullopt);
  EXPECT_EQ(button_element_paint({.element_text = " \t "}), std::nullopt);
  EXPECT_EQ(button_element_paint({.element_text = "Go", .view = {.focus_ring = true}})->focus_ring,
            (FormControlFocusRingPaint{2.0f, 2.0f}));

  // A textarea shows the last painted text only when it is not empty, and never masks.
  EXPECT_EQ(textarea_text_paint({.previous_text = ""}), std::nullopt);
  // The empty display text is a real value here, so the old text must not come back after a user
  // clears the field.
  EXPECT_EQ(textarea_text_paint({.display_text = "", .previous_text = "old"}), std::nullopt);
  EXPECT_EQ(textarea_text_paint({.element_value = "a\nb"}), (ElementTextPaint{.text = "a\nb"}));
  EXPECT_EQ(masked_text_paint("", TextEntryKind::Password), std::nullopt);
}

TEST(FormControlPaintRecords, RangeNumbersAndCheckMarks) {
  const Rect box{0, 0, 116, 20};
  struct Case {
    std::optional<std::string_view> value, min, max;
    float expected_min, expected_max, expected_value;
  };
  // Bounds default to 0 and 100, and a value that is absent or does not parse becomes the
  // midpoint: (0 + 10) / 2 = 5 in the third row, 50 in the last.
  const Case cases[] = {
      {"+5", std::nullopt, std::nullopt, 0, 100, 5},     // a leading "+" is a sign
      {"1e1", "-inf", "20", -std::numeric_limits<float>::infinity(), 20, 10},          // exponents and infinities parse
      {std::nullopt, "NaN", "10", 0, 10, 5},             // a min that is not a number counts as absent
      {" 5", "x", std::nullopt, 0, 100, 50},             // white space and words are not numbers
  };
  for (const Case& c : cases) {
    // Held by value, since the builder's result is a temporary that ends with this statement; a
    // reference into it would dangle.
    const RangeControlPaint range =
        std::get<FormControlPaintKind::Range>(clamp_range_value(box, c.value, c.min, c.max, false, false).paint->kind.value)
            .paint;
    EXPECT_EQ(range.min, c.expected_min) << c.value.value_or("-");
    EXPECT_EQ(range.max, c.expected_max) << c.value.value_or("-");
    EXPECT_EQ(range.value, c.expected_value) << c.value.value_or("-");
  }

  // A radio twice as wide as high: the dot's inset is a share of the width on both axes.
  const ControlPaintResult radio = radio_control_paint({0, 0, 20, 10}, true, false);
  EXPECT_EQ(std::get<CheckMarkDot>(*std::get<FormControlPaintKind::Radio>(radio.paint->kind.value).paint.mark).rect,
            (Rect{6, 6, 8, 0}));
  // The first flag alone decides the mark; setting the second one does not produce it.
  EXPECT_FALSE(std::get<FormControlPaintKind::Checkbox>(checkbox_control_paint(box, false, true).paint->kind.value)
                   .paint.mark);
}

}  // namespace
}  // namespace morva::web
