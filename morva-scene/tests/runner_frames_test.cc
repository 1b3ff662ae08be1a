// The shown page's inline frames in the runner, over stand-in frame runtimes: which iframes get one (none for a
// zero-size box) and with which security context, the retirement of a removed frame, and which frame a press
// and its release land in, from the runner and from window input.
#include <gtest/gtest.h>

#include <SDL.h>
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "morva-base/testing/log_capture.h"
#include "morva-scene/animation/frame_clock.h"
#include "morva-scene/tests/runner_page_fixture.h"
#include "morva-scene/tests/sdl_events.h"
#include "morva-scene/window/runtimes/frame_runtimes.h"
#include "morva-scene/window/frames/web_frame.h"
#include "morva-web/layout/node_geometry.h"
#include "zog-draw/display_list/draw_cmd.h"

namespace morva::scene {
namespace {

using testing::FakeRunner;
using testing::FakeRuntime;
using testing::button_event;
using testing::motion_event;
using testing::wheel_event;

// A runner showing `html` whose frames get recording stand-ins named "frame<node id>".
struct FramesRunner {
  std::shared_ptr<std::vector<std::string>> journal = std::make_shared<std::vector<std::string>>();
  std::unique_ptr<FakeRunner> runner;

  explicit FramesRunner(const std::string& html) {
    runner = testing::runner_showing(html, true, [journal = journal](FakeRunner& fake) {
      fake.state->frame_runtime_factory = [journal](const FrameRuntimeRequest& request)
          -> base::Result<std::unique_ptr<PageRuntimeDriver>> {
        return std::make_unique<FakeRuntime>("frame" + std::to_string(request.frame_id), journal);
      };
    });
  }
  RunnerState& state() { return *runner->state; }
  // The node ids of the page's iframes in document order.
  std::vector<uint32_t> iframes() {
    const auto document = state().page->document().borrow();
    const auto ids = document->live_elements(web::TagKind::Iframe);
    return {ids.begin(), ids.end()};
  }
  const FrameRuntime* frame(uint32_t id) {
    for (const FrameRuntime& frame : state().frame_runtimes) {
      if (frame.frame_id == id) return &frame;
    }
    return nullptr;
  }
  std::size_t count(const std::string& entry) {
    return static_cast<std::size_t>(std::count(journal->begin(), journal->end(), entry));
  }
};

// The pointer and mouse records queued in a page, as "type@target client=(x,y) offset=(x,y)".
std::vector<std::string> pointer_records(const PageInput& input) {
  std::vector<std::string> out;
  for (const js::DomEventRecord& record : input.events.records()) {
    if (record.event_type.rfind("pointer", 0) != 0 && record.event_type.rfind("mouse", 0) != 0) continue;
    out.push_back(fmt::format("{}@{} client=({},{}) offset=({},{})", record.event_type, record.target,
                              record.client_x, record.client_y, record.offset_x, record.offset_y));
  }
  return out;
}

std::string node_key(const FrameRuntime& frame, const std::string& id) {
  return std::to_string(frame.documents->document.borrow()->id_index.at(id));
}

std::size_t occurrences(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

TEST(RunnerFramesTest, LaidOutFramesGetRuntimesWithTheirContextAndZeroSizeOnesNone) {
  FramesRunner frames(
      "<iframe srcdoc='<p>zero</p>' style='width:0;height:0;border:0'></iframe>"
      "<iframe srcdoc='<p>shown</p>' style='width:200px;height:100px;border:3px solid'></iframe>"
      "<iframe sandbox='' srcdoc='<p>boxed</p>' style='width:50px;height:40px'></iframe>");
  const std::vector<uint32_t> ids = frames.iframes();
  ASSERT_EQ(ids.size(), 3u);
  frames.state().create_frame_runtimes();
  // A second pass makes no second runtime for a frame that has one.
  frames.state().create_frame_runtimes();
  ASSERT_EQ(frames.state().frame_runtimes.size(), 2u);
  EXPECT_EQ(frames.frame(ids[0]), nullptr) << "a zero-size iframe gets no runtime";

  const FrameRuntime* shown = frames.frame(ids[1]);
  ASSERT_NE(shown, nullptr);
  EXPECT_FLOAT_EQ(shown->viewport_width, 200.0f) << "the viewport is the content box, without the border";
  EXPECT_FLOAT_EQ(shown->viewport_height, 100.0f);
  EXPECT_TRUE(shown->scripts_allowed);
  EXPECT_TRUE(shown->same_origin) << "a srcdoc frame keeps the page's origin";

  const FrameRuntime* boxed = frames.frame(ids[2]);
  ASSERT_NE(boxed, nullptr);
  EXPECT_FALSE(boxed->scripts_allowed);
  EXPECT_TRUE(boxed->sandboxed);
  EXPECT_FALSE(boxed->same_origin);
  EXPECT_EQ(boxed->origin_text.rfind("opaque:", 0), 0u) << boxed->origin_text;
  EXPECT_GT(boxed->registration, shown->registration);
}

TEST(RunnerFramesTest, RemovedFrameIsRetiredOnceWithOnePagehide) {
  FramesRunner frames("<iframe id=f srcdoc='<p>inside</p>' style='width:120px;height:80px'></iframe>");
  frames.state().create_frame_runtimes();
  ASSERT_EQ(frames.state().frame_runtimes.size(), 1u);
  const uint32_t id = frames.state().frame_runtimes[0].frame_id;
  const std::string url = frames.state().frame_runtimes[0].url;
  const std::string name = "frame" + std::to_string(id);

  frames.state().tick_all_frame_runtimes();
  EXPECT_EQ(frames.count(name + ":tick"), 1u) << "a live frame ticks with the page";

  EXPECT_NE(testing::eval(*frames.runner, "document.getElementById('f').remove(); 'ok'"), "threw");
  frames.state().commit_page_writes();
  const morva::base::testing::ShownProgress shown{"web-frame"};  // a retired frame's line is progress
  ::testing::internal::CaptureStderr();
  frames.state().tick_all_frame_runtimes();
  frames.state().tick_all_frame_runtimes();
  frames.state().create_frame_runtimes();
  const std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(occurrences(log, "[web-frame] frame node " + std::to_string(id) + " removed; runtime for " + url +
                                 " marked dead"),
            1u)
      << log;
  EXPECT_TRUE(frames.state().frame_runtimes.empty()) << "a retired frame at the end of the list is dropped";
  EXPECT_EQ(frames.count(name + ":tick"), 1u) << "a retired frame is not ticked";
  frames.state().retire_page_runtime();
  EXPECT_EQ(frames.count(name + ":pagehide"), 1u);
}

TEST(RunnerFramesTest, PressGoesToTheTopmostFrameWhoseContentBoxHoldsIt) {
  // The first frame's content box is (5, 5) to (105, 105); the second's border box, with no border, is (60, 60)
  // to (160, 160) and lies above it.
  FramesRunner frames(
      "<iframe srcdoc='<p>a</p>' style='position:absolute;left:0;top:0;width:100px;height:100px;"
      "border:5px solid'></iframe>"
      "<iframe srcdoc='<p>b</p>' style='position:absolute;left:60px;top:60px;width:100px;height:100px;"
      "border:0'></iframe>");
  const std::vector<uint32_t> ids = frames.iframes();
  ASSERT_EQ(ids.size(), 2u);
  frames.state().create_frame_runtimes();
  ASSERT_EQ(frames.state().frame_runtimes.size(), 2u);
  const uint32_t later = frames.state().frame_runtimes.back().frame_id;

  struct Case {
    float x, y;
    std::optional<uint32_t> frame;
    float local_x, local_y;
  };
  const uint32_t a = ids[0];
  const uint32_t b = ids[1];
  const Case cases[] = {
      {105.0f, 20.0f, a, 100.0f, 15.0f},  // the right edge is inside
      {106.0f, 20.0f, std::nullopt, 0, 0},  // one px beyond is not
      {3.0f, 20.0f, std::nullopt, 0, 0},    // the border is not the content
      {20.0f, 105.0f, a, 15.0f, 100.0f},  // the bottom edge
      {160.0f, 160.0f, b, 100.0f, 100.0f},
      {80.0f, 80.0f, later, 20.0f, 20.0f},  // where both lie, the one made last
  };
  for (const Case& c : cases) {
    const std::optional<FramePoint> under = frames.state().frame_under_point(c.x, c.y);
    ASSERT_EQ(under.has_value(), c.frame.has_value()) << c.x << "," << c.y;
    if (!under) continue;
    EXPECT_EQ(under->frame_id, *c.frame) << c.x << "," << c.y;
    EXPECT_FLOAT_EQ(under->x, c.local_x) << c.x << "," << c.y;
    EXPECT_FLOAT_EQ(under->y, c.local_y) << c.x << "," << c.y;
  }

  // A press is queued in that frame's page, which ticks at once; a primary press focuses the frame.
  frames.journal->clear();
  EXPECT_FALSE(frames.state().route_pointer_down_to_frame(106.0f, 20.0f, 0, {}));
  EXPECT_TRUE(frames.journal->empty());
  ASSERT_TRUE(frames.state().route_pointer_down_to_frame(80.0f, 80.0f, 2, {}));
  // (Its first tick also takes the first step of its document's load lifecycle.)
  std::vector<std::string> ticks;
  std::copy_if(frames.journal->begin(), frames.journal->end(), std::back_inserter(ticks),
               [](const std::string& entry) { return entry.ends_with(":tick"); });
  EXPECT_EQ(ticks, std::vector<std::string>{"frame" + std::to_string(later) + ":tick"});
  EXPECT_FALSE(frames.state().focused_frame.has_value()) << "a secondary press does not focus the frame";
  ASSERT_TRUE(frames.state().pointer_frame.has_value());
  EXPECT_EQ(frames.state().pointer_frame->frame_id, later);
  EXPECT_EQ(frames.frame(later)->input->pressed_buttons, 2u);
  // Its release goes to the same frame wherever the pointer is now; a second release has no frame.
  EXPECT_FALSE(frames.state().route_pointer_up_to_frame(300.0f, 300.0f, 0, {})) << "another button's release";
  ASSERT_TRUE(frames.state().route_pointer_up_to_frame(300.0f, 300.0f, 2, {}));
  EXPECT_EQ(frames.frame(later)->input->pressed_buttons, 0u);
  EXPECT_FALSE(frames.state().route_pointer_up_to_frame(300.0f, 300.0f, 2, {}));
  ASSERT_TRUE(frames.state().route_pointer_down_to_frame(20.0f, 20.0f, 0, {}));
  EXPECT_EQ(frames.state().focused_frame, a);
  EXPECT_EQ(frames.journal->back(), "frame" + std::to_string(a) + ":tick");
}

TEST(RunnerFramesTest, WindowPressAndReleaseOverAFrameReachOnlyTheFramePage) {
  FramesRunner frames(
      "<body style='margin:0'><iframe srcdoc='<p>a</p>' style='position:absolute;left:20px;top:20px;"
      "width:100px;height:100px;border:0'></iframe><div style='height:400px'></div></body>");
  frames.state().create_frame_runtimes();
  ASSERT_EQ(frames.state().frame_runtimes.size(), 1u);
  const uint32_t id = frames.state().frame_runtimes[0].frame_id;
  const std::shared_ptr<PageInput> frame_input = frames.state().frame_runtimes[0].input;
  ASSERT_NE(frame_input, nullptr);
  PageInput& page_input = frames.state().page->input();

  frames.state().page_input_event(button_event(SDL_MOUSEBUTTONDOWN, 120, 120));
  EXPECT_EQ(frame_input->pressed_buttons, 1u) << "the bottom-right corner of the content box is the frame's";
  EXPECT_EQ(page_input.pressed_buttons, 0u) << "the page sees nothing of a press a frame took";
  EXPECT_EQ(frames.state().focused_frame, id);
  frames.state().page_input_event(button_event(SDL_MOUSEBUTTONUP, 400, 300));
  EXPECT_EQ(frame_input->pressed_buttons, 0u);
  EXPECT_EQ(page_input.pressed_buttons, 0u);

  frames.state().page_input_event(button_event(SDL_MOUSEBUTTONDOWN, 121, 60));
  EXPECT_EQ(frame_input->pressed_buttons, 0u);
  EXPECT_EQ(page_input.pressed_buttons, 1u) << "one px beyond the frame, the page takes the press";
  frames.state().page_input_event(button_event(SDL_MOUSEBUTTONUP, 121, 60));
  EXPECT_EQ(page_input.pressed_buttons, 0u);
}

// A frame at (20, 20), 100 × 100, whose document starts with a button of 80 × 30 at its origin.
constexpr const char* kFramedButton =
    "<body style='margin:0'><iframe id=f srcdoc=\"<body style='margin:0'><button id=b style='display:block;"
    "width:80px;height:30px;border:0;padding:0;margin:0'>b</button></body>\" "
    "style='position:absolute;left:20px;top:20px;width:100px;height:100px;border:0'></iframe></body>";

TEST(RunnerFramesTest, HeldPressFollowsItsFrameElementWhereverThePointerAndTheFrameGo) {
  FramesRunner frames(kFramedButton);
  RunnerState& state = frames.state();
  state.create_frame_runtimes();
  ASSERT_EQ(state.frame_runtimes.size(), 1u);
  const std::shared_ptr<PageInput> input = state.frame_runtimes[0].input;
  const std::string button = node_key(state.frame_runtimes[0], "b");
  PageInput& page_input = state.page->input();

  state.page_input_event(motion_event(30, 35));
  EXPECT_TRUE(pointer_records(*input).empty()) << "without a held press, moves stay with the page";
  state.page_input_event(button_event(SDL_MOUSEBUTTONDOWN, 30, 35));
  ASSERT_TRUE(state.pointer_frame.has_value());
  EXPECT_EQ(state.pointer_frame->target, button);
  EXPECT_EQ(pointer_records(*input),
            (std::vector<std::string>{"pointerdown@" + button + " client=(10,15) offset=(10,15)",
                                      "mousedown@" + button + " client=(10,15) offset=(10,15)"}))
      << "the press lands on the frame document's element under the point";

  // The frame moves away under the held press, and the pointer leaves it.
  EXPECT_NE(testing::eval(*frames.runner, "document.getElementById('f').style.left = '300px'; 'ok'"), "threw");
  state.commit_page_writes();
  const std::size_t page_moves = pointer_records(page_input).size();
  state.page_input_event(motion_event(500, 400));
  state.page_input_event(button_event(SDL_MOUSEBUTTONUP, 500, 400));
  const std::vector<std::string> after = pointer_records(*input);
  ASSERT_EQ(after.size(), 6u) << ::testing::PrintToString(after);
  EXPECT_EQ(after[2], "pointermove@" + button + " client=(200,380) offset=(200,380)")
      << "the point is taken in the frame where it is now";
  EXPECT_EQ(after[4], "pointerup@" + button + " client=(200,380) offset=(200,380)");
  EXPECT_EQ(pointer_records(page_input).size(), page_moves) << "the page sees nothing of the held press";
  EXPECT_FALSE(state.pointer_frame.has_value()) << "the release ends the hold";
  EXPECT_FALSE(state.route_pointer_move_to_frame(500.0f, 400.0f, {}));

  // A frame retired under a held press takes its hold and its hit list with it.
  ASSERT_TRUE(state.route_pointer_down_to_frame(310.0f, 30.0f, 0, {}));
  EXPECT_EQ(state.pointer_frame->target, button);
  EXPECT_EQ(state.frame_hit_lists.size(), 1u);
  EXPECT_NE(testing::eval(*frames.runner, "document.getElementById('f').remove(); 'ok'"), "threw");
  state.commit_page_writes();
  ::testing::internal::CaptureStderr();
  state.tick_all_frame_runtimes();
  (void)::testing::internal::GetCapturedStderr();
  EXPECT_FALSE(state.pointer_frame.has_value());
  EXPECT_TRUE(state.frame_hit_lists.empty());
  EXPECT_FALSE(state.route_pointer_move_to_frame(310.0f, 30.0f, {}));
  EXPECT_FALSE(state.route_pointer_up_to_frame(310.0f, 30.0f, 0, {}));
}

TEST(RunnerFramesTest, PrimaryPressIntoAFrameBlursThePageOnce) {
  FramesRunner frames(std::string(kFramedButton) + "<input id=i style='position:absolute;left:300px;top:0'>");
  RunnerState& state = frames.state();
  state.create_frame_runtimes();
  ASSERT_EQ(state.frame_runtimes.size(), 1u);
  const uint32_t id = state.frame_runtimes[0].frame_id;
  ASSERT_EQ(testing::eval(*frames.runner, "var blurs = 0, i = document.getElementById('i');"
                                          "i.addEventListener('blur', function () { blurs++; }); i.focus();"
                                          "String(document.activeElement === i)"),
            "true");
  const auto click = [&](Uint8 which) {
    state.page_input_event(button_event(SDL_MOUSEBUTTONDOWN, 30, 35, which));
    state.page_input_event(button_event(SDL_MOUSEBUTTONUP, 30, 35, which));
  };
  click(SDL_BUTTON_RIGHT);
  EXPECT_EQ(testing::eval(*frames.runner, "blurs + ' ' + (document.activeElement === i)"), "0 true")
      << "a secondary press leaves the focus where it is";
  click(SDL_BUTTON_LEFT);
  EXPECT_EQ(state.focused_frame, id);
  EXPECT_EQ(testing::eval(*frames.runner, "blurs + ' ' + (document.activeElement === i)"), "1 false")
      << "the page heard of the blur at the press";
  click(SDL_BUTTON_LEFT);
  EXPECT_EQ(testing::eval(*frames.runner, "String(blurs)"), "1") << "the frame had the focus already";
}

TEST(RunnerFramesTest, FrameHitListIsInFrameCoordinatesAndFollowsItsWindowScroll) {
  FramesRunner frames(
      "<body style='margin:0'><iframe srcdoc=\"<body style='margin:0'><div style='height:400px'></div>"
      "<button id=low style='display:block;width:80px;height:40px;border:0;padding:0;margin:0'>low</button>"
      "</body>\" style='position:absolute;left:20px;top:20px;width:100px;height:100px;border:0'></iframe></body>");
  RunnerState& state = frames.state();
  state.create_frame_runtimes();
  ASSERT_EQ(state.frame_runtimes.size(), 1u);
  FrameRuntime& frame = state.frame_runtimes[0];
  const std::string low = node_key(frame, "low");
  ASSERT_TRUE(state.route_pointer_down_to_frame(30.0f, 90.0f, 0, {}));
  EXPECT_NE(state.pointer_frame->target, low) << "the button lies below the frame's viewport";
  ASSERT_TRUE(state.route_pointer_up_to_frame(30.0f, 90.0f, 0, {}));

  // The document is 440 px tall in a 100 px viewport.
  EXPECT_EQ(state.set_frame_window_scroll(frame, -10.0f, 1e9f), (std::pair{0.0f, 340.0f}));
  (void)frame.input->events.take_all();
  ASSERT_TRUE(state.route_pointer_down_to_frame(30.0f, 90.0f, 0, {}));
  EXPECT_EQ(state.pointer_frame->target, low);
  EXPECT_EQ(pointer_records(*frame.input).front(), "pointerdown@" + low + " client=(10,70) offset=(10,10)");
}

TEST(RunnerFramesTest, PageScriptsReachTheRunnersFramesWhoseHitListsFollowTheirCommits) {
  auto runner = testing::runner_showing(kFramedButton);
  RunnerState& state = *runner->state;
  EXPECT_EQ(testing::eval(*runner, "var f = document.getElementById('f'); String(f.contentWindow)"), "null")
      << "no runtime yet";
  state.create_frame_runtimes();
  ASSERT_EQ(state.frame_runtimes.size(), 1u);
  EXPECT_EQ(testing::eval(*runner, "f.contentDocument.getElementById('b').textContent"), "b");
  const std::string button = node_key(state.frame_runtimes[0], "b");

  // A write through the page's proxy lands in the frame's document; the frame's commit moves its hit list.
  EXPECT_EQ(testing::eval(*runner, "f.contentDocument.getElementById('b').style.marginTop = '50px'; 'moved'"),
            "moved");
  ASSERT_TRUE(state.route_pointer_down_to_frame(30.0f, 80.0f, 0, {}));
  EXPECT_NE(state.pointer_frame->target, button) << "not before the frame committed";
  ASSERT_TRUE(state.route_pointer_up_to_frame(30.0f, 80.0f, 0, {}));
  state.tick_all_frame_runtimes();
  ASSERT_TRUE(state.route_pointer_down_to_frame(30.0f, 80.0f, 0, {}));
  EXPECT_EQ(state.pointer_frame->target, button);
  ASSERT_TRUE(state.route_pointer_up_to_frame(30.0f, 80.0f, 0, {}));

  EXPECT_NE(testing::eval(*runner, "f.remove(); 'ok'"), "threw");
  state.commit_page_writes();
  ::testing::internal::CaptureStderr();
  state.tick_all_frame_runtimes();
  (void)::testing::internal::GetCapturedStderr();
  EXPECT_EQ(testing::eval(*runner, "String(f.contentWindow)"), "null") << "a retired frame is reached no more";
}

// A frame's document has its own DOMContentLoaded and load; then its iframe gets a load event, which does not
// bubble; the page's load waits for both, as the browser orders them (its boxes.mjs on the same page).
TEST(RunnerFramesTest, AFramesLoadEventsComeBeforeItsIframesAndThePagesLoad) {
  auto runner = testing::runner_showing(
      "<body style='margin:0' onload=\"seen.push('page load')\"><script>var seen = [];"
      "document.addEventListener('DOMContentLoaded', () => seen.push('page DOMContentLoaded'));"
      "document.body.addEventListener('load', () => seen.push('bubbled'));</script>"
      "<iframe id=f onload=\"seen.push('iframe load after ' + this.contentWindow.seen.join(' then '))\" srcdoc=\""
      "<script>var seen = []; document.addEventListener('DOMContentLoaded', () => seen.push('frame DOMContentLoaded "
      "' + document.readyState)); addEventListener('load', () => seen.push('frame load ' + document.readyState));"
      "</script>\" style='width:100px;height:50px;border:0'></iframe></body>");
  RunnerState& state = *runner->state;
  state.frame_needed = true;
  state.handle_redraw();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (testing::eval(*runner, "seen.includes('page load')") != "true" &&
         std::chrono::steady_clock::now() < deadline) {
    state.about_to_wait_js_tick();
  }
  EXPECT_EQ(testing::eval(*runner, "seen.join()"),
            "page DOMContentLoaded,iframe load after frame DOMContentLoaded interactive then frame load complete,"
            "page load");
}

TEST(RunnerFramesTest, FrameScriptsReadTheirOwnLayoutAndScrollTheirWindow) {
  auto runner = testing::runner_showing(
      "<body style='margin:0'><iframe srcdoc=\"<body style='margin:0'><div style='height:400px'></div></body>\" "
      "style='position:absolute;left:20px;top:20px;width:100px;height:100px;border:0'></iframe></body>");
  RunnerState& state = *runner->state;
  state.create_frame_runtimes();
  ASSERT_EQ(state.frame_runtimes.size(), 1u);
  const auto in_frame = [&](const std::string& script) {
    return state.frame_runtimes[0].runtime->eval_to_string(script).value_or("threw");
  };
  EXPECT_EQ(in_frame("var p = document.createElement('p'); p.id = 'late'; p.style.cssText = 'margin:0;height:40px';"
                     "document.body.appendChild(p); p.offsetHeight + ' ' + p.offsetTop"),
            "40 400")
      << "a read right after a write sees the frame document laid out";

  // The document is now 440 px tall in a 100 px viewport.
  EXPECT_EQ(in_frame("scrollTo(-10, 1e9); 'asked'"), "asked");
  state.tick_all_frame_runtimes();
  const FrameRuntime& frame = state.frame_runtimes[0];
  EXPECT_EQ((std::pair{frame.scroll_x, frame.scroll_y}), (std::pair{0.0f, 340.0f}));
  EXPECT_EQ(in_frame("scrollX + ' ' + scrollY"), "0 340");
  // The element the read committed is in the frame's hit list, where the scroll put it.
  ASSERT_TRUE(state.route_pointer_down_to_frame(30.0f, 90.0f, 0, {}));
  EXPECT_EQ(state.pointer_frame->target, node_key(state.frame_runtimes[0], "late"));
}

// What the frame pass is handed for the page's inline frames: the words of their text runs, and the scroll
// offsets of their viewport layers, from every frame the runner draws.
struct PaintedFrames {
  std::vector<std::string> texts;
  std::vector<float> viewport_offsets_y;
};

void record_painted_frames(FakeRunner& runner, PaintedFrames& painted) {
  runner.renderer->on_frame = [&painted](const FrameRequest& request) {
    std::string text;
    if (request.web.page != nullptr && request.web.page->stream.commands) {
      for (const web::WebPaintCommand& command : *request.web.page->stream.commands) {
        const auto* frame = web::command_as<web::paint_command::Iframe>(command);
        if (frame == nullptr || !frame->get().stream || !frame->get().stream->commands) continue;
        for (const web::WebPaintCommand& inner : *frame->get().stream->commands) {
          const auto* run = web::command_as<web::paint_command::TextRun>(inner);
          if (run == nullptr) continue;
          for (const web::PositionedTextFragment& fragment : run->get().runs) {
            text += std::string(fragment.text.view()) + " ";
          }
        }
      }
    }
    painted.texts.push_back(text);
    if (request.state == nullptr || request.scroll == nullptr) return;
    const RecordedWebFrame recorded = record_web_frame(*request.state, *request.scroll, request.web);
    // A recording drawn again takes the frame's offsets for its layers' scroll keys.
    const auto visit = [&painted](const zog::draw::DrawList& list, const zog::draw::ScrollOffsets* offsets) {
      for (const zog::draw::DrawCmd& cmd : list) {
        const auto* layer = std::get_if<zog::draw::BeginScrollLayer>(&cmd);
        if (layer == nullptr || layer->layer_id.rfind("web/", 0) != 0 || !layer->layer_id.ends_with("/viewport")) {
          continue;
        }
        const auto given = offsets != nullptr ? offsets->find(layer->scroll_key) : zog::draw::ScrollOffsets::const_iterator{};
        painted.viewport_offsets_y.push_back(offsets != nullptr && given != offsets->end() ? given->second.y
                                                                                            : layer->offset.y);
      }
    };
    visit(recorded.painter.commands, nullptr);
    for (const zog::draw::DrawCmd& cmd : recorded.painter.commands) {
      const auto* retained = std::get_if<zog::draw::RetainedScene>(&cmd);
      if (retained != nullptr && retained->scene && retained->scene->commands) {
        visit(*retained->scene->commands, retained->offsets.get());
      }
    }
  };
}

constexpr const char* kScriptedFrame =
    "<body style='margin:0'><iframe srcdoc=\"<body style='margin:0'><p>fetched</p><div style='height:400px'></div>"
    "<script>var p = document.createElement('p'); p.textContent = 'scripted'; document.body.appendChild(p);"
    "</script></body>\" style='position:absolute;left:20px;top:20px;width:100px;height:100px;border:0'></iframe>"
    "</body>";

TEST(RunnerFramesTest, FramePassPaintsTheFramesLiveDocumentWithItsScriptsChanges) {
  auto runner = testing::runner_showing(kScriptedFrame);
  RunnerState& state = *runner->state;
  PaintedFrames painted;
  record_painted_frames(*runner, painted);
  state.handle_redraw();
  ASSERT_FALSE(painted.texts.empty());
  EXPECT_NE(painted.texts.back().find("fetched"), std::string::npos) << "no runtime yet: the fetched document";
  EXPECT_EQ(painted.texts.back().find("scripted"), std::string::npos);

  state.create_frame_runtimes();
  ASSERT_EQ(state.frame_runtimes.size(), 1u);
  state.tick_all_frame_runtimes();
  state.handle_redraw();
  EXPECT_NE(painted.texts.back().find("scripted"), std::string::npos) << painted.texts.back();
  EXPECT_NE(painted.texts.back().find("fetched"), std::string::npos);

  // A later script change reaches the next frame once the frame committed it.
  EXPECT_EQ(state.frame_runtimes[0].runtime->eval_to_string("p.textContent = 'rewritten'; 'ok'").value_or("threw"),
            "ok");
  state.tick_all_frame_runtimes();
  state.handle_redraw();
  EXPECT_NE(painted.texts.back().find("rewritten"), std::string::npos) << painted.texts.back();
  EXPECT_EQ(painted.texts.back().find("scripted"), std::string::npos) << painted.texts.back();

  // The page's own commits leave the iframe to its runtime's document.
  EXPECT_NE(testing::eval(*runner, "document.body.appendChild(document.createElement('div')); 'ok'"), "threw");
  state.commit_page_writes();
  state.handle_redraw();
  EXPECT_NE(painted.texts.back().find("rewritten"), std::string::npos) << painted.texts.back();
}

// The frame's root box after its scripts' writes, read at once and after the frame's commit: its document's
// height as laid out then (400 px, two paragraphs of 18 px and their margins, 500), never the height before.
TEST(RunnerFramesTest, TheFramesRootReadsTheLayoutAfterItsScriptsWrites) {
  auto runner = testing::runner_showing(kScriptedFrame);
  RunnerState& state = *runner->state;
  state.create_frame_runtimes();
  ASSERT_EQ(state.frame_runtimes.size(), 1u);
  const auto in_frame = [&](const std::string& script) {
    return state.frame_runtimes[0].runtime->eval_to_string(script).value_or("threw");
  };
  state.tick_all_frame_runtimes();
  state.handle_redraw();
  EXPECT_EQ(in_frame("document.querySelectorAll('p').length + ' ' + document.documentElement.offsetHeight"), "2 500");
  EXPECT_EQ(in_frame("var q = document.createElement('p'); q.textContent = 'more'; document.body.appendChild(q);"
                     "document.documentElement.offsetHeight"),
            "534");
}

TEST(RunnerFramesTest, FrameWindowScrollMovesWhatTheFramePassPaints) {
  auto runner = testing::runner_showing(kScriptedFrame);
  RunnerState& state = *runner->state;
  PaintedFrames painted;
  record_painted_frames(*runner, painted);
  state.create_frame_runtimes();
  ASSERT_EQ(state.frame_runtimes.size(), 1u);
  const auto in_frame = [&](const std::string& script) {
    return state.frame_runtimes[0].runtime->eval_to_string(script).value_or("threw");
  };
  state.tick_all_frame_runtimes();
  // Asked for before the frame was ever painted: its first paint shows it.
  EXPECT_EQ(in_frame("scrollTo(0, 100); 'asked'"), "asked");
  state.tick_all_frame_runtimes();
  state.handle_redraw();
  ASSERT_EQ(painted.viewport_offsets_y.size(), 1u);
  EXPECT_FLOAT_EQ(painted.viewport_offsets_y.back(), 100.0f);

  // The document's root box is 500 px tall (400 px, two paragraphs and their margins) in a 100 px viewport: the
  // scroll stops at its end, 400, the last paragraph's bottom margin included though it paints nothing, and the
  // frame pass stops there too, in this frame and the next.
  EXPECT_EQ(in_frame("scrollTo(0, 1e9); 'asked'"), "asked");
  state.tick_all_frame_runtimes();
  EXPECT_FLOAT_EQ(state.frame_runtimes[0].scroll_y, 400.0f);
  EXPECT_EQ(in_frame("String(scrollY)"), "400");
  state.handle_redraw();
  state.handle_redraw();
  ASSERT_EQ(painted.viewport_offsets_y.size(), 3u);
  EXPECT_FLOAT_EQ(painted.viewport_offsets_y[1], 400.0f);
  EXPECT_FLOAT_EQ(painted.viewport_offsets_y[2], 400.0f);

  EXPECT_EQ(in_frame("scrollTo(0, 0); 'asked'"), "asked");
  state.tick_all_frame_runtimes();
  state.handle_redraw();
  ASSERT_EQ(painted.viewport_offsets_y.size(), 4u);
  EXPECT_FLOAT_EQ(painted.viewport_offsets_y.back(), 0.0f);
}

// A frame at (20, 20), 100 × 100, over a page 1000 px tall: the frame's document is 400 px tall, with a box of
// 50 px at its top that scrolls 200 px of its own.
constexpr const char* kWheelFrames =
    "<body style='margin:0'><div style='height:1000px;background:#eee'></div><iframe srcdoc=\"<body style='margin:0'>"
    "<div id=box style='height:50px;overflow:auto'><div style='height:200px'></div></div>"
    "<div style='height:350px'></div><script>var scrolls = 0, boxed = 0, wheels = 0, cancel = false;"
    "addEventListener('scroll', function () { scrolls++; });"
    "document.getElementById('box').addEventListener('scroll', function () { boxed++; });"
    "addEventListener('wheel', function (e) { wheels++; if (cancel) e.preventDefault(); }, {passive: false});"
    "</script></body>\" style='position:absolute;left:20px;top:20px;width:100px;height:100px;border:0'>"
    "</iframe></body>";

TEST(RunnerFramesTest, WheelOverAFrameScrollsTheFramePageWhichSeesItsOwnPosition) {
  auto runner = testing::runner_showing(kWheelFrames);
  RunnerState& state = *runner->state;
  state.create_frame_runtimes();
  ASSERT_EQ(state.frame_runtimes.size(), 1u);
  state.tick_all_frame_runtimes();
  // The page's extent is known from its first frame (the tall box paints, so the painted extent holds it).
  runner->renderer->on_frame = [](const FrameRequest& request) {
    if (request.state != nullptr && request.scroll != nullptr) {
      (void)record_web_frame(*request.state, *request.scroll, request.web);
    }
  };
  state.handle_redraw();
  const auto in_frame = [&](const std::string& script) {
    return state.frame_runtimes[0].runtime->eval_to_string(script).value_or("threw");
  };
  const auto wheel_at = [&](int x, int y, float notches) {
    state.page_input_event(motion_event(x, y));
    state.page_input_event(wheel_event(notches));
    state.tick_all_frame_runtimes();
  };
  const float page_before = state.content_scroll().target_y;

  // Below the box: the frame's window scrolls by the notch's 100 px, and its page reads the new position.
  wheel_at(60, 100, -1.0f);
  EXPECT_FLOAT_EQ(state.frame_runtimes[0].scroll_y, 100.0f);
  EXPECT_EQ(in_frame("scrollY + ' ' + scrolls + ' ' + wheels"), "100 1 1");
  EXPECT_FLOAT_EQ(state.content_scroll().target_y, page_before) << "the page under the frame stays";

  // Scrolled back to the top: over the box, the box scrolls, not the window.
  wheel_at(60, 100, 1.0f);
  ASSERT_EQ(in_frame("scrollY"), "0");
  wheel_at(60, 40, -1.0f);
  EXPECT_EQ(in_frame("document.getElementById('box').scrollTop + ' ' + boxed + ' ' + scrollY"), "100 1 0");

  // A listener that cancels the wheel keeps everything where it is.
  ASSERT_EQ(in_frame("cancel = true; 'ok'"), "ok");
  wheel_at(60, 100, -1.0f);
  EXPECT_EQ(in_frame("scrollY + ' ' + wheels"), "0 4");
  ASSERT_EQ(in_frame("cancel = false; 'ok'"), "ok");

  // At the frame's end (300 px), the step passes on to the page.
  for (int i = 0; i < 4; ++i) wheel_at(60, 100, -1.0f);
  EXPECT_FLOAT_EQ(state.frame_runtimes[0].scroll_y, 300.0f);
  EXPECT_EQ(in_frame("scrollY"), "300");
  EXPECT_GT(state.content_scroll().target_y, page_before);
}

}  // namespace
}  // namespace morva::scene


namespace morva::scene {
namespace {

using namespace std::chrono_literals;

// A scripted frame whose box slides 200 px in one second; the frame and the page each count the animation events
// their own listeners receive.
constexpr const char* kAnimatedFrame =
    "<body style='margin:0'><iframe srcdoc=\"<body style='margin:0'><style>@keyframes slide { from { left: 0 }"
    " to { left: 200px } } #box { position: relative; width: 10px; height: 10px; animation: slide 1s linear }"
    "</style><div id='box'></div><script>var seen = []; var box = document.getElementById('box');"
    "box.addEventListener('animationstart', function () { seen.push('start'); });"
    "box.addEventListener('animationend', function () { seen.push('end'); });</script></body>\""
    " style='width:400px;height:100px;border:0'></iframe><script>var heard = 0;"
    "document.addEventListener('animationstart', function () { heard++; });"
    "document.addEventListener('animationend', function () { heard++; });</script></body>";

TEST(RunnerFramesTest, AFramesAnimationRunsInItsOwnDocumentByTheFrameClockAndTellsOnlyItsOwnPage) {
  auto runner = testing::runner_showing(kAnimatedFrame);
  RunnerState& state = *runner->state;
  state.create_frame_runtimes();
  ASSERT_EQ(state.frame_runtimes.size(), 1u);
  const auto frame = [&]() -> FrameRuntime& { return state.frame_runtimes.at(0); };
  ASSERT_TRUE(frame().documents && frame().animations);
  const web::NodeId box = frame().documents->document.borrow()->id_index.at("box");
  const auto x = [&] { return web::geometry(*frame().documents->document.borrow(), box).x; };
  const auto redraw = [&] {
    state.frame_needed = true;
    state.handle_redraw();
  };

  FrameClock::set_manual(FrameClock::Clock::now());
  state.tick_all_frame_runtimes();
  redraw();
  const float start = x();
  EXPECT_TRUE(state.frame_needed) << "a running animation asks for the next frame";
  FrameClock::advance_manual(250ms);
  redraw();
  EXPECT_NEAR(x() - start, 50.0f, 1.0f);
  FrameClock::advance_manual(250ms);
  redraw();
  EXPECT_NEAR(x() - start, 100.0f, 1.0f);
  FrameClock::advance_manual(600ms);
  redraw();
  FrameClock::use_steady();
  EXPECT_FALSE(state.frame_needed) << "no frames are asked for once it ended";
  EXPECT_FLOAT_EQ(x(), start) << "without a fill the box is back in its place";

  state.tick_all_frame_runtimes();
  EXPECT_EQ(frame().runtime->eval_to_string("seen.join()").value_or("threw"), "start,end");
  state.about_to_wait_js_tick();
  EXPECT_EQ(testing::eval(*runner, "heard"), "0") << "the page hears nothing of its frame's animation";
}

// The window's scale is the page's and its frames' devicePixelRatio from their first script on, and a change of
// scale reaches both.
TEST(RunnerFramesTest, ThePageAndItsFramesReadTheWindowsScaleAsTheirDevicePixelRatio) {
  constexpr const char* kRatioPage =
      "<body><iframe srcdoc=\"<script>var first = devicePixelRatio;</script>\" style='width:100px;height:100px'>"
      "</iframe><script>var first = devicePixelRatio;</script></body>";
  auto runner = testing::runner_showing(kRatioPage, true, [](FakeRunner& fake) { fake.state->scale_factor = 2; });
  RunnerState& state = *runner->state;
  state.create_frame_runtimes();
  ASSERT_EQ(state.frame_runtimes.size(), 1u);
  const auto in_frame = [&](const std::string& script) {
    return state.frame_runtimes[0].runtime->eval_to_string(script).value_or("threw");
  };
  EXPECT_EQ(testing::eval(*runner, "first + ' ' + devicePixelRatio"), "2 2");
  EXPECT_EQ(in_frame("first + ' ' + devicePixelRatio"), "2 2");

  state.scale_factor = 1.5f;
  state.tell_device_pixel_ratio();
  EXPECT_EQ(testing::eval(*runner, "devicePixelRatio"), "1.5");
  EXPECT_EQ(in_frame("devicePixelRatio"), "1.5");
}

}  // namespace
}  // namespace morva::scene
