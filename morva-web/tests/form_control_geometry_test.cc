/*
 * Checks the paint records made for form controls: marks, bars, labels, option lists and the
 * rectangles they are drawn in. Most tests go through payload_of, which parses a snippet, writes a
 * box into the node's geometry in place of a layout pass and lets form_control_geometry fill a
 * payload; widget then unwraps the control's own record. The box has to be written first, because
 * the rectangles are derived from it. The later tests skip the document and hand boxes and
 * attribute strings straight to the paint builders. Each test builds its own input, so their order
 * does not matter.
 */
#include "morva-web/paint/form_control_geometry.h"

#include <gtest/gtest.h>

#include "first_element.h"
#include "morva-web/dom/build.h"
#include "morva-web/layout/node_geometry.h"

namespace morva::web {
namespace {

using testing::first;

// The payload of the first element of `kind` laid out at `box`.
RenderPayload payload_of(std::string_view html, TagKind kind, Rect box, std::size_t skip = 0) {
  BuiltDocument built = build_view_document(html, FetchedTexts{});
  ViewNode& node = built.document.nodes.at(first(built.document, kind, skip));
  // No layout runs here, so the geometry is filled by hand and the expected rectangles can be
  // worked out from round numbers.
  NodeGeometry& placed = mutable_geometry(built.document, node.node_id);
  placed.x = box.x;
  placed.y = box.y;
  placed.width = box.width;
  placed.height = box.height;
  RenderPayload payload;
  payload.node_id = node.node_id;
  form_control_geometry(built.document, nullptr, node, payload);
  return payload;
}

// Returns a reference into the payload, so callers keep the payload in a named variable for as
// long as they use the result.
template <typename Kind>
const Kind& widget(const RenderPayload& payload) {
  // ASSERT_TRUE is not possible here, because it returns without a value and this function has to
  // return one.
  EXPECT_TRUE(payload.form_control_paint);
  // std::get throws when the record holds another kind, so asking for the wrong widget fails the
  // test.
  return std::get<Kind>(payload.form_control_paint->kind.value);
}

TEST(FormControlGeometryTest, CheckedCheckboxAndRadioMarks) {
  const RenderPayload checkbox = payload_of(R"(<input type="checkbox" checked>)", TagKind::Input, {0, 0, 20, 10});
  EXPECT_EQ(checkbox.render_kind, RenderKind::Checkbox);
  const CheckableControlPaint& box = widget<FormControlPaintKind::Checkbox>(checkbox).paint;
  ASSERT_TRUE(box.mark);
  const auto& check = std::get<CheckMarkCheck>(*box.mark);
  // The tick scales with the box, each axis by itself. In a 20 by 10 box the points lie at 25%,
  // 43% and 78% of the width and at 55%, 72% and 28% of the height.
  EXPECT_FLOAT_EQ(check.points[0].first, 5.0f);
  EXPECT_FLOAT_EQ(check.points[0].second, 5.5f);
  EXPECT_FLOAT_EQ(check.points[1].first, 8.6f);
  EXPECT_FLOAT_EQ(check.points[1].second, 7.2f);
  EXPECT_FLOAT_EQ(check.points[2].first, 15.6f);
  EXPECT_FLOAT_EQ(check.points[2].second, 2.8f);
  EXPECT_FLOAT_EQ(check.width, 2.0f);
  EXPECT_FALSE(checkbox.form_control_paint->focus_ring);

  const RenderPayload radio = payload_of(R"(<input type="radio" checked>)", TagKind::Input, {0, 0, 20, 10});
  const auto& dot = std::get<CheckMarkDot>(*widget<FormControlPaintKind::Radio>(radio).paint.mark);
  // The dot is inset by 6 on every side: 20 - 12 leaves a width of 8, while 10 - 12 would be
  // negative and is held at 0.
  EXPECT_EQ(dot.rect, (Rect{6, 6, 8, 0}));

  const RenderPayload unchecked = payload_of(R"(<input type="checkbox">)", TagKind::Input, {0, 0, 20, 10});
  EXPECT_FALSE(widget<FormControlPaintKind::Checkbox>(unchecked).paint.mark);
}

TEST(FormControlGeometryTest, MetersAndProgressBarsClampTheirValue) {
  struct Case {
    std::string html;
    TagKind kind;
    float value;
    float min;
    float max;
    float fill_width;
  };
  // A max below min is raised to min, so 5 and 2 become 5 and 5, the value 3 is clamped to 5, and
  // the empty range fills nothing instead of dividing by zero. Text that is no number counts as 0.
  // Progress ignores its min attribute, so 50 of 200 fills 25 of the 100 pixels; counted from 50
  // it would fill none.
  const Case cases[] = {
      {R"(<meter min="5" max="2" value="3">)", TagKind::Meter, 5, 5, 5, 0},
      {R"(<meter value="abc">)", TagKind::Meter, 0, 0, 1, 0},
      {R"(<meter value="0.25">)", TagKind::Meter, 0.25f, 0, 1, 25},
      {R"(<progress min="50" max="200" value="50">)", TagKind::Progress, 50, 0, 200, 25},
  };
  for (const Case& c : cases) {
    const RenderPayload payload = payload_of(c.html, c.kind, {0, 0, 100, 10});
    const BarControlPaint& bar = c.kind == TagKind::Meter ? widget<FormControlPaintKind::Meter>(payload).paint
                                                          : widget<FormControlPaintKind::Progress>(payload).paint;
    EXPECT_EQ(payload.render_kind, c.kind == TagKind::Meter ? RenderKind::Meter : RenderKind::Progress);
    EXPECT_FLOAT_EQ(bar.value, c.value) << c.html;
    EXPECT_FLOAT_EQ(bar.min, c.min) << c.html;
    EXPECT_FLOAT_EQ(bar.max, c.max) << c.html;
    EXPECT_FLOAT_EQ(bar.fill_rect.width, c.fill_width) << c.html;
    EXPECT_EQ(bar.track_rect, (Rect{0, 0, 100, 10}));
  }
}

TEST(FormControlGeometryTest, ButtonsShowTheirFirstNonBlankLabel) {
  // The value attribute holds only a space, so it is passed over and the trimmed content becomes
  // the label.
  const RenderPayload button = payload_of(R"(<button value=" ">  Go  </button>)", TagKind::Button, {0, 0, 50, 20});
  EXPECT_EQ(button.render_kind, RenderKind::Button);
  ASSERT_TRUE(button.element_text_paint);
  EXPECT_EQ(button.element_text_paint->text, "Go");
  EXPECT_TRUE(button.element_text_paint->single_line);

  const RenderPayload submit = payload_of(R"(<input type="submit">)", TagKind::Input, {0, 0, 50, 20});
  EXPECT_EQ(submit.render_kind, RenderKind::Button);
  EXPECT_EQ(submit.element_text_paint->text, "Submit");

  // With no label to show there is no text record at all, rather than one with an empty string.
  const RenderPayload empty = payload_of("<button></button>", TagKind::Button, {0, 0, 50, 20});
  EXPECT_EQ(empty.render_kind, RenderKind::Button);
  EXPECT_FALSE(empty.element_text_paint);
}

// A textarea's value is its content: layout shows it (trimmed, line breaks kept), else the placeholder.
TEST(FormControlGeometryTest, TextareasShowTheirContentElseTheirPlaceholder) {
  struct Case {
    const char* html;
    std::optional<std::string> text;
    bool placeholder;
  };
  for (const Case& c : {
           // The line break and indent before "Two" and the space and break after "notes" are
           // trimmed, while the break between the lines stays.
           Case{"<textarea>\n  Two lines\nof notes \n</textarea>", "Two lines\nof notes", false},
           Case{"<textarea placeholder='Say'>Said</textarea>", "Said", false},
           Case{"<textarea placeholder='Say'> \n </textarea>", "Say", true},
           Case{"<textarea></textarea>", std::nullopt, false},
       }) {
    SCOPED_TRACE(c.html);
    const RenderPayload payload = payload_of(c.html, TagKind::Textarea, {0, 0, 200, 40});
    EXPECT_EQ(payload.render_kind, RenderKind::TextArea);
    // Stops the case when only one side has text, so the reads below never touch an empty
    // optional.
    ASSERT_EQ(payload.element_text_paint.has_value(), c.text.has_value());
    if (!c.text) continue;
    EXPECT_EQ(payload.element_text_paint->text, *c.text);
    EXPECT_EQ(payload.element_text_paint->is_placeholder, c.placeholder);
    EXPECT_FALSE(payload.element_text_paint->single_line);
  }
}

TEST(FormControlGeometryTest, SelectListsOptionsThroughGroups) {
  BuiltDocument built = build_view_document(
      R"(<select><optgroup><option value="a">Apple</option><option selected> Pear </option></optgroup>)"
      R"(<option></option></select>)",
      FetchedTexts{});
  std::vector<SelectOptionRecord> options;
  select_options(built.document, first(built.document, TagKind::Select), options);
  ASSERT_EQ(options.size(), 3u);
  // A value attribute is kept apart from the label. Without one the trimmed text serves as both,
  // as for Pear, and an option with no text still takes its place in the list, which keeps indexes
  // in step with the markup.
  EXPECT_EQ(options[0], (SelectOptionRecord{"Apple", "a", false, false}));
  EXPECT_EQ(options[1], (SelectOptionRecord{"Pear", "Pear", true, false}));
  EXPECT_EQ(options[2], (SelectOptionRecord{"", "", false, false}));

  const RenderPayload select = payload_of(
      R"(<select><option>One</option><option selected>Two</option></select>)", TagKind::Select, {10, 0, 100, 20});
  EXPECT_EQ(select.render_kind, RenderKind::Select);
  const SelectControlPaint& paint = widget<FormControlPaintKind::Select>(select).paint;
  EXPECT_EQ(paint.label, "Two");
  // The box ends at x = 110. The 12 pixel chevron starts at 90 and so stops 8 short of that edge,
  // centred in height by (20 - 12) / 2 = 4.
  EXPECT_EQ(paint.chevron_rect, (Rect{90, 4, 12, 12}));
  EXPECT_FALSE(paint.popup);
}

TEST(FormControlGeometryTest, InputTypesPickTheirBuilders) {
  const Rect box{0, 0, 200, 20};
  EXPECT_EQ(payload_of(R"(<input type="range">)", TagKind::Input, box).render_kind, RenderKind::Range);
  EXPECT_EQ(payload_of(R"(<input type="color">)", TagKind::Input, box).render_kind, RenderKind::ColorInput);
  EXPECT_EQ(payload_of(R"(<input type="file">)", TagKind::Input, box).render_kind, RenderKind::FileInput);
  EXPECT_EQ(payload_of(R"(<input type="date">)", TagKind::Input, box).render_kind, RenderKind::DateTimeInput);
  // A time input has no builder of its own in this table and is painted as a plain text field,
  // unlike date.
  EXPECT_EQ(payload_of(R"(<input type="time">)", TagKind::Input, box).render_kind, RenderKind::TextInput);
  EXPECT_EQ(payload_of(R"(<textarea>x</textarea>)", TagKind::Textarea, box).render_kind, RenderKind::TextArea);
}

TEST(FormControlPaintTest, RangeColourAndFileRecords) {
  const Rect box{0, 0, 116, 20};
  const auto range = [&](std::optional<std::string_view> value, std::optional<std::string_view> min,
                         std::optional<std::string_view> max) {
    return std::get<FormControlPaintKind::Range>(clamp_range_value(box, value, min, max, false, false).paint->kind.value)
        .paint;
  };
  const RangeControlPaint middle = range(std::nullopt, std::nullopt, std::nullopt);
  EXPECT_FLOAT_EQ(middle.value, 50.0f);
  // The track is inset by 8 at both ends, half the 16 pixel thumb, so the thumb never leaves the
  // box: 116 - 16 = 100. At value 50 the fill is 50 wide and ends at x = 58, and the thumb is
  // centred there, from 50 to 66.
  EXPECT_EQ(middle.track_rect, (Rect{8, 8, 100, 4}));
  EXPECT_EQ(middle.filled_rect, (Rect{8, 8, 50, 4}));
  EXPECT_EQ(middle.thumb_rect, (Rect{50, 2, 16, 16}));
  // A min of 10 above a max of 0 lifts max to 10, which leaves 10 as the only possible value. The
  // zero-wide range gives an empty fill.
  const RangeControlPaint inverted = range("3", "10", "0");
  EXPECT_FLOAT_EQ(inverted.max, 10.0f);
  EXPECT_FLOAT_EQ(inverted.value, 10.0f);
  EXPECT_FLOAT_EQ(inverted.filled_rect.width, 0.0f);
  const ControlPaintResult focused = clamp_range_value(box, "1", "0", "2", false, true);
  EXPECT_EQ(focused.paint->focus_ring, (FormControlFocusRingPaint{2.0f, 2.0f}));

  const auto color = [&](std::optional<std::string_view> value) {
    return std::get<FormControlPaintKind::Color>(color_control_paint(box, value, false, false).paint->kind.value)
        .paint;
  };
  // The first six hex digits are kept and the last two dropped. A missing value gives black.
  EXPECT_EQ(color("#11223344").color, "#112233");
  EXPECT_EQ(color(std::nullopt).color, "#000000");
  EXPECT_EQ(color("").chevron_rect, (Rect{102, 6, 8, 8}));

  const auto file = [&](std::optional<std::string_view> value) {
    return std::get<FormControlPaintKind::File>(file_control_labels(box, value, false, false).paint->kind.value).paint;
  };
  // Only the part after the last separator is shown, and both kinds of slash count. "dir/" has
  // nothing after its slash, so it gets the same label as an empty choice.
  EXPECT_EQ(file(R"(C:\fakepath\photo.png)").filename_label, "photo.png");
  EXPECT_EQ(file("dir/").filename_label, "No file chosen");
  // The name gets whatever is left of the row: from x = 108 to the right edge at 116, just 8
  // pixels.
  EXPECT_EQ(file(std::nullopt).filename_rect, (Rect{108, 0, 8, 20}));
}

TEST(FormControlPaintTest, OpenSelectStaysInTheViewport) {
  const std::vector<SelectOptionRecord> options(10, SelectOptionRecord{"o", "o", false, false});
  SelectPaintInputs inputs;
  inputs.options = options;
  inputs.popup_open = true;
  // The box runs to x = 900 in a viewport 800 wide, so the popup must also shift left, to 800 -
  // 200 = 600.
  inputs.box = {700, 480, 200, 20};
  inputs.viewport = ViewportWindow{0, 0, 800, 600.0f};
  const SelectControlPaint paint =
      std::get<FormControlPaintKind::Select>(select_control_paint(inputs).paint->kind.value).paint;
  ASSERT_TRUE(paint.popup);
  // 240 px of rows do not fit in the 100 px below; there is more room above.
  EXPECT_EQ(paint.popup->rect, (Rect{600, 240, 200, 240}));
  // Rows are 24 high and stacked from the popup's top, so the second starts at 240 + 24 = 264.
  EXPECT_EQ(paint.popup->options[1].rect, (Rect{600, 264, 200, 24}));
  // No option was marked as selected, so the first one is painted as the selected row.
  EXPECT_TRUE(paint.popup->options[0].selected);
}

}  // namespace
}  // namespace morva::web
