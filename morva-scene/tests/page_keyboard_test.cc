// Keys on a page: the DOM names of a press, the runner's key numbers, and the default actions behind a keydown
// (typed text, Enter, implicit submission) that a prevented keydown cancels.
#include <gtest/gtest.h>

#include "morva-base/testing/log_capture.h"
#include "morva-scene/page/input/form_edits.h"
#include "morva-scene/page/input/form_submit_default.h"
#include "morva-scene/page/input/keyboard.h"
#include "morva-scene/page/input/page_input.h"
#include "morva-web/runtime/commit/document_commit.h"
#include "morva-web/runtime/form_controls/activation.h"
#include "page_input_fixture.h"

namespace morva::scene {
namespace {

using testing::node_id;
using testing::node_text;
using testing::RecordingListenerSide;

// A keyboard event gets three things here: a key, a code and a number. A named key such as Space
// ignores its text, so the "x" passed with it is lost. For other keys the text is the key and its
// code point the number: "A" gives 65, "!" gives 33 and the two UTF-8 bytes of é give 0xE9. Text
// that can't serve as a key, such as "abcde", gives "Unidentified" and 0.
TEST(KeyNamesTest, NamedKeysByNameOthersByTheirTextAndTheCodeAlwaysByThePhysicalKey) {
  const struct {
    const char* physical;
    // No value means that the press produced no text. F5 then has no key name to offer, while
    // ArrowLeft still has its own.
    std::optional<std::string_view> text;
    WebKeyNames expected;
  } cases[] = {
      {"KeyA", "A", {"A", "KeyA", 65}},
      {"KeyA", "a", {"a", "KeyA", 97}},
      {"Space", "x", {" ", "Space", 32}},
      {"Digit1", "1", {"1", "Digit1", 49}},
      {"Digit1", "!", {"!", "Digit1", 33}},
      {"F5", std::nullopt, {"Unidentified", "F5", 0}},
      {"ArrowLeft", std::nullopt, {"ArrowLeft", "ArrowLeft", 37}},
      {"KeyE", "\xC3\xA9", {"\xC3\xA9", "KeyE", 0xE9}},
      {"KeyQ", "abcde", {"Unidentified", "KeyQ", 0}},
      {"", "a", {"a", "Unidentified", 97}},
  };
  for (const auto& c : cases) {
    // The physical name goes in twice, once mapped to a runner key and once as it stands. That is
    // why F5 keeps its code although its key is "Unidentified", and why an empty name still takes
    // its key from the text.
    EXPECT_EQ(web_key_names(runner_key_from_code(c.physical), c.text, c.physical), c.expected) << c.physical;
  }
}

// The numbers are pinned because they come from a cast of the enum, so inserting or reordering an
// enumerator shifts those after it. The letters fill 0 to 25 and Digit0 follows at 26.
// IntlBackslash and F13 share 112, the value for codes that the runner has no key for.
TEST(KeyNamesTest, RunnerKeysKeepTheirNumbersAndUnlistedCodesAreOther) {
  const std::pair<const char*, int> cases[] = {{"KeyA", 0},   {"KeyC", 2},      {"KeyV", 21},      {"KeyZ", 25},
                                               {"Digit0", 26}, {"F1", 36},       {"ArrowUp", 48},   {"Space", 61},
                                               {"MetaLeft", 69}, {"Slash", 84},  {"NumpadEqual", 101},
                                               {"AudioVolumeMute", 108}, {"IntlBackslash", 112}, {"F13", 112}};
  for (const auto& [code, number] : cases) {
    EXPECT_EQ(static_cast<int>(runner_key_from_code(code)), number) << code;
  }
}

// A key pressed in the focused text control: its keydown, then the default action behind it.
void press_in_control(PageInput& input, const std::string& target, const char* code,
                      std::optional<std::string_view> text) {
  const RunnerKey key = runner_key_from_code(code);
  // Neither call changes the control by itself. The event and the action wait in separate queues
  // of the input until a tick, which is what gives a listener the chance to prevent the keydown
  // first.
  dispatch_keyboard_event(input, target, web_key_names(key, text, code), {});
  // The action must name the same target as the keydown, or the tick throws it away. The empty
  // braces stand for a press without modifiers.
  textarea_editing_snapshot(input, target, key, {}, text);
}

TEST(KeyDefaultsTest, AKeysTextIsTypedAfterItsKeydownUnlessAListenerPreventsIt) {
  auto page = testing::page_from_html("<input id=t>");
  PageInput& input = page->input();
  const std::string t = node_text(*page, "t");
  input.focus_node(t, true);
  // Focusing queues events of its own. Taking them here both proves that they were queued and
  // leaves the ticks below with nothing but what the key press causes.
  EXPECT_FALSE(input.events.take_all().empty());  // focus and focusin

  RecordingListenerSide preventing;
  // The listener belongs to this recording side and not to the page. The second press is ticked
  // with another side, so nothing prevents it although page and field are the same.
  preventing.add(t, "keydown", ListenerStore::Script, false, "p", [](auto& s) { s.prevent(); });
  press_in_control(input, t, "KeyX", "x");
  input.tick(preventing);
  EXPECT_EQ(page->form_controls().borrow()->value(node_id(*page, "t")).value_or(""), "");
  // A prevented action must leave the queue as well as do nothing. If it stayed, a later tick
  // could still type the "x" and the second half of the test would see it twice.
  EXPECT_TRUE(input.keyboard_defaults.empty());  // the action was consumed
  EXPECT_TRUE(input.events.empty());

  RecordingListenerSide side;
  press_in_control(input, t, "KeyX", "x");
  input.tick(side);
  // The value is already "x" after one tick. The further tick lets the events that the edit queued
  // reach the recording side before the list is built.
  EXPECT_EQ(page->form_controls().borrow()->value(node_id(*page, "t")), "x");
  input.tick(side);
  std::vector<std::string> typed;
  // Data and value are joined without a separator, so the expected "input:x" also says that the
  // record carries the text in just one of them. Both together would read "input:xx".
  for (const auto& record : side.events) typed.push_back(record.event_type + ":" + record.data + record.value);
  EXPECT_EQ(typed, (std::vector<std::string>{"keydown:", "beforeinput:x", "input:x"}));
}

// What the user typed or checked is held in the form controls under the node's id, not in the
// markup. Laying the document out again must therefore neither reset it nor fall back to the
// attributes, which here say empty and unchecked.
TEST(KeyDefaultsTest, TypedTextAndCheckednessSurviveLayingThePageOutAgain) {
  auto page = testing::page_from_html("<input id=t><input type=checkbox id=c>");
  ASSERT_TRUE(dispatch_form_text(page->input(), node_text(*page, "t"), "kept"));
  web::set_checkedness(*page->document().borrow_mut(), *page->form_controls().borrow_mut(), node_id(*page, "c"), true);
  // The window lays a page out again (a new size, new fonts) by restyling its live document whole.
  const web::testing::FixedAdvanceTextMeasurer measurer;
  // The root's id is copied out in a statement of its own, so this borrow of the document has
  // ended before the commit below is handed the same document.
  const web::NodeId root = page->document().borrow()->root;
  // The commit works from the noted mutations. A document-wide note on the root stands in for a
  // new window size, since no single node has changed.
  page->dirty().borrow_mut()->note_mutation(web::MutationNote{
      .kind = {web::MutationKind::RelayoutDocument{}}, .node = root, .flags = web::mutation_flags::kDocument});
  ASSERT_TRUE(web::document_commit(page->document(), page->paint(), page->dirty(), {500, 400}, measurer));
  EXPECT_EQ(page->form_controls().borrow()->value(node_id(*page, "t")), "kept");
  EXPECT_TRUE(page->form_controls().borrow()->is_checked(node_id(*page, "c")));
  // The painted text is checked apart from the stored value, because a new layout could keep the
  // value and still paint the field as the markup has it, empty.
  const web::ElementTextPaint* shown = page->paint().borrow()->element_text_paint(node_id(*page, "t"));
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->text, "kept");
}

// The action is recorded for field a while the keydown goes to field b, here even in the opposite
// order to press_in_control. What joins the two is the target, so the tick finds no keydown for
// the action and must not type into either field.
TEST(KeyDefaultsTest, AnActionForAnotherTargetIsDiscarded) {
  auto page = testing::page_from_html("<input id=a><input id=b>");
  PageInput& input = page->input();
  textarea_editing_snapshot(input, node_text(*page, "a"), RunnerKey::KeyX, {}, "x");
  dispatch_keyboard_event(input, node_text(*page, "b"), web_key_names(RunnerKey::KeyX, "x", "KeyX"), {});
  RecordingListenerSide side;
  input.tick(side);
  // A control that was never edited has no value at all, which is a stricter check than comparing
  // with an empty string. The empty queue below shows that the action is not kept for a later
  // keydown on a.
  EXPECT_FALSE(page->form_controls().borrow()->value(node_id(*page, "a")).has_value());
  EXPECT_TRUE(input.keyboard_defaults.empty());
}

// Enter in control `field` of `html`: the records the next three ticks deliver.
std::vector<std::string> enter_in(const std::string& html, const std::string& field) {
  auto page = testing::page_from_html(html);
  PageInput& input = page->input();
  const std::string target = node_text(*page, field);
  // The field is not focused first, since the target is passed along explicitly. A focus event in
  // the result therefore comes from the default action, as when the click on a submit button
  // focuses it.
  press_in_control(input, target, "Enter", "\r");
  RecordingListenerSide side;
  // One tick can queue events for the next: the keydown leads to a click and the click to a
  // submit. Three ticks let that chain run out before the records are read.
  for (int tick = 0; tick < 3; ++tick) input.tick(side);
  std::vector<std::string> out;
  for (const auto& record : side.events) {
    std::string target_name = "?";
    // The ids are tried on every page, including those that lack some of them, so looking up an
    // absent id must give a text that equals no record's target. A target without one of these ids
    // stays "?".
    for (const char* id : {"f", "t", "u", "s", "area"}) {
      if (node_text(*page, id) == record.target) target_name = id;
    }
    out.push_back(record.event_type + "@" + target_name);
  }
  return out;
}

TEST(KeyDefaultsTest, EnterBreaksATextareasLineAndSubmitsAFormAsImplicitSubmissionAllows) {
  // In a text area Enter is an edit, so the form's submit button is not clicked although there is
  // one.
  EXPECT_EQ(enter_in("<form id=f><textarea id=area></textarea><button id=s>Go</button></form>", "area"),
            (std::vector<std::string>{"keydown@area", "beforeinput@area", "input@area"}));
  // A submit button is clicked, and its click submits.
  EXPECT_EQ(enter_in("<form id=f><input id=t><button id=s>Go</button></form>", "t"),
            (std::vector<std::string>{"keydown@t", "click@s", "focus@s", "focusin@s", "submit@f"}));
  // Without a submit button, two text fields block implicit submission and only the keydown is
  // seen. A single text field does submit, and the checkbox in the next case does not count as a
  // second one.
  EXPECT_EQ(enter_in("<form id=f><input id=t><input id=u></form>", "t"), (std::vector<std::string>{"keydown@t"}));
  EXPECT_EQ(enter_in("<form id=f><input id=t><input type=checkbox></form>", "t"),
            (std::vector<std::string>{"keydown@t", "submit@f"}));
}

// The upper-case IMAGE shows that the type is matched without regard to case. An input without a
// type is a text field, where Enter means implicit submission instead. A target that is not a
// number, such as "abc", answers false and does not fail.
TEST(KeyDefaultsTest, EnterActivatesButtonsAndImageInputsButNotATypelessInput) {
  auto page = testing::page_from_html("<button id=b>x</button><input id=i type=IMAGE><input id=t>");
  PageInput& input = page->input();
  EXPECT_TRUE(is_enter_button_activatable(input, node_text(*page, "b")));
  EXPECT_TRUE(is_enter_button_activatable(input, node_text(*page, "i")));
  EXPECT_FALSE(is_enter_button_activatable(input, node_text(*page, "t")));
  EXPECT_FALSE(is_enter_button_activatable(input, "abc"));
}

// The events a keydown's default action queued: "beforeinput:inputType:data", "input".
std::vector<std::string> edit_records(const RecordingListenerSide& side) {
  std::vector<std::string> out;
  for (const auto& record : side.events) {
    // The keydown is the press itself and not part of the edit. Other events are kept, so an
    // unexpected click or submit would show up in the comparison.
    if (record.event_type == "keydown") continue;
    out.push_back(record.event_type == "beforeinput" ? record.event_type + ":" + record.input_type + ":" + record.data
                                                     : record.event_type);
  }
  return out;
}

TEST(KeyDefaultsTest, TypingReplacesTheSelectionAndAPreventedBackspaceDeletesNothing) {
  auto page = testing::page_from_html("<input id=t value=bc><textarea id=area></textarea>");
  PageInput& input = page->input();
  const std::string t = node_text(*page, "t");
  input.focus_node(t, true);
  (void)input.events.take_all();
  const web::NodeId field = node_id(*page, "t");
  // The selection covers both characters of "bc", so typing "a" must leave "a". Inserting without
  // replacing would give "abc" or "bca".
  page->form_controls().borrow_mut()->set_selection(field, 0, 2, web::SelectionDirection::Forward);
  RecordingListenerSide side;
  press_in_control(input, t, "KeyA", "a");
  input.tick(side);
  input.tick(side);
  EXPECT_EQ(page->form_controls().borrow()->value(field), "a");
  EXPECT_EQ(edit_records(side), (std::vector<std::string>{"beforeinput:insertText:a", "input"}));

  // A fresh side keeps the records of the Backspace apart from those of the typing above. The
  // second tick is there to bring out any edit event that the first one might wrongly have queued.
  RecordingListenerSide preventing;
  preventing.add(t, "keydown", ListenerStore::Script, false, "p", [](auto& s) { s.prevent(); });
  press_in_control(input, t, "Backspace", std::nullopt);
  input.tick(preventing);
  input.tick(preventing);
  EXPECT_EQ(page->form_controls().borrow()->value(field), "a");
  EXPECT_TRUE(edit_records(preventing).empty());

  // Enter in a text area is a line break in its value.
  const std::string area = node_text(*page, "area");
  input.focus_node(area, true);
  press_in_control(input, area, "Enter", "\r");
  input.tick(side);
  // The press carries a carriage return as its text, yet the value gets a line feed.
  EXPECT_EQ(page->form_controls().borrow()->value(node_id(*page, "area")), "\n");
}

// The steps build on one another: each starts from the value and selection that the one before it
// left. Inserting or reordering a step changes what the later ones must expect.
TEST(KeyDefaultsTest, CaretMovesDeletionAndSelectAllInATextField) {
  auto page = testing::page_from_html("<input id=t value='ab cd'>");
  PageInput& input = page->input();
  const std::string t = node_text(*page, "t");
  const web::NodeId field = node_id(*page, "t");
  input.focus_node(t, true);
  page->form_controls().borrow_mut()->set_selection(field, 5, 5, web::SelectionDirection::None);
  const auto selection = [&] {
    const auto* state = page->form_controls().borrow()->get(field);
    return std::pair{state->selection_start, state->selection_end};
  };
  struct Step {
    EditCommand command;
    bool shift;
    bool word;
    const char* value;
    // The pair holds the fixed end first and the caret second, not the smaller offset first.
    // Extending from 3 back to the line start therefore reads {3, 0}, and deleting that selection
    // removes "ab " and leaves "c".
    std::pair<std::size_t, std::size_t> selected;
  };
  const Step steps[] = {
      {EditCommand::DeleteBackward, false, false, "ab c", {4, 4}},
      {EditCommand::MoveLeft, false, true, "ab c", {3, 3}},  // to the start of the word
      {EditCommand::LineStart, true, false, "ab c", {3, 0}},  // extends back from the caret
      {EditCommand::DeleteForward, false, false, "c", {0, 0}},  // the selection goes
      {EditCommand::MoveRight, false, false, "c", {1, 1}},
      {EditCommand::SelectAll, false, false, "c", {0, 1}},
      {EditCommand::Space, false, false, "c", {0, 1}},  // typing is not Space's job in a text field
  };
  for (const Step& step : steps) {
    // The command is applied at once, without a keydown or a tick. Its result is ignored because
    // the steps are judged by value and selection, and the last one is meant to change neither.
    dispatch_form_key(input, t, step.command, step.shift, step.word);
    EXPECT_EQ(page->form_controls().borrow()->value(field).value_or("<none>"), step.value)
        << static_cast<int>(step.command);
    EXPECT_EQ(selection(), step.selected) << static_cast<int>(step.command);
  }
}

TEST(KeyDefaultsTest, SpaceTogglesACheckboxWithInputAndChangeAndPicksARadio) {
  auto page = testing::page_from_html("<input type=checkbox id=c><input type=radio name=r id=r1 checked>"
                                      "<input type=radio name=r id=r2>");
  PageInput& input = page->input();
  RecordingListenerSide side;
  // The checkedness changes during the call and the tick merely delivers the events, input before
  // change. The radio below is accordingly checked without a tick in between.
  ASSERT_TRUE(dispatch_form_key(input, node_text(*page, "c"), EditCommand::Space, false, false));
  input.tick(side);
  EXPECT_TRUE(page->form_controls().borrow()->is_checked(node_id(*page, "c")));
  EXPECT_EQ(side.type_targets(), (std::vector<std::string>{"input@" + node_text(*page, "c"),
                                                           "change@" + node_text(*page, "c")}));
  ASSERT_TRUE(dispatch_form_key(input, node_text(*page, "r2"), EditCommand::Space, false, false));
  EXPECT_TRUE(page->form_controls().borrow()->is_checked(node_id(*page, "r2")));
  EXPECT_FALSE(page->form_controls().borrow()->is_checked(node_id(*page, "r1")));
  // A checked radio stays checked and queues nothing.
  input.tick(side);
  // The records are cleared only after the tick has delivered the events of picking r2. Cleared
  // earlier, those events would be taken for the result of the second Space, which returns false
  // and queues nothing.
  side.events.clear();
  EXPECT_FALSE(dispatch_form_key(input, node_text(*page, "r2"), EditCommand::Space, false, false));
  input.tick(side);
  EXPECT_TRUE(side.events.empty());
}

TEST(FormSubmitTest, AnUnpreventedSubmitQueuesTheRequestAndSaysSoOnOneLine) {
  const std::string html =
      "<form id=f action='find.html'><input id=t name=q value='a b'><button type=button>x</button></form>";
  auto page = testing::page_from_html(html);
  PageInput& input = page->input();
  const std::string t = node_text(*page, "t");
  // This must be in place before stderr is captured and the form submitted, or the queued submit's
  // line would not be written for the test to find.
  const morva::base::testing::ShownProgress shown{"web-form"};  // a queued submit's line is progress
  ::testing::internal::CaptureStderr();
  // The form's one button has type=button and cannot submit, so Enter in its single text field
  // submits the form directly.
  press_in_control(input, t, "Enter", "\r");
  RecordingListenerSide side;
  for (int tick = 0; tick < 3; ++tick) input.tick(side);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("[web-form] default submit queued: form=" + node_text(*page, "f") +
                     " method=GET url=https://app.test/find.html?q=a+b fields=1 body_bytes=0"),
            std::string::npos)
      << err;
  ASSERT_EQ(input.pending_form_submissions.size(), 1u);
  EXPECT_EQ(input.pending_form_submissions[0].referrer, "https://app.test/index.html");

  // A prevented submit sends nothing.
  auto again = testing::page_from_html(html);
  RecordingListenerSide preventing;
  // The listener sits on the form and not on the field, because the form is the target of the
  // submit event.
  preventing.add(node_text(*again, "f"), "submit", ListenerStore::Script, false, "p", [](auto& s) { s.prevent(); });
  press_in_control(again->input(), node_text(*again, "t"), "Enter", "\r");
  for (int tick = 0; tick < 3; ++tick) again->input().tick(preventing);
  EXPECT_TRUE(again->input().pending_form_submissions.empty());

  ::testing::internal::CaptureStderr();
  // This goes to the first page's input, which still holds its one submission. An id that is not a
  // number is reported and ignored, so the count stays at 1.
  default_form_submit(input, "x1");
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("[web-form] default submit ignored: non-numeric form id x1"),
            std::string::npos);
  EXPECT_EQ(input.pending_form_submissions.size(), 1u);
}

}  // namespace
}  // namespace morva::scene
