// Pointer moves, hover, wheel steps, scrollbar hover, text selection, HTML drags, editing keys and the clipboard
// shortcuts over a page, against a fake runner that records the cursor shape, the scripts handed to the page and
// a clipboard of its own; the wheel's, pinch's and scrollbar fade's arithmetic; and a view's input box typed into
// through the window's events.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <regex>

#include "morva-scene/input/web_input.h"
#include "morva-scene/input/window_input.h"
#include "morva-scene/page/input/drag_start.h"
#include "morva-scene/page/input/keyboard.h"
#include "morva-scene/paint/scroll_containers.h"
#include "morva-scene/tests/fake_clipboard.h"
#include "morva-scene/views/view_render.h"
#include "morva-web/paint/paint_output.h"
#include "morva-web/testing/fixed_advance_text_measurer.h"
#include "page_input_fixture.h"
#include "zog-text/layout/text_layout.h"

namespace morva::scene {
namespace {

using testing::node_text;
using testing::RecordingListenerSide;

using testing::FakeClipboard;

// Hosts a WebInput without a window or a script engine. Time moves when a test changes `elapsed`
// or `clock`, and a tick runs synchronously inside the input call that asks for it, so a test can
// check the results as soon as that call returns. It keeps a reference to the page, which must
// stay alive while input is sent.
class FakeRunner final : public WebInputHost {
 public:
  explicit FakeRunner(Page& page) : page_(page) {}
  // Two presses with no change to `elapsed` between them happen at the same instant, so the second
  // can count as a double press. Tests that need separate presses must advance it themselves.
  InputClock::time_point now() override { return InputClock::time_point{} + elapsed; }
  // One turn of the page: queued input goes to the recording side, then the mutations it caused
  // are taken and the dirty state cleared, so the next tick does not see them again. No layout
  // follows, so boxes keep the places they had at load.
  TickStats run_tick() override {
    TickStats stats = page_.input().tick(side);
    [[maybe_unused]] const web::MutationBatch committed = page_.dirty().borrow_mut()->take_batch();
    page_.dirty().borrow_mut()->clear();
    ++ticks;
    return stats;
  }
  bool run_media_control(const std::string&, const MediaControlAction&) override { return false; }
  void refresh_hit_geometry() override {}
  void request_frame() override {}
  void reset_caret_blink() override {}
  bool trace_enabled() override { return false; }
  void trace(std::string_view) override {}
  std::string flush_probes(std::string_view) override { return {}; }
  void set_window_cursor(CursorIcon icon) override { cursor = icon; }
  zog::text::Clipboard& clipboard() override { return board; }
  const web::TextMeasurer* text_measurer() override { return &measurer; }
  void eval_in_page(const std::string& script) override { scripts.push_back(script); }
  double now_seconds() override { return clock; }

  // Seconds for the scrollbar fade. It is independent of `elapsed`, so moving one does not disturb
  // the other.
  double clock = 0;
  InputClock::duration elapsed{};  // presses further apart than the double-click interval count once

  web::testing::FixedAdvanceTextMeasurer measurer;
  std::vector<std::string> scripts;

  // Receives the events a tick delivers and runs the listeners a test adds. Events still waiting
  // in the page's queue do not show here until a tick delivers them.
  RecordingListenerSide side;
  FakeClipboard board;
  std::optional<CursorIcon> cursor;
  int ticks = 0;

 private:
  Page& page_;
};

class PointerTest : public ::testing::Test {
 protected:
  // Starts over with a new page, runner and input, so recorded events, scripts, listeners, tick
  // count and clipboard are empty again. Node ids from an earlier load must be looked up anew.
  // Geometry and paint output come last because they are built from the new page's document and
  // layout.
  void load(const std::string& html) {
    page_ = testing::page_from_html(html);
    runner_ = std::make_unique<FakeRunner>(*page_);
    input_ = std::make_unique<WebInput>(*runner_);
    geometry_.rebuild(*page_->document().borrow(), *page_->paint().borrow(), {});
    paint_ = web::build_paint_output(*page_->document().borrow(), *page_->paint().borrow(), {});
  }
  // Builds a new frame for each call, but its pointers lead to the fixture's page, geometry and
  // paint output. Scrolling and hover therefore carry over from one call to the next even though
  // the frame does not.
  WebInputFrame frame() {
    WebInputFrame f{.page = page_.get(), .viewport = {0, 0, 800, 600}, .scale_factor = 1, .scroll = {},
                    .geometry = &geometry_};
    f.viewport_scroll = &page_->scroll;
    // Fixed at 3000 px whatever the markup holds, which gives the 600 px viewport 2400 px to
    // scroll even on the small pages.
    f.content_size = {800, 3000};
    f.paint_output = &paint_;
    return f;
  }
  // The node's id as the string used for event targets, so it can be compared with a record's
  // target or joined into an expected "type@target".
  std::string id(const char* name) { return node_text(*page_, name); }
  // A page with one text input holding "abc", clicked into so that it takes the keys; its node id.
  web::NodeId click_into_field() {
    load("<body style='margin:0'><input id=i value='abc' style='width:100px;height:20px'></body>");
    input_->cursor_moved(frame(), 5, 5);
    input_->mouse_input(frame(), true, WindowButton::Left);
    input_->mouse_input(frame(), false, WindowButton::Left);
    return testing::node_id(*page_, "i");
  }

  std::unique_ptr<Page> page_;
  std::unique_ptr<FakeRunner> runner_;
  std::unique_ptr<WebInput> input_;
  PageGeometry geometry_;
  web::PaintOutput paint_;
};

// Places: a covers y 0 to 100, p covers y 100 to 300 and x 0 to 300, and c fills p's top left
// corner. So (10, 10) hits a, (10, 110) hits c, (200, 110) hits p alone and (500, 500) hits none
// of them.
constexpr const char* kNested =
    "<body style='margin:0'><div id=a style='width:100px;height:100px'></div>"
    "<div id=p style='width:300px;height:200px'><div id=c style='width:100px;height:100px'></div></div></body>";

TEST_F(PointerTest, MovingFromOneBoxToAnotherQueuesTheLeftChainsEventsThenTheEnteredChainsOutermostFirst) {
  load(kNested);
  input_->cursor_moved(frame(), 10, 10);  // on a
  // The first move onto a has produced its own enter events, which would otherwise stand in front
  // of the ones compared below.
  runner_->side.events.clear();
  input_->cursor_moved(frame(), 10, 110);  // on c, inside p: a new target runs the page at once
  const std::string a = id("a"), p = id("p"), c = id("c");
  // The body is an ancestor of both a and c, so it gets neither a leave nor an enter. On each side
  // the pointer events precede their mouse counterparts, and the move itself comes last.
  EXPECT_EQ(runner_->side.type_targets(), (std::vector<std::string>{"pointerout@" + a, "pointerleave@" + a, "mouseout@" + a,
                                                "mouseleave@" + a, "pointerover@" + c, "pointerenter@" + p,
                                                "pointerenter@" + c, "mouseover@" + c, "mouseenter@" + p,
                                                "mouseenter@" + c, "pointermove@" + c, "mousemove@" + c}));
  runner_->side.events.clear();
  // From the child out to its parent: out at the child, no leave of the parent.
  input_->cursor_moved(frame(), 200, 110);
  const std::vector<std::string> out = runner_->side.type_targets();
  // p stays on the hovered chain when the pointer moves from c to p's bare area, so it must be
  // neither left nor entered again.
  EXPECT_EQ(out.front(), "pointerout@" + c);
  EXPECT_EQ(std::ranges::count(out, "pointerleave@" + p), 0);
  EXPECT_EQ(std::ranges::count(out, "pointerenter@" + p), 0);
}

TEST_F(PointerTest, MovesOverOneTargetCoalesceWithTheirMovementSummedButNotAcrossOtherRecords) {
  load(kNested);
  // Settles the target on a. The moves after it find the target unchanged and can wait in the
  // queue.
  input_->cursor_moved(frame(), 10, 10);
  runner_->ticks = 0;
  // Three moves leave two records, one pointermove and one mousemove, because each later move is
  // folded into the record already waiting.
  for (const float x : {12.0f, 15.0f, 19.0f}) input_->cursor_moved(frame(), x, 10);
  const auto& records = page_->input().events.records();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].event_type, "pointermove");
  EXPECT_FLOAT_EQ(records[0].movement_x, 9.0f);  // 2 + 3 + 4
  EXPECT_EQ(runner_->ticks, 0);  // no button down and the target kept: nothing runs at once

  // A foreign record at the end of the queue stops the folding: two old move records, the click
  // and two new move records make five. Folding past the click would change the order the page
  // sees.
  page_->input().events.push(js::init_dom_event("click", id("a")));
  input_->cursor_moved(frame(), 20, 10);
  EXPECT_EQ(page_->input().events.size(), 5u);  // appended after the click
}

TEST_F(PointerTest, WithTheMainButtonDownEveryMoveRunsThePageAtOnce) {
  load(kNested);
  input_->cursor_moved(frame(), 10, 10);
  input_->mouse_input(frame(), true, WindowButton::Left);
  // Taken after the press, since the press may run ticks of its own. Each of the two moves must
  // then add exactly one, although the target does not change.
  const int before = runner_->ticks;
  input_->cursor_moved(frame(), 12, 10);
  input_->cursor_moved(frame(), 14, 10);
  EXPECT_EQ(runner_->ticks, before + 2);
}

TEST_F(PointerTest, TheCursorFollowsTheBoxUnderThePointerAndALinkShowsTheHandOverCursorDefault) {
  // The link's span fills y 0 to 20 and t lies below it at y 20 to 40, so (5, 5) is on the link
  // and (5, 25) on t. The span's own `cursor:default` must lose to the hand of the link around it.
  load("<body style='margin:0'><a href='x.html'><span id=s style='display:block;width:50px;height:20px;"
       "cursor:default'>x</span></a><div id=t style='width:50px;height:20px;cursor:text'></div></body>");
  input_->cursor_moved(frame(), 5, 5);
  EXPECT_EQ(runner_->cursor, CursorIcon::Pointer);
  input_->cursor_moved(frame(), 5, 25);
  EXPECT_EQ(runner_->cursor, CursorIcon::Text);
  input_->cursor_moved(frame(), 500, 500);
  EXPECT_EQ(runner_->cursor, CursorIcon::Default);
}

TEST_F(PointerTest, HoverPutsTheHoveredChainInThePagesHoverSet) {
  load(kNested);
  input_->cursor_moved(frame(), 10, 110);
  // A reference into the page, so it shows the set as it is after each move. The parent p is in it
  // along with c, which is what lets a hover style on an ancestor apply.
  const auto& set = page_->hover_set;
  EXPECT_NE(std::ranges::find(set, testing::node_id(*page_, "c")), set.end());
  EXPECT_NE(std::ranges::find(set, testing::node_id(*page_, "p")), set.end());
  // Inside the viewport but below and beside all the boxes, so the chain is empty instead of
  // keeping the last element.
  input_->cursor_moved(frame(), 500, 500);
  EXPECT_TRUE(page_->hover_set.empty());
}

// ---- Wheel ----

constexpr const char* kScrollers =
    "<body style='margin:0'><div id=outer style='width:200px;height:100px;overflow:auto'>"
    "<div id=inner style='width:180px;height:50px;overflow:auto'><div style='height:80px'></div></div>"
    "<div style='height:300px'></div></div><div style='height:2000px'></div></body>";

// Inner shows 50 px of 80 and so has 30 px of range; outer shows 100 px of 350 and has 250 px. A
// notch is worth 100 px, more than inner can take and less than outer can.
TEST_F(PointerTest, AWheelNotchScrollsTheElementUnderThePointerAndOneItCannotTakeGoesToItsParent) {
  load(kScrollers);
  input_->cursor_moved(frame(), 10, 10);  // over inner, which can scroll by 30 px
  WheelStep step = wheel_step_from_notches(0, -1);  // one notch towards the end
  EXPECT_EQ(input_->mouse_wheel(frame(), step), WheelRoute::WebElement);
  const web::NodeId inner = testing::node_id(*page_, "inner");
  const web::NodeId outer = testing::node_id(*page_, "outer");
  EXPECT_FLOAT_EQ(geometry_.layout_read().rect_cache.at(inner).scroll_top, 30);
  // Inner is at its end: the next notch scrolls the container around it.
  EXPECT_EQ(input_->mouse_wheel(frame(), step), WheelRoute::WebElement);
  // 100 and not 170: the 70 px that inner could not use from the first notch were dropped, not
  // handed on. A step goes whole to one container, and outer's turn comes once inner cannot move
  // at all.
  EXPECT_FLOAT_EQ(geometry_.layout_read().rect_cache.at(outer).scroll_top, 100);
  const std::vector<std::string> types = runner_->side.types();
  // One event for each notch, however many containers were tried before one could scroll.
  EXPECT_EQ(std::ranges::count(types, "wheel"), 2);
  EXPECT_EQ(page_->scroll.target_y, 0);  // the viewport stayed
}

// What scrolls under a resting pointer is hovered without a move of the mouse: a container the wheel scrolled at
// once, the page once its scroll reached the next frame.
TEST_F(PointerTest, AfterAScrollTheHoverFollowsWhatIsUnderTheRestingPointer) {
  // Looks the id up in the current page at each call, because the test loads a second page halfway
  // through.
  const auto hovered = [&](const char* name) {
    return std::ranges::find(page_->hover_set, testing::node_id(*page_, name)) != page_->hover_set.end();
  };
  // The box shows 100 px of 200, so one notch scrolls it by exactly 100 px and puts content y 110,
  // inside `below`, under the pointer resting at y 10.
  load("<body style='margin:0'><div id=box style='width:200px;height:100px;overflow:auto'>"
       "<div id=top style='height:100px'></div><div id=below style='height:100px'></div></div>"
       "<div style='height:2000px'></div></body>");
  input_->cursor_moved(frame(), 10, 10);
  ASSERT_TRUE(hovered("top"));
  EXPECT_EQ(input_->mouse_wheel(frame(), wheel_step_from_notches(0, -1)), WheelRoute::WebElement);
  EXPECT_TRUE(hovered("below"));
  EXPECT_FALSE(hovered("top"));
  // The page hears of it on its next turn: the element left and the one entered, and no move of the pointer.
  std::vector<std::string> queued;
  // Reads the page's own queue, not the runner's record, because these events have not been
  // delivered by a tick yet.
  for (const js::DomEventRecord& record : page_->input().events.records()) {
    queued.push_back(record.event_type + "@" + record.target);
  }
  EXPECT_NE(std::ranges::find(queued, "mouseout@" + id("top")), queued.end()) << ::testing::PrintToString(queued);
  EXPECT_NE(std::ranges::find(queued, "mouseover@" + id("below")), queued.end()) << ::testing::PrintToString(queued);
  EXPECT_EQ(std::ranges::count_if(queued, [](const std::string& e) { return e.starts_with("mousemove"); }), 0);

  load(kNested);
  input_->cursor_moved(frame(), 10, 10);
  ASSERT_TRUE(hovered("a"));
  input_->retest_hover(frame());
  EXPECT_TRUE(hovered("a")) << "nothing moved";
  // The page scroll is given in two places, the frame and the geometry, and both must agree before
  // the hover is tested again. With 100 px scrolled, the pointer at y 10 is over document y 110,
  // which belongs to c.
  WebInputFrame scrolled = frame();
  scrolled.scroll = {0, 100};
  geometry_.set_viewport_scroll({0, 100});
  input_->retest_hover(scrolled);
  EXPECT_TRUE(hovered("c"));
  EXPECT_FALSE(hovered("a"));
}

TEST_F(PointerTest, APreventedWheelScrollsNothingAndAWheelOffEveryScrollerMovesTheViewportsTarget) {
  load(kScrollers);
  input_->cursor_moved(frame(), 10, 10);
  // The listener sits on the document, yet it must be heard before inner is scrolled: preventing
  // the event leaves the offset at 0 and gives the route Canceled.
  runner_->side.add("document", "wheel", ListenerStore::Script, false, "stop",
                    [](RecordingListenerSide& side) { side.prevent(); });
  EXPECT_EQ(input_->mouse_wheel(frame(), wheel_step_from_notches(0, -1)), WheelRoute::Canceled);
  EXPECT_FLOAT_EQ(geometry_.layout_read().rect_cache.at(testing::node_id(*page_, "inner")).scroll_top, 0);

  // Loading again also drops the preventing listener, since it belonged to the old runner.
  load(kScrollers);
  input_->cursor_moved(frame(), 500, 300);
  EXPECT_EQ(input_->mouse_wheel(frame(), wheel_step_from_notches(0, -1)), WheelRoute::Viewport);
  // The wheel moves the target, and the visible offset follows by animation, so the target is what
  // can be checked right after the call.
  EXPECT_NEAR(page_->scroll.target_y, 100, 0.001);
  EXPECT_TRUE(page_->scroll.animating);
  // Five notches up from a target of 100 would lead to -400; the target is held at 0.
  EXPECT_EQ(input_->mouse_wheel(frame(), wheel_step_from_notches(0, 5)), WheelRoute::Viewport);
  EXPECT_EQ(page_->scroll.target_y, 0);  // never above the top
}

TEST_F(PointerTest, APinchIsAControlModifiedWheelAndAStepOfMinusOneIsDropped) {
  load(kNested);
  input_->cursor_moved(frame(), 10, 10);
  // A magnification step of -1 means a scale of 0, which has no logarithm. It is dropped before an
  // event is made, so the page hears nothing.
  input_->pinch_gesture(frame(), -1.0);
  EXPECT_EQ(std::ranges::count(runner_->side.types(), "wheel"), 0);
  input_->pinch_gesture(frame(), 0.25);
  const auto wheel = std::ranges::find(runner_->side.events, std::string("wheel"), &js::DomEventRecord::event_type);
  ASSERT_NE(wheel, runner_->side.events.end());
  // A step of 0.25 is a scale of 1.25, and -100 times the natural logarithm of 1.25 is -22.314.
  // Zooming in therefore gives a negative delta, like a wheel turned up.
  EXPECT_NEAR(wheel->delta_y, -22.314, 0.001);
  EXPECT_TRUE(wheel->ctrl_key);
}

TEST_F(PointerTest, AScrollbarUnderThePointerStaysShownAndFadesOnceLeftAndAWheelScrollShowsIt) {
  load(kScrollers);
  WebScrollRegistry registry;
  const std::string outer = id("outer");
  const zog::draw::PaintRect box{0, 0, 200, 100};
  // Registered by hand under outer's id with the sizes the markup gives it: 200 by 100 visible and
  // 200 by 350 of content. The id must match the node's, or the input could not connect the box
  // under the pointer with this state.
  registry.view_scroll_states[outer].state = ScrollState::make(box, box, 200, 100, 200, 350);
  // One frame is kept for the whole test because `frame()` leaves the registry unset.
  WebInputFrame f = frame();
  f.scroll_registry = &registry;
  const ScrollTarget target{{}, outer};
  // A reference into the registry, so the changes made by the moves and wheel steps below can be
  // read through it.
  ScrollState& state = registry.view_scroll_states[outer].state;

  runner_->clock = 5;
  input_->cursor_moved(f, 193, 80);  // on the vertical bar, 4 px inside the right edge
  EXPECT_TRUE(state.hovered);
  EXPECT_EQ(registry_scroll_context(registry, 100).offsets.at(target).fade, 1.0f);
  runner_->clock = 20;
  input_->cursor_moved(f, 100, 80);
  EXPECT_FALSE(state.hovered);
  // Leaving the bar stamps the runner's clock, and the fade is counted from there: 1.65 s later
  // the bar is at half strength, at 1.7 s it is still fading and at 1.9 s it is done.
  EXPECT_EQ(state.changed_at, 20);
  EXPECT_NEAR(registry_scroll_context(registry, 21.65).offsets.at(target).fade, 0.5f, 1e-4);
  EXPECT_TRUE(scrollbars_fading(registry, 21.7));
  EXPECT_FALSE(scrollbars_fading(registry, 21.9));

  // A wheel step over the container moves its registered offset: the next frame paints it there, bar shown.
  runner_->clock = 30;
  // Ten seconds after the bar was left it has faded out, so full strength at 30.5 needs a newer
  // change than the one at 20. The point is below inner, which ends at y 50, so the notch goes to
  // outer.
  input_->cursor_moved(f, 100, 80);
  EXPECT_EQ(input_->mouse_wheel(f, wheel_step_from_notches(0, -1)), WheelRoute::WebElement);
  const ScrollContext::Entry scrolled = registry_scroll_context(registry, 30.5).offsets.at(target);
  EXPECT_FLOAT_EQ(scrolled.y, 100);
  EXPECT_EQ(scrolled.fade, 1.0f);
}

// Covers the conversions without a page. A positive notch points up and gives a negative page
// delta, at 100 px for each notch.
TEST(WheelArithmeticTest, NotchesPinchesAndTheScrollbarFade) {
  const WheelStep up = wheel_step_from_notches(0, 1);
  EXPECT_NEAR(up.page_dy, -100, 0.001);
  EXPECT_EQ(up.mode, 0u);
  EXPECT_TRUE(up.smooth);
  // Not a number is refused like -1, while a step of 0 is valid and gives a delta of 0. Callers
  // must tell an empty result from zero.
  EXPECT_EQ(pinch_wheel_delta(-1.0), std::nullopt);
  EXPECT_EQ(pinch_wheel_delta(std::nan("")), std::nullopt);
  EXPECT_EQ(*pinch_wheel_delta(0.0), 0.0);

  ScrollState state;
  // The ages tried are 1, 1.65, 1.8 and 10 seconds: still full, half, just gone, and long gone
  // without dropping below 0.
  state.changed_at = 10.0;
  const struct {
    double now;
    float opacity;
  } fades[] = {{11.0, 1.0f}, {11.65, 0.5f}, {11.8, 0.0f}, {20.0, 0.0f}};
  for (const auto& fade : fades) EXPECT_NEAR(scrollbar_fade(state, fade.now), fade.opacity, 1e-4) << fade.now;
  // Hovering outranks age: the same moment that gave 0 above now gives full strength.
  state.hovered = true;
  EXPECT_EQ(scrollbar_fade(state, 20.0), 1.0f);
}

// ---- Clipboard shortcuts ----

TEST_F(PointerTest, CutWithNothingSelectedQueuesCutAndLeavesTheClipboardAlone) {
  load("<body style='margin:0'><input id=i value='abc' style='width:100px;height:20px'></body>");
  // A marker text. If an empty selection were written to the clipboard, it would replace what the
  // user had copied before.
  runner_->board.text = "kept";
  input_->cursor_moved(frame(), 5, 5);
  input_->mouse_input(frame(), true, WindowButton::Left);
  input_->mouse_input(frame(), false, WindowButton::Left);
  const js::Modifiers ctrl{.ctrl = true};
  input_->key_down(frame(), KeyInput{"KeyX", std::nullopt, ctrl});
  EXPECT_EQ(runner_->board.text, "kept");
  EXPECT_EQ(runner_->board.writes, 0);
  EXPECT_EQ(std::ranges::count(runner_->side.types(), "cut"), 1);

  // Select "ab" and cut: the clipboard holds it and the value keeps the rest.
  const web::NodeId field = testing::node_id(*page_, "i");
  // Sets the selection straight in the form control's state, which avoids depending on where a
  // drag would land.
  page_->form_controls().borrow_mut()->set_selection(field, 0, 2, web::SelectionDirection::Forward);
  input_->key_down(frame(), KeyInput{"KeyX", std::nullopt, ctrl});
  EXPECT_EQ(runner_->board.text, "ab");
  EXPECT_EQ(page_->form_controls().borrow()->get(field)->value, "c");
}

TEST_F(PointerTest, ControlXDeletesOnlyAfterTheCutListenersAndNotWhenTheyCancel) {
  const web::NodeId field = click_into_field();
  // Collects the field's value at the moment each cut event is heard. "abc" in it proves that the
  // deletion had not happened yet.
  std::vector<std::string> seen;
  bool cancel = false;
  runner_->side.add("document", "cut", ListenerStore::Script, true, "cut", [&](testing::RecordingListenerSide& side) {
    seen.push_back(page_->form_controls().borrow()->get(field)->value);
    if (cancel) side.prevent();
  });
  const js::Modifiers ctrl{.ctrl = true};
  page_->form_controls().borrow_mut()->set_selection(field, 0, 2, web::SelectionDirection::Forward);
  input_->key_down(frame(), KeyInput{"KeyX", std::nullopt, ctrl});
  EXPECT_EQ(seen, std::vector<std::string>{"abc"});
  EXPECT_EQ(page_->form_controls().borrow()->get(field)->value, "c");
  cancel = true;
  // The value is "c" by now, so the range 0 to 1 covers all of it. A cancel that came too late
  // would leave the field empty and the clipboard holding "c".
  page_->form_controls().borrow_mut()->set_selection(field, 0, 1, web::SelectionDirection::Forward);
  input_->key_down(frame(), KeyInput{"KeyX", std::nullopt, ctrl});
  EXPECT_EQ(seen, (std::vector<std::string>{"abc", "c"}));
  EXPECT_EQ(page_->form_controls().borrow()->get(field)->value, "c");
  // The canceled cut wrote nothing: the clipboard still holds the first cut's text.
  EXPECT_EQ(runner_->board.text, "ab");
  EXPECT_EQ(runner_->board.writes, 1);
}

TEST_F(PointerTest, ControlVInsertsOnlyAfterThePasteListenersAndNotWhenTheyCancel) {
  const web::NodeId field = click_into_field();
  // Both entries must be "abc": the listener runs before the insertion in the canceled round and
  // in the accepted one.
  std::vector<std::string> seen;
  bool cancel = true;
  runner_->side.add("document", "paste", ListenerStore::Script, true, "paste",
                    [&](testing::RecordingListenerSide& side) {
                      seen.push_back(page_->form_controls().borrow()->get(field)->value);
                      if (cancel) side.prevent();
                    });
  runner_->board.text = "X";
  const js::Modifiers ctrl{.ctrl = true};
  page_->form_controls().borrow_mut()->set_selection(field, 1, 1, web::SelectionDirection::Forward);
  input_->key_down(frame(), KeyInput{"KeyV", std::nullopt, ctrl});
  EXPECT_EQ(page_->form_controls().borrow()->get(field)->value, "abc");
  cancel = false;
  // The caret is not set again. The canceled paste must have left it at 1, or the X would not land
  // between a and b.
  input_->key_down(frame(), KeyInput{"KeyV", std::nullopt, ctrl});
  EXPECT_EQ(seen, (std::vector<std::string>{"abc", "abc"}));
  EXPECT_EQ(page_->form_controls().borrow()->get(field)->value, "aXbc");
  // The canceled paste queued no "input" for this second flush to deliver.
  EXPECT_EQ(std::ranges::count(runner_->side.types(), "input"), 0);
}

TEST_F(PointerTest, ACutTheClipboardCannotTakeLeavesTheTextInTheControl) {
  const web::NodeId field = click_into_field();
  runner_->board.fail_writes = true;
  // The shortcut and the window's Edit command alike.
  const std::pair<const char*, std::function<void()>> cuts[] = {
      {"control-x", [&] { input_->key_down(frame(), KeyInput{"KeyX", std::nullopt, js::Modifiers{.ctrl = true}}); }},
      {"edit command", [&] { (void)input_->edit_command(frame(), EditCommandKind::Cut, true); }},
  };
  // The selection is set anew for each way of cutting, so the second does not depend on what the
  // first left behind. A deletion ahead of a failed write would lose the text for good.
  for (const auto& [how, cut] : cuts) {
    page_->form_controls().borrow_mut()->set_selection(field, 0, 2, web::SelectionDirection::Forward);
    cut();
    EXPECT_EQ(page_->form_controls().borrow()->get(field)->value, "abc") << how;
  }
  // Once the clipboard takes it, the cut goes through.
  runner_->board.fail_writes = false;
  (void)input_->edit_command(frame(), EditCommandKind::Cut, true);
  // The selection of the last failed round still stands, so the same "ab" can be cut without
  // selecting again.
  EXPECT_EQ(runner_->board.text, "ab");
  EXPECT_EQ(page_->form_controls().borrow()->get(field)->value, "c");
}

// The desktop's undo and redo in a text field: Ctrl+Z takes back the last edit (a run of typing as one), Ctrl+Shift+Z
// and Ctrl+Y put it back, each an "input" for the page; a new edit ends what could be redone.
TEST_F(PointerTest, ControlZUndoesTheFieldsEditsAndControlShiftZOrControlYRedoesThem) {
  const web::NodeId field = click_into_field();
  const auto value = [&] { return page_->form_controls().borrow()->get(field)->value; };
  // Puts the caret behind the c, so the typed letters are appended.
  page_->form_controls().borrow_mut()->set_selection(field, 3, 3, web::SelectionDirection::None);
  const auto press = [&](const char* code, std::optional<std::string> text, js::Modifiers held = {}) {
    input_->key_down(frame(), KeyInput{code, std::move(text), held});
    input_->key_up(frame(), KeyInput{code, std::nullopt, held});
  };
  // Typing d and e makes one undo step and the Backspace another, so the history holds "abc",
  // "abcde" and "abcd".
  press("KeyD", "d");
  press("KeyE", "e");
  press("Backspace", std::nullopt);
  ASSERT_EQ(value(), "abcd");
  const js::Modifiers ctrl{.ctrl = true};
  const js::Modifiers ctrl_shift{.shift = true, .ctrl = true};
  const struct {
    const char* code;
    js::Modifiers held;
    const char* value;
  } steps[] = {
      {"KeyZ", ctrl, "abcde"}, {"KeyZ", ctrl, "abc"}, {"KeyZ", ctrl, "abc"},  // nothing more to undo
      {"KeyZ", ctrl_shift, "abcde"}, {"KeyY", ctrl, "abcd"}, {"KeyY", ctrl, "abcd"},
  };
  // Walks back through both steps and forward again. The third undo and the last redo find nothing
  // to do and must leave the value alone.
  for (const auto& step : steps) {
    press(step.code, std::nullopt, step.held);
    EXPECT_EQ(value(), step.value) << step.code << (step.held.shift ? " with shift" : "");
  }
  // Of the six presses four change the value. The two at the ends of the history must not send an
  // "input", since nothing changed.
  EXPECT_EQ(std::ranges::count(runner_->side.types(), "input"), 3 + 4) << "three edits, then four steps";
  // Undoing takes "abcd" back to "abcde" and leaves "abcd" to redo. Typing x must discard that, so
  // Control+Y afterwards changes nothing.
  press("KeyZ", std::nullopt, ctrl);
  press("KeyX", "x");
  press("KeyY", std::nullopt, ctrl);
  EXPECT_EQ(value(), "abcdex") << "the new edit ended what could be redone";
}

// ---- Document text selection ----

// What the last mirror script handed the page: the text and both ends (node ids and UTF-16 offsets).
struct Mirrored {
  std::string text;
  std::uint32_t anchor_node = 0, anchor_offset = 0, focus_node = 0, focus_offset = 0;
};
// Looks at the last script alone and gives nothing if it is not a `set` call, for example after a
// clear. Earlier selections are not searched, so an empty result means the newest script set no
// selection.
std::optional<Mirrored> last_mirror(const std::vector<std::string>& scripts) {
  if (scripts.empty()) return std::nullopt;
  // A quoted string that may hold escaped characters, then four numbers: anchor node, anchor
  // offset, focus node, focus offset. The order must match how the fields of Mirrored are filled
  // below.
  static const std::regex set(R"(s\.set\(("(?:[^"\\]|\\.)*"),(\d+),(\d+),(\d+),(\d+)\))");
  std::smatch m;
  if (!std::regex_search(scripts.back(), m, set)) return std::nullopt;
  std::string text = m[1].str().substr(1, m[1].length() - 2);
  // Turns the escaped line break back into a real one. Other escapes stay as the script has them,
  // so a text with quotes would have to be compared in its escaped form.
  for (std::size_t at = text.find("\\n"); at != std::string::npos; at = text.find("\\n", at + 1)) {
    text.replace(at, 2, "\n");
  }
  return Mirrored{text, static_cast<std::uint32_t>(std::stoul(m[2])), static_cast<std::uint32_t>(std::stoul(m[3])),
                  static_cast<std::uint32_t>(std::stoul(m[4])), static_cast<std::uint32_t>(std::stoul(m[5]))};
}

class SelectionTest : public PointerTest {
 protected:
  // A press; a `quick` one follows the last within the double-click interval.
  void press(float x, float y, bool quick = false) {
    // Two seconds keep this press from pairing with the one before it. A `quick` press leaves the
    // clock alone and becomes the second half of a double press.
    if (!quick) runner_->elapsed += std::chrono::seconds(2);
    // A button event carries no position, so the pointer has to be moved there first.
    input_->cursor_moved(frame(), x, y);
    input_->mouse_input(frame(), true, WindowButton::Left);
  }
  void release() { input_->mouse_input(frame(), false, WindowButton::Left); }
  // The first text node's id under element `id`.
  std::uint32_t text_of(const char* element) {
    // Searches direct children only and gives 0 if none is text. Text inside a nested element is
    // not found.
    const auto document = page_->document().borrow();
    for (const web::NodeId child : document->node(testing::node_id(*page_, element))->children) {
      if (document->node(child)->kind.is_text()) return child;
    }
    return 0;
  }
};

// Each character is 8 px wide; every line 16 px high.
constexpr const char* kWords = "<body style='margin:0'><div id=w>Hello world</div></body>";

TEST_F(SelectionTest, APressLeavesACollapsedSelectionAtTheNearestCharacterBoundary) {
  load(kWords);
  // Letters are 8 px wide, so x 6 is past the middle of the first one and the nearest boundary is
  // the one at 8, offset 1. At x 3 it would be offset 0.
  press(6, 8);  // the right half of the first letter
  release();
  const std::optional<Mirrored> caret = last_mirror(runner_->scripts);
  ASSERT_TRUE(caret);
  EXPECT_EQ(caret->text, "");
  EXPECT_EQ(caret->anchor_node, text_of("w"));
  EXPECT_EQ(caret->anchor_offset, 1u);
  EXPECT_EQ(caret->focus_offset, 1u);
  // A press elsewhere than on text clears it.
  press(600, 8);  // on the line's box, past its text
  EXPECT_NE(runner_->scripts.back().find("s.clear()"), std::string::npos);
}

TEST_F(SelectionTest, ADoublePressSelectsAWordAndDraggingBackKeepsTheAnchorAtItsEnd) {
  load("<body style='margin:0'><div id=w>one two three</div></body>");
  // 37 / 8 is 4.6, which falls in the letter at index 4, the t of "two". That word spans offsets 4
  // to 7.
  press(37, 8);  // in "two"
  release();
  press(37, 8, true);
  EXPECT_EQ(input_->document_selection_text(frame()), "two");
  input_->cursor_moved(frame(), 2, 8);  // back into "one"
  const std::optional<Mirrored> dragged = last_mirror(runner_->scripts);
  ASSERT_TRUE(dragged);
  EXPECT_EQ(dragged->text, "one two");
  // Dragging to the left puts the anchor at the far end of the word first chosen. If it stayed at
  // 4, "two" would drop out of the selection.
  EXPECT_EQ(dragged->anchor_offset, 7u);
  EXPECT_EQ(dragged->focus_offset, 0u);
  release();

  // A double press on the boundary at the end of the first word selects that word.
  load(kWords);
  // x 40 is exactly five letters in, between the o and the space. The word before the boundary
  // wins over the space after it.
  press(40, 8);
  release();
  press(40, 8, true);
  EXPECT_EQ(input_->document_selection_text(frame()), "Hello");
}

TEST_F(SelectionTest, TheSelectedTextBreaksBetweenBlocksKeepsOneSpaceInAWrappedNodeAndIsCopied) {
  load("<body style='margin:0'><div id=a>first</div><div id=b>second</div>"
       "<div id=n style='width:40px'>aaaa bbbb</div></body>");
  // The blocks are one line each, at y 0 to 16 and 16 to 32. x 47 is nearest to the boundary at
  // 48, after the sixth letter of "second".
  press(1, 4);
  input_->cursor_moved(frame(), 47, 20);  // the end of "second"
  release();
  EXPECT_EQ(input_->document_selection_text(frame()), "first\nsecond");
  input_->key_down(frame(), KeyInput{"KeyC", std::nullopt, js::Modifiers{.ctrl = true}});
  EXPECT_EQ(runner_->board.text, "first\nsecond");

  // "aaaa bbbb" wraps into two runs at 40 px: one space between them.
  press(1, 36);
  // The narrow block starts at y 32 and its second line at 48, so this is the end of "bbbb": 33 px
  // is nearest to the boundary at 32.
  input_->cursor_moved(frame(), 33, 52);
  release();
  EXPECT_EQ(input_->document_selection_text(frame()), "aaaa bbbb");
  const std::optional<Mirrored> wrapped = last_mirror(runner_->scripts);
  ASSERT_TRUE(wrapped);
  // Four letters, the space at the wrap and four more letters. The offset counts the node's text,
  // so the space is included although neither line shows it.
  EXPECT_EQ(wrapped->focus_offset, 9u);
}

// The string literal is split after the é because a hexadecimal escape takes in every hex digit
// that follows, and the letter a is one.
TEST_F(SelectionTest, ScriptOffsetsCountUtf16UnitsOfTheNodesOwnText) {
  // Collapsed white space and a two-byte letter before the selection: the page counts what its text holds.
  load("<body style='margin:0'><div id=w>  \xC3\xA9" "a\xF0\x9F\x98\x80z</div></body>");
  // The two leading spaces are not drawn, so é covers x 0 to 8 and a covers 8 to 16. The boundary
  // at 8 is offset 3 in the node's text, not 1.
  press(9, 8);  // the boundary between é and a
  input_->cursor_moved(frame(), 17, 8);
  release();
  const std::optional<Mirrored> a = last_mirror(runner_->scripts);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->text, "a");
  EXPECT_EQ(a->anchor_offset, 3u);  // two spaces and é
  EXPECT_EQ(a->focus_offset, 4u);
  press(17, 8);
  input_->cursor_moved(frame(), 25, 8);  // over the emoji: two UTF-16 units
  release();
  ASSERT_TRUE(last_mirror(runner_->scripts));
  EXPECT_EQ(last_mirror(runner_->scripts)->focus_offset, 6u);
}

// ---- HTML drags ----

TEST_F(PointerTest, ADragStartsFiveCssPixelsFromThePressWithTheLinksDefaultData) {
  load("<body style='margin:0'><a id=l href='a b.html'><span id=s style='display:block;width:100px;height:20px'>"
       " x&amp;y </span></a></body>");
  // The press at x 10 is the point from which the drag distance is measured.
  input_->cursor_moved(frame(), 10, 10);
  input_->mouse_input(frame(), true, WindowButton::Left);
  runner_->side.events.clear();
  // 4.9 px from the press is still a plain move; the next one, at exactly 5 px, starts the drag,
  // so the limit itself counts.
  input_->cursor_moved(frame(), 14.9, 10);
  EXPECT_EQ(std::ranges::count(runner_->side.types(), "dragstart"), 0);
  EXPECT_FALSE(page_->input().drag.session);
  input_->cursor_moved(frame(), 15, 10);
  std::vector<std::string> drag;
  for (const std::string& type : runner_->side.types()) {
    if (type.starts_with("drag")) drag.push_back(type);
  }
  EXPECT_EQ(drag, (std::vector<std::string>{"dragstart", "drag", "dragenter", "dragover"}));
  ASSERT_TRUE(page_->input().drag.session);
  EXPECT_EQ(page_->input().drag.session->source, id("l"));  // the span's link is what is dragged

  const auto document = page_->document().borrow();
  // The link's address is resolved against the page and its space encoded. The markup form trims
  // the blanks around the link text and escapes the ampersand again, so it can be pasted as HTML.
  const auto data = default_drag_data(page_->input(), *document, testing::node_id(*page_, "l"));
  ASSERT_TRUE(data);
  EXPECT_EQ(*data, (std::vector<std::pair<std::string, std::string>>{
                       {"text/uri-list", "https://app.test/a%20b.html"},
                       {"text/plain", "https://app.test/a%20b.html"},
                       {"text/html", "<a href=\"https://app.test/a%20b.html\">x&amp;y</a>"}}));
}

// The attribute is matched without regard to case or surrounding blanks, and an empty one means
// true. Any other value, such as "auto", falls back to the tag: images drag, links drag if they
// have an href, and a div does not.
TEST(DragStartTest, TheDraggableAttributeDecidesAndWithoutItImagesAndLinksDrag) {
  const struct {
    const char* tag;
    std::vector<std::pair<std::string, std::string>> attributes;
    bool draggable;
  } cases[] = {
      {"div", {{"draggable", "TRUE "}}, true}, {"div", {{"draggable", ""}}, true},
      {"div", {{"draggable", "auto"}}, false}, {"div", {}, false},
      {"img", {{"draggable", "false"}}, false}, {"img", {}, true},
      {"a", {{"href", "x"}}, true},            {"a", {}, false},
  };
  for (const auto& c : cases) {
    web::AttributeMap attributes;
    for (const auto& [name, value] : c.attributes) attributes.insert_or_assign(name, value);
    EXPECT_EQ(is_draggable_element(c.tag, attributes), c.draggable) << c.tag;
  }
}

// ---- Editing keys through the window ----

TEST(ViewInputBoxWindowTest, TypedTextAndKeysReachTheFocusedInputBoxOfAShownView) {
  ShownView view;
  // The key "n" must be the same one that `focused_widget` names below, since that is how typed
  // text finds its box.
  InputBoxState& box = view.scene.input_box_states["n"];
  box.input_type = "number";
  box.focused = true;
  box.required = true;
  view.scene.focused_widget = std::pair{std::string("n"), FocusKind::InputBox};
  SmoothScroll scroll;
  InputTargets targets;
  targets.view = &view;
  targets.scroll = &scroll;
  SDL_Event typed{};
  typed.type = SDL_TEXTINPUT;
  // One event carries both characters. A number box takes the 5 and drops the minus, which cannot
  // follow a digit.
  SDL_strlcpy(typed.text.text, "5-", sizeof typed.text.text);
  EXPECT_TRUE(handle_window_input(typed, targets).frame_needed);
  EXPECT_EQ(box.value, "5");
  SDL_Event backspace{};
  backspace.type = SDL_KEYDOWN;
  backspace.key.keysym.sym = SDLK_BACKSPACE;
  EXPECT_TRUE(handle_window_input(backspace, targets).frame_needed);
  // Deleting the last character empties a required box, and the message appears with that same key
  // press instead of waiting for a submit.
  EXPECT_EQ(box.value, "");
  EXPECT_EQ(box.validation_message, "This field is required");
}

TEST_F(PointerTest, BackspaceLeftShiftHomeAndCutEditTheFocusedField) {
  load("<body style='margin:0'><input id=i value='abc' style='width:100px;height:20px'></body>");
  // The text ends at 24 px, so a click at 90 puts the caret behind the c and Backspace removes
  // that letter.
  input_->cursor_moved(frame(), 90, 5);  // past the end of the text
  input_->mouse_input(frame(), true, WindowButton::Left);
  input_->mouse_input(frame(), false, WindowButton::Left);
  const web::NodeId field = testing::node_id(*page_, "i");
  // The markup's value stands in while the control has none of its own.
  const auto value = [&] { return page_->form_controls().borrow()->value(field).value_or("abc"); };
  input_->key_down(frame(), KeyInput{"Backspace", std::nullopt, {}});
  runner_->run_tick();
  EXPECT_EQ(value(), "ab");
  // From offset 2 the caret goes to 1, and Shift+Home then selects back to 0, which covers just
  // the "a". Cutting it leaves "b" in the field.
  input_->key_down(frame(), KeyInput{"ArrowLeft", std::nullopt, {}});
  input_->key_down(frame(), KeyInput{"Home", std::nullopt, js::Modifiers{.shift = true}});
  runner_->run_tick();
  input_->key_down(frame(), KeyInput{"KeyX", std::nullopt, js::Modifiers{.ctrl = true}});
  runner_->run_tick();
  EXPECT_EQ(value(), "b");
  EXPECT_EQ(runner_->board.text, "a");
}

}  // namespace
}  // namespace morva::scene
