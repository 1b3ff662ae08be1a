// Clicks on page nodes: the form-control defaults they run at once, the records queued behind them, what a
// prevented click undoes, labels, submission, the date popup, and the clicks a canceled touch swallows.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <variant>

#include "morva-base/env.h"
#include "morva-scene/page/input/click_dispatch.h"
#include "morva-scene/page/input/page_input.h"
#include "morva-web/layout/node_geometry.h"
#include "page_input_fixture.h"

namespace morva::scene {
namespace {

using testing::node_id;
using testing::node_text;
using testing::RecordingListenerSide;

// Reads the live checkedness the form controls hold, not the checked attribute in the markup, so
// it shows what a click's default did even before the page is ticked.
bool checked(Page& page, const std::string& id) {
  return page.form_controls().borrow()->is_checked(node_id(page, id));
}

// Runs the defaults at once and leaves the event records in the page's queue. No listener runs
// until the test ticks the input, which lets a test look at the state between the two.
void click(Page& page, const std::string& id) { dispatch_click(page.input(), node_text(page, id), 1, 1, {}); }

// A side that prevents every click on `entry` at its target.
RecordingListenerSide preventing_clicks_at(const std::string& entry) {
  RecordingListenerSide side;
  // The listener is on the script side and not a capturing one. Preventing there is what makes the
  // tick take back a default that has already run.
  side.add(entry, "click", ListenerStore::Script, false, "prevent", [](auto& s) { s.prevent(); });
  return side;
}

// The default runs ahead of its listeners, so preventing means undoing: the box goes unchecked,
// checked, unchecked within one click and one tick.
TEST(ClickDefaultsTest, APreventedCheckboxClickGivesTheCheckednessBackAndDropsItsInputAndChange) {
  auto page = testing::page_from_html("<input type=checkbox id=c>");
  const std::string c = node_text(*page, "c");
  click(*page, "c");
  EXPECT_TRUE(checked(*page, "c"));  // the default runs before the listeners
  RecordingListenerSide side = preventing_clicks_at(c);
  page->input().tick(side);
  EXPECT_FALSE(checked(*page, "c"));
  // Focus moved when the click was made and is not part of what preventing undoes, so its two
  // records are still delivered after the click.
  EXPECT_EQ(side.type_targets(), (std::vector<std::string>{"click@" + c, "focus@" + c, "focusin@" + c}));

  // Not prevented, it stays checked and its input and change follow.
  click(*page, "c");
  // The box kept its focus from the first click, so this second click brings no focus records and
  // the list below is just click, input, change.
  RecordingListenerSide plain;
  page->input().tick(plain);
  EXPECT_TRUE(checked(*page, "c"));
  EXPECT_EQ(plain.type_targets(), (std::vector<std::string>{"click@" + c, "input@" + c, "change@" + c}));
  // Looked at after one prevented and one plain click, so an entry left over from either outcome
  // would show here.
  EXPECT_TRUE(page->input().activations.empty());
}

// Checking a unchecks b at once, so the undo has two controls to set right. Clearing a alone would
// leave the group with no radio checked, though b was checked before the click.
TEST(ClickDefaultsTest, APreventedRadioClickChecksTheGroupsFormerRadioAgain) {
  auto page = testing::page_from_html("<input type=radio name=g id=a><input type=radio name=g id=b checked>");
  click(*page, "a");
  EXPECT_TRUE(checked(*page, "a"));
  EXPECT_FALSE(checked(*page, "b"));
  RecordingListenerSide side = preventing_clicks_at(node_text(*page, "a"));
  page->input().tick(side);
  EXPECT_FALSE(checked(*page, "a"));
  EXPECT_TRUE(checked(*page, "b"));
}

// Here the label names its control through the for attribute and stands beside it. The control's
// own click is delivered after the label's, and input and change come after both.
TEST(ClickDefaultsTest, ALabelsClickAlsoClicksItsControlThenInputAndChangeFollowAndTheControlTakesFocus) {
  auto page = testing::page_from_html("<label id=l for=c>Agree</label><input type=checkbox id=c>");
  const std::string l = node_text(*page, "l");
  const std::string c = node_text(*page, "c");
  click(*page, "l");
  RecordingListenerSide side;
  page->input().tick(side);
  EXPECT_TRUE(checked(*page, "c"));
  std::vector<std::string> delivered = side.type_targets();
  // Cuts off the focus records that follow. A list shorter than four would be padded with empty
  // strings here and so still differ from the expected one.
  delivered.resize(4);
  EXPECT_EQ(delivered, (std::vector<std::string>{"click@" + l, "click@" + c, "input@" + c, "change@" + c}));
  EXPECT_EQ(page->input().focus.borrow()->focused, node_id(*page, "c"));
}

// The checkbox sits inside the label with no for attribute, so the control is found by
// containment. Either of the two clicks is enough to stop the default.
TEST(ClickDefaultsTest, PreventingEitherClickOfALabelLeavesTheCheckboxAsItWas) {
  for (const std::string prevented : {"l", "c"}) {
    auto page = testing::page_from_html("<label id=l>Agree <input type=checkbox id=c></label>");
    click(*page, "l");
    RecordingListenerSide side = preventing_clicks_at(node_text(*page, prevented));
    page->input().tick(side);
    EXPECT_FALSE(checked(*page, "c")) << prevented;
    // Records are searched by prefix and not compared as a whole list, because the two cases
    // deliver different clicks and the focus records stay in both.
    for (const std::string& delivered : side.type_targets()) {
      EXPECT_EQ(delivered.find("input@"), std::string::npos) << prevented;
      EXPECT_EQ(delivered.find("change@"), std::string::npos) << prevented;
    }
    // A prevented label click never reaches the control.
    if (prevented == "l") {
      // One click in the list is the label's own. A second one would mean that the checkbox was
      // clicked although its label's click had been prevented.
      EXPECT_EQ(side.types(), (std::vector<std::string>{"click", "focus", "focusin"}));
    }
  }
}

// The click lands on a span in the label, two steps from the button. Unlike the checkbox label,
// this gives one click record, and its target is the button.
TEST(ClickDefaultsTest, ALabelOfAButtonClicksTheButtonItselfAndADisabledButtonTakesNothing) {
  auto page = testing::page_from_html("<label id=l><span id=s>go</span><button id=b>Go</button></label>"
                                      "<button id=off disabled>Off</button>");
  click(*page, "s");
  ASSERT_FALSE(page->input().events.empty());
  EXPECT_EQ(page->input().events.records().front().event_type, "click");
  EXPECT_EQ(page->input().events.records().front().target, node_text(*page, "b"));
  EXPECT_EQ(page->input().events.records().at(1).event_type, "focus");  // no second click

  // This tick drains the records of the first click, so the empty queue checked below speaks for
  // the disabled button alone.
  RecordingListenerSide side;
  page->input().tick(side);
  const std::optional<web::NodeId> focused = page->input().focus.borrow()->focused;
  click(*page, "off");
  EXPECT_TRUE(page->input().events.empty());
  EXPECT_EQ(page->input().focus.borrow()->focused, focused);
}

// Submission takes two ticks: the first delivers the click that carries the form's id, and the
// second delivers submit. The gap leaves click listeners the chance to prevent it.
TEST(ClickDefaultsTest, ATypelessButtonInAFormSubmitsItOnTheNextTickUnlessItsClickIsPrevented) {
  auto page = testing::page_from_html("<form id=f><button id=b>Send</button></form>");
  const std::string f = node_text(*page, "f");
  click(*page, "b");
  // The record names the form while it is still queued, so the form was settled when the click was
  // made and not when it was delivered.
  ASSERT_EQ(page->input().events.records().front().submit_form_id, f);
  RecordingListenerSide side;
  page->input().tick(side);
  EXPECT_EQ(side.types(), (std::vector<std::string>{"click", "focus", "focusin"}));
  EXPECT_TRUE(page->input().submitted_forms.empty());
  page->input().tick(side);
  EXPECT_EQ(side.events.back().event_type, "submit");
  EXPECT_EQ(page->input().submitted_forms, (std::vector<std::string>{f}));

  // The button already has focus from the first round, so a lone click is the complete list
  // expected from this one.
  click(*page, "b");
  RecordingListenerSide preventing = preventing_clicks_at(node_text(*page, "b"));
  page->input().tick(preventing);
  // The second tick is needed for the check to mean something: a submit arrives one tick after its
  // click, so stopping after the first would miss it.
  page->input().tick(preventing);
  EXPECT_EQ(preventing.types(), (std::vector<std::string>{"click"}));
}

// No tick here: the queue itself is read, which shows that reset is aimed at the form, not at the
// button, and stands directly behind the click.
TEST(ClickDefaultsTest, AResetButtonQueuesResetForItsFormAfterTheClick) {
  auto page = testing::page_from_html("<form id=f><input id=t value=a><input type=reset id=r></form>");
  click(*page, "r");
  std::vector<std::string> queued;
  for (const auto& record : page->input().events.records()) queued.push_back(record.event_type + "@" + record.target);
  queued.resize(2);  // focus follows
  EXPECT_EQ(queued, (std::vector<std::string>{"click@" + node_text(*page, "r"), "reset@" + node_text(*page, "f")}));
}

// The touchstart is queued by hand and prevented in the tick. The click that follows then leaves
// nothing at all: no default runs and no record is queued.
TEST(ClickDefaultsTest, AClickAfterAPreventedTouchStartIsSwallowed) {
  auto page = testing::page_from_html("<input type=checkbox id=c>");
  const std::string c = node_text(*page, "c");
  page->input().events.push(js::init_dom_event("touchstart", c));
  RecordingListenerSide side;
  side.add(c, "touchstart", ListenerStore::Script, false, "p", [](auto& s) { s.prevent(); });
  page->input().tick(side);
  click(*page, "c");
  EXPECT_TRUE(page->input().events.empty());
  EXPECT_FALSE(checked(*page, "c"));
}

// ---- The date popup ----

class DatePopupTest : public ::testing::Test {
 protected:
  // The opening click's records stay in the queue, since no tick follows. A test that looks at the
  // queue has to empty it first.
  void SetUp() override {
    page_ = testing::page_from_html("<input type=date id=d value=2024-01-15>");
    id_ = node_id(*page_, "d");
    click(*page_, "d");  // opens the popup on the value's month
  }
  // Looks the paint up again on each call, so a test sees the popup as its last click left it. The
  // node must be a date input with its popup open.
  const web::DateTimePickerPopupPaint& popup() {
    const web::FormControlPaint* paint = page_->paint().borrow()->form_control_paint(id_);
    return std::get<web::FormControlPaintKind::DateTime>(paint->kind.value).paint.popup.value();
  }
  // A click at the centre of a rectangle of the popup (document coordinates).
  void click_at(const web::Rect& rect) {
    // dispatch_click takes coordinates relative to the node's box, so the box origin is
    // subtracted. With a rectangle at x 20, 10 wide, and a box at x 8, the click goes to 25 - 8 =
    // 17.
    const web::NodeGeometry& box = web::geometry(*page_->document().borrow(), id_);
    dispatch_click(page_->input(), std::to_string(id_), rect.x + rect.width / 2 - box.x,
                   rect.y + rect.height / 2 - box.y, {});
  }
  const web::FormControlState& state() { return *page_->form_controls().borrow()->get(id_); }

  std::unique_ptr<Page> page_;
  web::NodeId id_ = 0;
};

// The view starts at January 2024. Previous gives December 2023, next returns to January 2024, two
// title clicks reach the years, and next there gives 2024 + 9 = 2033.
TEST_F(DatePopupTest, PreviousFromJanuaryShowsDecemberOfTheYearBeforeAndNextInTheYearViewMovesNineYears) {
  ASSERT_TRUE(state().popup_open);
  EXPECT_EQ(popup().view_month, 1u);
  click_at(popup().previous_rect);
  EXPECT_EQ(popup().view_year, 2023);
  EXPECT_EQ(popup().view_month, 12u);
  click_at(popup().next_rect);
  click_at(popup().title_rect);  // months
  click_at(popup().title_rect);  // years
  ASSERT_EQ(popup().mode, web::DateTimePickerMode::Years);
  EXPECT_EQ(popup().view_year, 2024);
  click_at(popup().next_rect);
  EXPECT_EQ(popup().view_year, 2033);
  // Moving the view through months and years leaves the input's value alone; that changes when a
  // day is picked.
  EXPECT_EQ(state().value, "2024-01-15");
}

TEST_F(DatePopupTest, ADayCellSetsTheValueClosesThePopupAndQueuesInputAndChange) {
  // A copy, because the click below closes the popup whose paint holds the list. The days start
  // with the 1st, so index 19 is the 20th.
  const web::DateTimePickerDayPaint day = popup().days.at(19);  // the 20th
  // Takes out the records of the click that opened the popup, so that the types compared below
  // come from the day's click alone.
  EXPECT_FALSE(page_->input().events.take_all().empty());
  click_at(day.rect);
  EXPECT_EQ(state().value, "2024-01-20");
  EXPECT_FALSE(state().popup_open);
  std::vector<std::string> types;
  for (const auto& record : page_->input().events.records()) types.push_back(record.event_type);
  EXPECT_EQ(types, (std::vector<std::string>{"click", "input", "change"}));
}

TEST_F(DatePopupTest, TodayIsTheDateWhereTheUserIs) {
  // Kept as an optional so that an unset TZ can be unset again afterwards instead of being left as
  // an empty string.
  const std::optional<std::string> saved = base::env_raw("TZ");
  base::env_set("TZ", "Pacific/Kiritimati");  // UTC+14
  // The clock is fixed at 2024-03-07 23:30 UTC. Fourteen hours later it is 13:30 on the 8th in the
  // chosen zone, so a date taken in UTC would be one day short.
  page_->input().wall_clock = [] {
    return std::chrono::sys_days(std::chrono::year(2024) / 3 / 7) + std::chrono::hours(23) + std::chrono::minutes(30);
  };
  click_at(*popup().today_rect);
  if (saved) {
    base::env_set("TZ", *saved);
  } else {
    base::env_unset("TZ");
  }
  // The C library keeps the zone it last read from TZ. Reading it again after the restore keeps
  // the test's zone from reaching later tests in the process.
  tzset();
  EXPECT_EQ(state().value, "2024-03-08");
}

}  // namespace
}  // namespace morva::scene
