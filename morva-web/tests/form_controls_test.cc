// The form-control store, the type classifiers and focus-ring rule, and descriptors and seeding from markup.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "morva-web/dom/build.h"
#include "morva-web/dom/form_controls/classification.h"
#include "morva-web/dom/form_controls/form_control_state.h"
#include "morva-web/dom/form_controls/initial_state.h"
#include "morva-web/paint/focus_ring.h"
#include "morva-web/style/cascade/interaction_rules.h"
#include "morva-web/tests/first_element.h"

namespace morva::web {
namespace {

using testing::first;

// ---- The store ----

TEST(FormControlStoreTest, SetValueStripsLineBreaksOnlyOnSingleLineControls) {
  for (const bool single_line : {true, false}) {
    FormControlState state;
    state.single_line = single_line;
    // A pending composition belongs to the text being replaced, so a write has to drop it on both
    // kinds of control.
    state.composition = Composition{"ime", 0, 3};
    // Holds a carriage return and line feed pair as well as a lone line feed, to show that both
    // characters are removed and no space is put in their place.
    state.set_value("a\r\nb\n");
    EXPECT_EQ(state.value, single_line ? "ab" : "a\r\nb\n");
    EXPECT_TRUE(state.value_dirty);
    EXPECT_EQ(state.composition, std::nullopt);
  }
}

TEST(FormControlStoreTest, SetValueClampsTheSelectionToCharacterBoundaries) {
  FormControlState state;
  state.selection_start = 10;
  state.selection_end = 4;
  state.selection_direction = SelectionDirection::Backward;
  // Both offsets lie beyond the three bytes of the new text and collapse to 3. The direction is
  // left alone even though nothing is selected any more.
  state.set_value("abc");
  EXPECT_EQ(state.selection_start, 3u);
  EXPECT_EQ(state.selection_end, 3u);
  EXPECT_EQ(state.selection_direction, SelectionDirection::Backward);

  // One two-byte character: 2 stays, 5 becomes 2, 1 (inside the character) moves down to 0.
  struct Case {
    std::size_t offset;
    std::size_t expected;
  };
  for (const Case c : {Case{2, 2}, Case{5, 2}, Case{1, 0}}) {
    state.selection_start = c.offset;
    // Offsets count bytes, and assigning one directly checks nothing. The clamp happens inside
    // set_value, so each case sets the offset first and then writes.
    state.set_value("\xC3\xA9");
    EXPECT_EQ(state.selection_start, c.expected) << c.offset;
  }
}

TEST(FormControlStoreTest, ValueCountsOnlyOnceMarkupOrAWriteGaveOne) {
  FormControlStates states;
  EXPECT_EQ(states.value(1), std::nullopt);
  // Creates the record that the lookup above did not find; reading with value() or get() adds
  // nothing.
  FormControlState& state = states.get_mut(1);
  // A new record: an editable text control with every other flag clear.
  EXPECT_TRUE(state.text_control);
  EXPECT_FALSE(state.single_line || state.editing || state.value_dirty || state.checked || state.popup_open);
  // Assigning the field directly bypasses the setters, so the store still reports no value for
  // this control.
  state.value = "stray";
  EXPECT_EQ(states.value(1), std::nullopt);
  // An empty default counts as a given value: the result is an empty string, not nullopt. Code
  // that chooses between a value and its fallbacks depends on that difference.
  state.set_default_value("");
  EXPECT_EQ(states.value(1), "");
}

TEST(FormControlStoreTest, DefaultValueFollowsUntilTheValueIsDirty) {
  FormControlState state;
  state.single_line = true;
  state.composition = Composition{"ime", 1, 1};
  // Seven bytes go in and five remain after the line break is stripped, so both ends of the
  // selection move to 5, the end of the text. The stored default is the stripped text too.
  state.set_default_value("ab\r\ncde");
  EXPECT_EQ(state.value, "abcde");
  EXPECT_EQ(state.default_value, "abcde");
  EXPECT_EQ(state.selection_start, 5u);
  EXPECT_EQ(state.selection_end, 5u);
  EXPECT_EQ(state.selection_direction, SelectionDirection::None);
  EXPECT_EQ(state.composition, std::nullopt);

  // This write makes the value dirty. From here on a new default is only remembered, and neither
  // the value nor the selection moves.
  state.set_value("typed");
  state.selection_start = 1;
  state.set_default_value("new");
  EXPECT_EQ(state.value, "typed");
  EXPECT_EQ(state.selection_start, 1u);
  EXPECT_EQ(state.default_value, "new");
  // Restores the remembered default and clears the dirty flag, after which the value can follow
  // later defaults again.
  EXPECT_TRUE(state.reset_value());
  EXPECT_EQ(state.value, "new");
  EXPECT_FALSE(state.value_dirty);
}

TEST(FormControlStoreTest, ForgetDropsRemovedControlsAndTheirEditingMark) {
  FormControlStates states;
  states.get_mut(1).value = "one";
  states.get_mut(2).value = "two";
  states.descriptors.insert_or_assign(1, ElementDescriptor{ElementDescriptor::Title{"t"}});
  states.editing = 1;
  // Id 7 was never stored, so this also shows that unknown ids are skipped without harm.
  const NodeId removed[] = {1, 7};
  states.forget(removed);
  EXPECT_EQ(states.get(1), nullptr);
  EXPECT_FALSE(states.descriptors.contains(1));
  // The mark has to go along with the record, or it would name a control that no longer exists.
  EXPECT_EQ(states.editing, std::nullopt);
  ASSERT_NE(states.get(2), nullptr);

  // The mark is cleared only when its own control is among the removed ones.
  states.editing = 2;
  const NodeId other[] = {5};
  states.forget(other);
  EXPECT_EQ(states.editing, 2u);
}

// ---- Classification ----

TEST(FormControlClassificationTest, TypeTextsLandInOneClass) {
  // Expected answers of three independent classifiers for one type text; nullopt means that the
  // type is not of that kind.
  struct Case {
    std::optional<std::string_view> type;
    std::optional<TextEntryKind> text_entry;
    std::optional<DateInputKind> date;
    std::optional<ButtonType> input_button;
  };
  // Types are trimmed, matched in any case and compared whole, so "passwords" and "submitx" are
  // unknown types and fall back to Text. A type can be a text entry and a date input at once, as
  // "datetime-local" and "Week" are, while "date" is a date input only.
  const Case cases[] = {
      {std::nullopt, TextEntryKind::Text, std::nullopt, std::nullopt},
      {"", TextEntryKind::Text, std::nullopt, std::nullopt},
      {" password ", TextEntryKind::Password, std::nullopt, std::nullopt},
      {"PASSWORD", TextEntryKind::Password, std::nullopt, std::nullopt},
      {"passwords", TextEntryKind::Text, std::nullopt, std::nullopt},
      {"datetime-local", TextEntryKind::Text, DateInputKind::DateTimeLocal, std::nullopt},
      {"Week", TextEntryKind::Text, DateInputKind::Week, std::nullopt},
      {"date", std::nullopt, DateInputKind::Date, std::nullopt},
      {"\xC2\xA0number", TextEntryKind::Number, std::nullopt, std::nullopt},  // trimmed of Unicode white space
      {"checkbox", std::nullopt, std::nullopt, std::nullopt},
      {"hidden", std::nullopt, std::nullopt, std::nullopt},
      {" Submit", std::nullopt, std::nullopt, ButtonType::Submit},
      {"reset", std::nullopt, std::nullopt, ButtonType::Reset},
      {"button", std::nullopt, std::nullopt, ButtonType::Button},
      {"submitx", TextEntryKind::Text, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    const std::string label(c.type.value_or("<absent>"));
    EXPECT_EQ(text_entry_kind(c.type), c.text_entry) << label;
    EXPECT_EQ(date_input_kind(c.type), c.date) << label;
    EXPECT_EQ(input_button_kind(c.type), c.input_button) << label;
    // Unlike input_button_kind, button_type has an answer for any type here: whatever is not reset
    // or button counts as Submit.
    EXPECT_EQ(button_type(c.type), c.input_button.value_or(ButtonType::Submit)) << label;
  }
}

TEST(FormControlClassificationTest, FocusRulesThatDrawTheirOwnIndicationSuppressTheDefaultRing) {
  ViewNode node(1, NodeKind::element(), ElementTag::from_name("input"));
  FormControlState state;
  // Only visible focus is set, not editing. That is why the same state gives a ring when the last
  // argument is false and none when it is true.
  state.focus_visible = true;
  EXPECT_TRUE(default_focus_ring_allowed(node, nullptr));
  EXPECT_EQ(control_focus_ring(node, nullptr, &state, false), (FormControlFocusRingPaint{2.0f, 2.0f}));
  EXPECT_EQ(control_focus_ring(node, nullptr, &state, true), std::nullopt);  // a text control shows it while edited
  EXPECT_EQ(control_focus_ring(node, nullptr, nullptr, false), std::nullopt);

  InteractionRules rules;
  rules.hover = StyleDiff{.outline_offset = 3.0f};
  rules.focus = StyleDiff{.box_shadow = std::vector<css::BoxShadow>{}};
  EXPECT_TRUE(default_focus_ring_allowed(node, &rules));  // hover rules and an empty shadow list do not count

  // An outline offset alone is enough in the focus rule, though the same offset in the hover rule
  // above had no effect.
  rules.focus = StyleDiff{.outline_offset = 3.0f};
  EXPECT_FALSE(default_focus_ring_allowed(node, &rules));
  EXPECT_EQ(control_focus_ring(node, &rules, &state, false), std::nullopt);

  // The element's own style can suppress the ring as well, even with no interaction rules at all.
  node.computed_style.make_mut().outline_style_specified = true;
  EXPECT_FALSE(default_focus_ring_allowed(node, nullptr));
}

TEST(FormControlClassificationTest, ElementValueTextPrefersTheElementData) {
  ViewNode node(1, NodeKind::element(), ElementTag::from_name("input"));
  EXPECT_EQ(element_value_text(node), std::nullopt);
  node.attributes.insert_or_assign("value", "attr");
  EXPECT_EQ(element_value_text(node), "attr");
  // The attribute still says "attr"; a value in the element data hides it without changing it.
  node.element_data.emplace().value = "data";
  EXPECT_EQ(element_value_text(node), "data");
  EXPECT_EQ(attribute_text(node, "Value"), std::nullopt);  // names match exactly
}

// ---- Descriptors and seeding ----

struct Built {
  explicit Built(std::string_view html) : built(build_view_document(html, FetchedTexts{})) {}
  [[nodiscard]] NodeId nth(TagKind kind, std::size_t skip = 0) const { return first(built.document, kind, skip); }
  template <class Variant>
  [[nodiscard]] const Variant& descriptor(NodeId id) const {
    // std::get throws when the element has a descriptor of another kind, so a wrong classification
    // fails the test here instead of returning unrelated data.
    return std::get<Variant>(built.form_controls.descriptors.at(id).value);
  }
  // The store returns a null pointer for an element without a record, so this may be asked only
  // about controls that were seeded.
  [[nodiscard]] const FormControlState& state(NodeId id) const { return *built.form_controls.get(id); }
  BuiltDocument built;
};

TEST(FormControlSeedingTest, InputsByType) {
  const Built page(
      R"(<input type=" CheckBox " checked="false"><input><input type=time placeholder=hh><input type=date )"
      R"(placeholder=d value=2024-01-01><input type=range value=500 min=0 max=10><input type=radio>)");
  const NodeId checkbox = page.nth(TagKind::Input, 0);
  const auto& checkbox_descriptor = page.descriptor<ElementDescriptor::Input>(checkbox);
  EXPECT_EQ(checkbox_descriptor.input_type, "checkbox");
  // The attribute's presence is what counts: checked="false" still checks the box.
  EXPECT_TRUE(checkbox_descriptor.checked);
  EXPECT_TRUE(page.state(checkbox).checked);
  EXPECT_TRUE(page.state(checkbox).default_checked);
  EXPECT_FALSE(page.state(checkbox).text_control);

  const NodeId bare = page.nth(TagKind::Input, 1);
  EXPECT_EQ(page.descriptor<ElementDescriptor::Input>(bare), ElementDescriptor::Input{});
  EXPECT_TRUE(page.state(bare).text_control);
  EXPECT_TRUE(page.state(bare).single_line);
  // A text input without a value attribute has a state record but no value, which is not the same
  // as an empty one.
  EXPECT_EQ(page.built.form_controls.value(bare), std::nullopt);

  EXPECT_EQ(page.descriptor<ElementDescriptor::Input>(page.nth(TagKind::Input, 2)).placeholder, "hh");
  const NodeId date = page.nth(TagKind::Input, 3);
  // The date input's placeholder is dropped although the markup has one, while the time input
  // above keeps its own. Its value is seeded all the same, even though it is not a text control.
  EXPECT_EQ(page.descriptor<ElementDescriptor::Input>(date).placeholder, std::nullopt);
  EXPECT_FALSE(page.state(date).text_control);
  EXPECT_EQ(page.state(date).value, "2024-01-01");
  // The descriptor keeps the text of the markup even though max is 10; limiting it to the bounds
  // is left to the range's paint.
  EXPECT_EQ(page.descriptor<ElementDescriptor::Input>(page.nth(TagKind::Input, 4)).value, "500");  // not clamped
  EXPECT_EQ(page.descriptor<ElementDescriptor::Input>(page.nth(TagKind::Input, 5)).value, std::nullopt);
}

TEST(FormControlSeedingTest, DescriptorsOfOtherElements) {
  const Built page(
      "<meter max=INF min=' 1' low=1e2 high=nope></meter><progress value=x></progress>"
      "<button>   </button><button type=' RESET '> Go </button><h3>Head <b>bold</b> tail</h3>"
      "<a href=''> link <i>text</i> </a><textarea></textarea>"
      "<select><option value=' v '>x</select><select></select><select><option>a<option selected> b </select>");
  const auto& meter = page.descriptor<ElementDescriptor::Bar>(page.nth(TagKind::Meter));
  EXPECT_EQ(meter.kind, "meter");
  // Bounds are parsed as numbers: INF is accepted in capitals and 1e2 is 100, but the leading
  // space in " 1" and the word "nope" leave the bound absent.
  EXPECT_EQ(meter.max, std::numeric_limits<float>::infinity());
  EXPECT_EQ(meter.min, std::nullopt);
  EXPECT_EQ(meter.low, 100.0f);
  EXPECT_EQ(meter.high, std::nullopt);
  const auto& progress = page.descriptor<ElementDescriptor::Bar>(page.nth(TagKind::Progress));
  EXPECT_EQ(progress.kind, "progress");
  // The value stays as text, so something that is no number survives here, unlike the bounds.
  EXPECT_EQ(progress.value, "x");

  // A label of white space alone counts as none, and a missing type becomes "submit". The second
  // button shows label and type trimmed and the type in lower case.
  EXPECT_EQ(page.descriptor<ElementDescriptor::Button>(page.nth(TagKind::Button, 0)),
            (ElementDescriptor::Button{.label = std::nullopt, .button_type = "submit"}));
  EXPECT_EQ(page.descriptor<ElementDescriptor::Button>(page.nth(TagKind::Button, 1)),
            (ElementDescriptor::Button{.label = "Go", .button_type = "reset"}));
  EXPECT_FALSE(page.state(page.nth(TagKind::Button)).text_control);

  // A heading takes only its own text, not that of <b>; the two spaces are the ones on either side
  // of the skipped element. The link below does include its nested text.
  EXPECT_EQ(page.descriptor<ElementDescriptor::Heading>(page.nth(TagKind::H3)).text, "Head  tail");
  EXPECT_EQ(page.descriptor<ElementDescriptor::Link>(page.nth(TagKind::A)),
            (ElementDescriptor::Link{.href = "", .text = "link text"}));

  const NodeId textarea = page.nth(TagKind::Textarea);
  EXPECT_EQ(page.descriptor<ElementDescriptor::TextArea>(textarea).value, std::nullopt);
  EXPECT_FALSE(page.state(textarea).value_set);

  // No option is marked selected, so the first one is used, and a value attribute keeps its
  // spaces. In the third select the marked option wins over the first, and its value comes from
  // its text, trimmed to "b".
  EXPECT_EQ(page.descriptor<ElementDescriptor::Select>(page.nth(TagKind::Select, 0)).selected_value, " v ");
  EXPECT_EQ(page.descriptor<ElementDescriptor::Select>(page.nth(TagKind::Select, 1)).selected_value, std::nullopt);
  EXPECT_EQ(page.state(page.nth(TagKind::Select, 2)).value, "b");
}

TEST(FormControlSeedingTest, SeedingKeepsWhatAUserOrScriptChanged) {
  FormControlStates states;
  FormControlState& state = states.get_mut(4);
  state.set_value("typed");
  state.checked = false;
  // Says that the unchecked state was set deliberately. Without this flag there would be nothing
  // to tell it from a fresh record, and the markup could not be held back.
  state.checked_dirty = true;
  const ElementDescriptor input{ElementDescriptor::Input{.value = "markup", .checked = true}};
  // Seeding refreshes both defaults from the markup but leaves the dirty value and checkedness as
  // they are, so a later reset has the new defaults to return to.
  seed_form_control_state(states, 4, input);
  EXPECT_EQ(state.value, "typed");
  EXPECT_EQ(state.default_value, "markup");
  EXPECT_FALSE(state.checked);
  EXPECT_TRUE(state.default_checked);

  // Seeding a text input strips line breaks that an earlier (multi-line) write left.
  FormControlState& other = states.get_mut(5);
  // The record is not single-line yet, so this write keeps the line feed and the value is three
  // bytes long.
  other.set_value("a\nb");
  other.selection_end = 3;
  // The descriptor has no value, yet seeding still turns the record into a single-line one. The
  // text shrinks from three bytes to two, so the selection end has to come down from 3 to 2 or it
  // would point past the text.
  seed_form_control_state(states, 5, ElementDescriptor{ElementDescriptor::Input{}});
  EXPECT_EQ(other.value, "ab");
  EXPECT_EQ(other.selection_end, 2u);
  EXPECT_TRUE(other.single_line);
}

}  // namespace
}  // namespace morva::web
