// Pointer moves, hover, wheel steps and the clipboard shortcuts over a page, against a fake runner that records
// the cursor shape and holds a clipboard of its own; and the wheel's, pinch's and scrollbar fade's arithmetic.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "morva-scene/input/web_input.h"
#include "morva-scene/paint/scroll_containers.h"
#include "morva-scene/page/keyboard.h"
#include "page_input_fixture.h"
#include "zog-text/layout/text_layout.h"

namespace morva::scene {
namespace {

using testing::node_text;
using testing::RecordingListenerSide;

class FakeClipboard final : public zog::text::Clipboard {
 public:
  base::Result<std::string> read_text() override { return text; }
  base::Result<void> write_text(std::string_view value) override {
    text = std::string(value);
    ++writes;
    return {};
  }
  std::string text;
  int writes = 0;
};

class FakeRunner final : public WebInputHost {
 public:
  explicit FakeRunner(Page& page) : page_(page) {}
  InputClock::time_point now() override { return {}; }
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

  RecordingListenerSide side;
  FakeClipboard board;
  std::optional<CursorIcon> cursor;
  int ticks = 0;

 private:
  Page& page_;
};

class PointerTest : public ::testing::Test {
 protected:
  void load(const std::string& html) {
    page_ = testing::page_from_html(html);
    runner_ = std::make_unique<FakeRunner>(*page_);
    input_ = std::make_unique<WebInput>(*runner_);
    geometry_.rebuild(*page_->document().borrow(), *page_->paint().borrow(), {});
  }
  WebInputFrame frame() {
    WebInputFrame f{.page = page_.get(), .viewport = {0, 0, 800, 600}, .scale_factor = 1, .scroll = {},
                    .geometry = &geometry_};
    f.viewport_scroll = &page_->scroll;
    f.content_size = {800, 3000};
    return f;
  }
  std::string id(const char* name) { return node_text(*page_, name); }

  std::unique_ptr<Page> page_;
  std::unique_ptr<FakeRunner> runner_;
  std::unique_ptr<WebInput> input_;
  PageGeometry geometry_;
};

constexpr const char* kNested =
    "<body style='margin:0'><div id=a style='width:100px;height:100px'></div>"
    "<div id=p style='width:300px;height:200px'><div id=c style='width:100px;height:100px'></div></div></body>";

TEST_F(PointerTest, MovingFromOneBoxToAnotherQueuesTheLeftChainsEventsThenTheEnteredChainsOutermostFirst) {
  load(kNested);
  input_->cursor_moved(frame(), 10, 10);  // on a
  runner_->side.events.clear();
  input_->cursor_moved(frame(), 10, 110);  // on c, inside p: a new target runs the page at once
  const std::string a = id("a"), p = id("p"), c = id("c");
  EXPECT_EQ(runner_->side.type_targets(), (std::vector<std::string>{"pointerout@" + a, "pointerleave@" + a, "mouseout@" + a,
                                                "mouseleave@" + a, "pointerover@" + c, "pointerenter@" + p,
                                                "pointerenter@" + c, "mouseover@" + c, "mouseenter@" + p,
                                                "mouseenter@" + c, "pointermove@" + c, "mousemove@" + c}));
  runner_->side.events.clear();
  // From the child out to its parent: out at the child, no leave of the parent.
  input_->cursor_moved(frame(), 200, 110);
  const std::vector<std::string> out = runner_->side.type_targets();
  EXPECT_EQ(out.front(), "pointerout@" + c);
  EXPECT_EQ(std::ranges::count(out, "pointerleave@" + p), 0);
  EXPECT_EQ(std::ranges::count(out, "pointerenter@" + p), 0);
}

TEST_F(PointerTest, MovesOverOneTargetCoalesceWithTheirMovementSummedButNotAcrossOtherRecords) {
  load(kNested);
  input_->cursor_moved(frame(), 10, 10);
  runner_->ticks = 0;
  for (const float x : {12.0f, 15.0f, 19.0f}) input_->cursor_moved(frame(), x, 10);
  const auto& records = page_->input().events.records();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].event_type, "pointermove");
  EXPECT_FLOAT_EQ(records[0].movement_x, 9.0f);  // 2 + 3 + 4
  EXPECT_EQ(runner_->ticks, 0);  // no button down and the target kept: nothing runs at once

  page_->input().events.push(js::init_dom_event("click", id("a")));
  input_->cursor_moved(frame(), 20, 10);
  EXPECT_EQ(page_->input().events.size(), 5u);  // appended after the click
}

TEST_F(PointerTest, WithTheMainButtonDownEveryMoveRunsThePageAtOnce) {
  load(kNested);
  input_->cursor_moved(frame(), 10, 10);
  input_->mouse_input(frame(), true, WindowButton::Left);
  const int before = runner_->ticks;
  input_->cursor_moved(frame(), 12, 10);
  input_->cursor_moved(frame(), 14, 10);
  EXPECT_EQ(runner_->ticks, before + 2);
}

TEST_F(PointerTest, TheCursorFollowsTheBoxUnderThePointerAndALinkShowsTheHandOverCursorDefault) {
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
  const auto& set = page_->hover_set;
  EXPECT_NE(std::ranges::find(set, testing::node_id(*page_, "c")), set.end());
  EXPECT_NE(std::ranges::find(set, testing::node_id(*page_, "p")), set.end());
  input_->cursor_moved(frame(), 500, 500);
  EXPECT_TRUE(page_->hover_set.empty());
}

// ---- Wheel ----

constexpr const char* kScrollers =
    "<body style='margin:0'><div id=outer style='width:200px;height:100px;overflow:auto'>"
    "<div id=inner style='width:180px;height:50px;overflow:auto'><div style='height:80px'></div></div>"
    "<div style='height:300px'></div></div><div style='height:2000px'></div></body>";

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
  EXPECT_FLOAT_EQ(geometry_.layout_read().rect_cache.at(outer).scroll_top, 100);
  const std::vector<std::string> types = runner_->side.types();
  EXPECT_EQ(std::ranges::count(types, "wheel"), 2);
  EXPECT_EQ(page_->scroll.target_y, 0);  // the viewport stayed
}

TEST_F(PointerTest, APreventedWheelScrollsNothingAndAWheelOffEveryScrollerMovesTheViewportsTarget) {
  load(kScrollers);
  input_->cursor_moved(frame(), 10, 10);
  runner_->side.add("document", "wheel", ListenerStore::Script, false, "stop",
                    [](RecordingListenerSide& side) { side.prevent(); });
  EXPECT_EQ(input_->mouse_wheel(frame(), wheel_step_from_notches(0, -1)), WheelRoute::Canceled);
  EXPECT_FLOAT_EQ(geometry_.layout_read().rect_cache.at(testing::node_id(*page_, "inner")).scroll_top, 0);

  load(kScrollers);
  input_->cursor_moved(frame(), 500, 300);
  EXPECT_EQ(input_->mouse_wheel(frame(), wheel_step_from_notches(0, -1)), WheelRoute::Viewport);
  EXPECT_NEAR(page_->scroll.target_y, 100, 0.001);
  EXPECT_TRUE(page_->scroll.animating);
  EXPECT_EQ(input_->mouse_wheel(frame(), wheel_step_from_notches(0, 5)), WheelRoute::Viewport);
  EXPECT_EQ(page_->scroll.target_y, 0);  // never above the top
}

TEST_F(PointerTest, APinchIsAControlModifiedWheelAndAStepOfMinusOneIsDropped) {
  load(kNested);
  input_->cursor_moved(frame(), 10, 10);
  input_->pinch_gesture(frame(), -1.0);
  EXPECT_EQ(std::ranges::count(runner_->side.types(), "wheel"), 0);
  input_->pinch_gesture(frame(), 0.25);
  const auto wheel = std::ranges::find(runner_->side.events, std::string("wheel"), &js::DomEventRecord::event_type);
  ASSERT_NE(wheel, runner_->side.events.end());
  EXPECT_NEAR(wheel->delta_y, -22.314, 0.001);
  EXPECT_TRUE(wheel->ctrl_key);
}

TEST(WheelArithmeticTest, NotchesPinchesAndTheScrollbarFade) {
  const WheelStep up = wheel_step_from_notches(0, 1);
  EXPECT_NEAR(up.page_dy, -100, 0.001);
  EXPECT_EQ(up.mode, 0u);
  EXPECT_TRUE(up.smooth);
  EXPECT_EQ(pinch_wheel_delta(-1.0), std::nullopt);
  EXPECT_EQ(pinch_wheel_delta(std::nan("")), std::nullopt);
  EXPECT_EQ(*pinch_wheel_delta(0.0), 0.0);

  ScrollState state;
  state.changed_at = 10.0;
  const struct {
    double now;
    float opacity;
  } fades[] = {{11.0, 1.0f}, {11.65, 0.5f}, {11.8, 0.0f}, {20.0, 0.0f}};
  for (const auto& fade : fades) EXPECT_NEAR(scrollbar_fade(state, fade.now), fade.opacity, 1e-4) << fade.now;
  state.hovered = true;
  EXPECT_EQ(scrollbar_fade(state, 20.0), 1.0f);
}

// ---- Clipboard shortcuts ----

TEST_F(PointerTest, CutWithNothingSelectedQueuesCutAndLeavesTheClipboardAlone) {
  load("<body style='margin:0'><input id=i value='abc' style='width:100px;height:20px'></body>");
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
  page_->form_controls().borrow_mut()->set_selection(field, 0, 2, web::SelectionDirection::Forward);
  input_->key_down(frame(), KeyInput{"KeyX", std::nullopt, ctrl});
  EXPECT_EQ(runner_->board.text, "ab");
  EXPECT_EQ(page_->form_controls().borrow()->get(field)->value, "c");
}

}  // namespace
}  // namespace morva::scene
