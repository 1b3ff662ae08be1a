// A view's input boxes and text areas as painted: the record each gets at its first paint from the node, the
// text, placeholder and password dots it shows, a default value that shows until the user edits, the caret after
// a click and typing, and the text box focus the runner's caret blink follows.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "morva-scene/paint/controls/text_control.h"
#include "morva-scene/paint/painter_helpers.h"
#include "morva-scene/tests/paint_commands_fixture.h"
#include "morva-scene/views/element_paint.h"
#include "morva-scene/views/field_editing.h"
#include "morva-scene/views/text_boxes.h"
#include "morva-scene/views/widget_clicks.h"
#include "morva-scene/views/widgets.h"

namespace morva::scene {
namespace {

using testing::all_of;
using zog::draw::DrawText;
using zog::draw::FillEllipse;
using zog::draw::FillRect;
using zog::draw::Painter;
using zog::draw::PaintRect;

// Sets a text colour other than black so that a paint can be checked against it. If an attribute
// name occurs twice, the later value wins.
ir::IrViewNode text_node(std::string id, ir::ViewNodeKind kind,
                         std::vector<std::pair<std::string, ir::AttrValue>> attrs = {}) {
  ir::IrViewNode node;
  node.id = std::move(id);
  node.kind = kind;
  node.computed_style.color = css::Color::rgba(20, 40, 60);
  for (auto& [name, value] : attrs) node.attrs.insert_or_assign(std::move(name), std::move(value));
  return node;
}

// The scene lives through a whole test and carries the records from paint to paint, while the
// painter is replaced on every paint. A test can thus change the node, the record or the focus
// between two paints and read only what the last one drew.
class ViewTextBoxes : public ::testing::Test {
 protected:
  // The new painter destroys the previous one with its commands, so the returned reference and any
  // command pointers taken from it end with the next call.
  Painter& paint(const ir::IrViewNode& node, PaintRect rect = {10, 10, 200, 30}) {
    painter_ = std::make_unique<Painter>(1, 800, 600);
    ElementPaintContext context(scene_, *painter_, data_, view_, text_, {0, 0, 800, 600});
    (void)paint_widget(context, node, node.computed_style, rect, rect, 0);
    return *painter_;
  }
  // The strings are copied, in the order painted, and stay valid after another paint.
  std::vector<std::string> texts() const {
    std::vector<std::string> out;
    for (const DrawText* run : all_of<DrawText>(painter_->commands)) out.push_back(run->run.text);
    return out;
  }
  // The caret: the one fill above the text.
  std::vector<const FillRect*> carets() const {
    std::vector<const FillRect*> out;
    for (const FillRect* fill : all_of<FillRect>(painter_->commands)) {
      // The caret is recognised by its z alone, so a change of the layers in the text control must
      // be followed here. The pointers collected last until the next paint.
      if (fill->z == 3) out.push_back(fill);
    }
    return out;
  }
  // Sends a press and then a release at the same point. The tests paint before they click, since
  // the first paint creates the record that takes the focus.
  void click(std::string_view key, float x, float y) {
    (void)handle_mouse_click(scene_, key, ClickEvent{.x = x, .y = y});
    (void)handle_mouse_click(scene_, key, ClickEvent{.x = x, .y = y, .released = true});
  }

  ViewSceneState scene_;
  std::unique_ptr<Painter> painter_;
  // The document and the view stay empty: the node to paint is passed to paint() directly.
  const ir::DataDocument data_;
  const ir::IrViewDocument view_;
  const testing::FixedTextProvider text_;
};

TEST_F(ViewTextBoxes, TheFirstPaintMakesTheRecordFromTheNodesAttributesAndStyle) {
  ir::IrViewNode node = text_node("age", ir::ViewNodeKind::InputBox,
                                  {{"type", std::string("number")}, {"value", std::int64_t{7}},
                                   {"placeholder", std::string("Age")}, {"min", std::int64_t{0}},
                                   {"max", 9.5}, {"step", std::int64_t{2}}, {"readonly", true},
                                   {"required", true}, {"minlength", std::int64_t{1}},
                                   {"maxlength", std::int64_t{3}}, {"pattern", std::string("[0-9]+")}});
  // Padding, font size and alignment reach the record from the computed style, the rest from the
  // attributes.
  node.computed_style.padding.left = css::LengthPercentage::px(12);
  node.computed_style.font.size = 20;
  node.computed_style.text.align = css::TextAlign::Center;
  paint(node);
  ASSERT_TRUE(scene_.input_box_states.contains("age"));
  const InputBoxState& box = scene_.input_box_states.at("age");
  EXPECT_EQ(box.input_type, "number");
  // The integer attribute 7 is kept as text, as the box edits it, while the limits below are read
  // as floating-point numbers whether they were given as integers or not.
  EXPECT_EQ(box.value, "7");
  EXPECT_EQ(box.placeholder, "Age");
  EXPECT_EQ(box.min, 0.0);
  EXPECT_EQ(box.max, 9.5);
  EXPECT_EQ(box.step, 2.0);
  EXPECT_TRUE(box.read_only && box.required);
  EXPECT_EQ(box.min_length, 1u);
  EXPECT_EQ(box.max_length, 3u);
  EXPECT_EQ(box.pattern, "[0-9]+");
  EXPECT_FLOAT_EQ(box.padding_left, 12);
  EXPECT_FLOAT_EQ(box.font_size, 20);
  EXPECT_EQ(box.text_align, css::TextAlign::Center);
  EXPECT_EQ(box.rect.width, 200);
  EXPECT_EQ(texts(), std::vector<std::string>{"7"});

  // "input_type" wins over "type"; each later paint keeps the record and follows the box.
  paint(text_node("t", ir::ViewNodeKind::InputBox,
                  {{"input_type", std::string("email")}, {"type", std::string("text")}}));
  EXPECT_EQ(scene_.input_box_states.at("t").input_type, "email");
  // The same node in another place: the rectangle moves with the paint, and the record's value is
  // still there.
  paint(node, {50, 60, 120, 40});
  EXPECT_EQ(scene_.input_box_states.at("age").rect.x, 50);
  EXPECT_EQ(scene_.input_box_states.at("age").value, "7");
}

TEST_F(ViewTextBoxes, APlaceholderFadesAndClickingAndTypingShowsTheValueWithItsCaret) {
  const ir::IrViewNode node = text_node("name", ir::ViewNodeKind::InputBox, {{"placeholder", std::string("Name")}});
  paint(node);
  ASSERT_EQ(texts(), std::vector<std::string>{"Name"});
  const DrawText* placeholder = all_of<DrawText>(painter_->commands).front();
  // The text colour is opaque, so three fifths of its alpha is 153 of 255, or 0.6. The tolerance
  // leaves room for rounding.
  EXPECT_NEAR(placeholder->run.color.a, 153.0f / 255.0f, 1e-3) << "three fifths of the text colour's alpha";
  EXPECT_TRUE(carets().empty()) << "no caret without focus";

  // The point lies inside the default rectangle, which spans 10 to 210 across and 10 to 40 down.
  click("name", 20, 20);
  InputBoxState& box = scene_.input_box_states.at("name");
  ASSERT_TRUE(box.focused);
  EXPECT_TRUE(insert_input_box_text(box, "hi", {}, std::nullopt));
  // The blink phase is set without naming a scene or a box, so it is shared. It is fixed here so
  // that the caret's presence doesn't depend on earlier tests.
  set_caret_visible(true);
  paint(node);
  EXPECT_EQ(texts(), std::vector<std::string>{"hi"});
  ASSERT_EQ(carets().size(), 1u);
  EXPECT_FLOAT_EQ(carets()[0]->rect.x, 10 + 20) << "after two 10 px characters from the box's left edge";
  set_caret_visible(false);
  paint(node);
  EXPECT_TRUE(carets().empty()) << "the blink's hidden phase paints no caret";
  // Puts the shared phase back to visible for the tests that run later.
  set_caret_visible(true);
}

TEST_F(ViewTextBoxes, APasswordShowsOneDotPerCharacter) {
  const ir::IrViewNode node = text_node("pw", ir::ViewNodeKind::InputBox, {{"input_type", std::string("password")}});
  paint(node);
  InputBoxState& box = scene_.input_box_states.at("pw");
  box.focused = true;
  // The last two bytes are one accented letter in UTF-8, so four bytes make three characters.
  // Counting bytes would give four dots and put the caret at 4.
  ASSERT_TRUE(insert_input_box_text(box, "ab\xC3\xA9", {}, std::nullopt));
  paint(node);
  EXPECT_TRUE(texts().empty()) << "the value itself is never drawn";
  EXPECT_EQ(all_of<FillEllipse>(painter_->commands).size(), 3u);
  EXPECT_EQ(input_box_text(box).caret->offset, 3u) << "the caret counts characters of the mask";
}

TEST_F(ViewTextBoxes, TheDefaultValueShowsUntilTheUserEdits) {
  ir::IrViewNode node = text_node("city", ir::ViewNodeKind::InputBox, {{"default_value", std::string("Oslo")}});
  paint(node);
  EXPECT_EQ(texts(), std::vector<std::string>{"Oslo"});
  // The box has been painted but not edited, so the record must not hold on to the first default.
  node.attrs.insert_or_assign("default_value", std::string("Rome"));
  paint(node);
  EXPECT_EQ(texts(), std::vector<std::string>{"Rome"}) << "a binding's new default replaces an unedited value";

  InputBoxState& box = scene_.input_box_states.at("city");
  box.focused = true;
  // Nothing has been clicked, and the text goes in after the default, which turns Rome into Rome!.
  // From this edit on the value belongs to the user.
  ASSERT_TRUE(insert_input_box_text(box, "!", {}, std::nullopt));
  node.attrs.insert_or_assign("default_value", std::string("Paris"));
  paint(node);
  EXPECT_EQ(texts(), std::vector<std::string>{"Rome!"}) << "what the user typed is kept";
}

TEST_F(ViewTextBoxes, ATextAreaShowsItsLinesAndFollowsEnter) {
  const ir::IrViewNode node =
      text_node("notes", ir::ViewNodeKind::TextArea, {{"placeholder", std::string("Notes")}});
  paint(node, {0, 0, 100, 80});
  EXPECT_EQ(texts(), std::vector<std::string>{"Notes"});
  click("notes", 5, 5);
  TextAreaState& area = scene_.text_area_states.at("notes");
  ASSERT_TRUE(area.focused);
  const std::optional<zog::text::FontFace> face = text_area_font();
  // Fifteen characters of 10 px each make 150 px. The font is passed along with the text, unlike
  // for an input box.
  ASSERT_TRUE(insert_text_area_text(area, "abcdefghijklmno", {}, face));
  paint(node, {0, 0, 100, 80});
  const std::vector<std::string> lines = texts();
  ASSERT_EQ(lines.size(), 2u) << "150 px of text wraps in a 100 px area";
  // Joining the lines shows that wrapping neither drops nor adds a character, without fixing where
  // the break falls.
  EXPECT_EQ(lines[0] + lines[1], "abcdefghijklmno");
  ASSERT_EQ(carets().size(), 1u);
  // Copied as a number because the next paint destroys the command it was read from.
  const float second_line = carets()[0]->rect.y;
  ASSERT_TRUE(insert_text_area_text(area, "\n", {}, face));
  EXPECT_EQ(area.value, "abcdefghijklmno\n");
  paint(node, {0, 0, 100, 80});
  ASSERT_EQ(carets().size(), 1u);
  EXPECT_GT(carets()[0]->rect.y, second_line) << "the caret moved down to the new line";
  // The text ends with the line break, so the caret stands at the start of an empty line, at the
  // area's left edge of 0.
  EXPECT_FLOAT_EQ(carets()[0]->rect.x, 0);
}

TEST(ViewTextBoxFocus, TheFocusedBoxAndItsBlinkRestartAreTakenOnce) {
  ViewSceneState scene;
  // Starts as true to show that the call clears it even when nothing has the focus.
  bool restart = true;
  EXPECT_FALSE(text_box_focused(scene, restart));
  EXPECT_FALSE(restart);
  scene.input_box_states["a"].focused = true;
  // The first call hands this request over and resets it in the record, so the second still
  // reports the focus but no restart.
  scene.input_box_states["a"].caret_blink_restart = true;
  scene.focused_widget = std::pair{std::string("a"), FocusKind::InputBox};
  EXPECT_TRUE(text_box_focused(scene, restart));
  EXPECT_TRUE(restart);
  EXPECT_TRUE(text_box_focused(scene, restart));
  EXPECT_FALSE(restart) << "taken once";
  // The scene still names "a" as the focused widget, but the record no longer agrees. Both must
  // say so for a text box to count as focused.
  scene.input_box_states["a"].focused = false;
  EXPECT_FALSE(text_box_focused(scene, restart));
  // A checkbox can hold the focus too, but it has no caret to blink.
  scene.focused_widget = std::pair{std::string("c"), FocusKind::Checkbox};
  EXPECT_FALSE(text_box_focused(scene, restart));
}

}  // namespace
}  // namespace morva::scene
