// The DOM event records: the defaults every constructor starts from, and what each constructor sets.
#include <gtest/gtest.h>

#include "morva-js/dom_shim/events/event_records.h"

namespace morva::js {
namespace {

TEST(DomEventRecordTest, TheCommonInitialiserBubblesIsCancelableAndTrustedWithEverythingElseZero) {
  const DomEventRecord record = init_dom_event("load", "window");
  EXPECT_EQ(record.event_type, "load");
  EXPECT_EQ(record.target, "window");
  EXPECT_TRUE(record.bubbles && record.cancelable && record.is_trusted && record.is_primary);
  // The pointer defaults are not zero even for a "load" event, so finding them in a record doesn't
  // show that it came from a pointer.
  EXPECT_EQ(record.pointer_id, 1);
  EXPECT_EQ(record.pointer_type, "mouse");
  EXPECT_EQ(record.width, 1.0);
  EXPECT_EQ(record.height, 1.0);
  EXPECT_EQ(record.client_x + record.page_y + record.offset_x + record.movement_y + record.screen_x, 0.0f);
  EXPECT_EQ(record.delta_x + record.delta_y + record.delta_z, 0.0);
  EXPECT_EQ(record.key_code, 0u);
  EXPECT_EQ(record.button, 0);
  EXPECT_EQ(record.buttons, 0);
  // These three are checked for presence: by default they are absent.
  EXPECT_FALSE(record.related_target || record.drag_data || record.submit_form_id);
}

TEST(DomEventRecordTest, FocusResizeAndScrollRecordsDoNotBubbleWhileFocusinAndFocusoutDo) {
  const struct {
    DomEventRecord record;
    const char* type;
    bool bubbles;
  } cases[] = {
      {new_focus_event("7", "3"), "focus", false},     {new_blur_event("7", std::nullopt), "blur", false},
      {new_focusin_event("7", "3"), "focusin", true},  {new_focusout_event("7", "3"), "focusout", true},
      {new_resize_event("window"), "resize", false},   {new_scroll_event("document"), "scroll", false},
      {new_submit_event("4"), "submit", true},
  };
  // Being cancelable doesn't follow bubbling: the records that don't bubble keep the common
  // initialiser's value.
  for (const auto& c : cases) {
    EXPECT_EQ(c.record.event_type, c.type);
    EXPECT_EQ(c.record.bubbles, c.bubbles) << c.type;
    EXPECT_TRUE(c.record.cancelable) << c.type;
  }
  EXPECT_EQ(new_focusin_event("7", "3").related_target, "3");
  // An absent related target stays absent and doesn't turn into an empty id.
  EXPECT_EQ(new_blur_event("7", std::nullopt).related_target, std::nullopt);
}

TEST(DomEventRecordTest, AMouseRecordPutsClientPageAndScreenAtThePointAndTheMainButtonWhateverIsHeld) {
  const DomEventRecord record =
      new_mouse_event("dragover", "5", 12.5f, 40.0f, std::string("{\"id\":1}"), 6, {true, false, true, false});
  EXPECT_EQ(record.client_x, 12.5f);
  EXPECT_EQ(record.page_x, 12.5f);
  EXPECT_EQ(record.screen_x, 12.5f);
  EXPECT_EQ(record.client_y, 40.0f);
  EXPECT_EQ(record.page_y, 40.0f);
  EXPECT_EQ(record.screen_y, 40.0f);
  // The held-buttons mask 6 is 2 + 4, the secondary and middle buttons without the main one (1).
  // The record still names button 0, so button is not worked out from buttons.
  EXPECT_EQ(record.button, 0);
  EXPECT_EQ(record.buttons, 6);
  EXPECT_EQ(record.drag_data, "{\"id\":1}");
  // The four flags keep their order from argument to modifiers(): the first and third are set in
  // both.
  EXPECT_EQ(record.modifiers(), (Modifiers{true, false, true, false}));
}

TEST(DomEventRecordTest, InputAndChangeCarryTheValueAndLeaveDataEmpty) {
  // The value after the edit goes into value. The beforeinput record below does the reverse: the
  // text to insert goes into data and value stays empty.
  for (const DomEventRecord& record : {new_input_event("9", "abc"), new_change_event("9", "abc")}) {
    EXPECT_EQ(record.value, "abc");
    EXPECT_EQ(record.data, "");
  }
  const DomEventRecord before = new_beforeinput_event("9", "insertText", "x");
  EXPECT_EQ(before.input_type, "insertText");
  EXPECT_EQ(before.data, "x");
  EXPECT_EQ(before.value, "");
}

}  // namespace
}  // namespace morva::js
