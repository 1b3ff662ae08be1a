// What a script tick leaves for the runner: the layout a script's read commits, the scrolls scripts queue
// (window.scrollTo, scrollIntoView) applied to the page's scroll with their "scroll" events, and a form POST
// repeated while its answer is loading.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string_view>
#include <utility>
#include <memory>
#include <string>
#include <vector>

#include "morva-base/env.h"
#include "morva-base/json/json.h"
#include "morva-base/testing/log_capture.h"
#include "morva-base/testing/temp_dir.h"
#include "morva-scene/animation/frame_clock.h"
#include "morva-scene/page/navigation/app_location.h"
#include "morva-scene/page/navigation/shell_state.h"
#include "morva-scene/tests/runner_page_fixture.h"
#include "morva-scene/tests/sdl_events.h"
#include "morva-scene/window/loop/frame_timing.h"
#include "morva-scene/window/frames/web_frame.h"

namespace morva::scene {
namespace {

using testing::FakeRunner;
using testing::eval;
using testing::runner_showing;

// A page 2000 px high with a box 1050 px down, a scroll container 30 px high holding 100 px, and listeners
// counting the window's and the container's scroll events.
constexpr const char* kTallPage =
    "<!doctype html><body style='margin:0'>"
    "<div id=outer style='overflow:auto;height:30px'><div id=first style='height:10px'></div>"
    "<div style='height:90px'></div></div>"
    "<div style='height:1020px'></div><div id=low style='height:10px'></div><div style='height:940px'></div>"
    "<script>window.scrolls = 0; window.addEventListener('scroll', () => { window.scrolls++; });"
    "window.inner = 0; document.getElementById('outer').addEventListener('scroll', () => { window.inner++; });"
    "</script></body>";

// The first frame is drawn (it measures the page), then the staged work of the first ticks runs.
void settle(FakeRunner& runner) {
  runner.state->frame_needed = true;
  runner.state->handle_redraw();
  for (int i = 0; i < 3; ++i) runner.state->about_to_wait_js_tick();
}

void tick_twice(FakeRunner& runner) {
  runner.state->about_to_wait_js_tick();  // applies the queued scrolls
  runner.state->about_to_wait_js_tick();  // delivers their events
}

TEST(RunnerScriptCommitTest, AScriptReadsTheLaidOutHeightOfAParagraphItAppended) {
  auto runner = runner_showing("<!doctype html><body style='margin:0'><script>window.ready = 1;</script></body>");
  ASSERT_NE(runner->state->page_runtime, nullptr);
  EXPECT_EQ(eval(*runner,
                 "const p = document.createElement('p'); p.style.margin = '0'; p.style.height = '37px';"
                 "document.body.appendChild(p); p.offsetHeight"),
            "37");
}

TEST(RunnerScriptCommitTest, AWindowScrollIsClampedToThePageAndABurstGivesOneEvent) {
  auto runner = runner_showing(kTallPage);
  ASSERT_NE(runner->state->page_runtime, nullptr);
  settle(*runner);
  runner->state->page->scroll.animating = true;  // a smooth scroll under way stops where the script puts it
  (void)eval(*runner, "scrollTo(10000, 10000); scrollTo(10000, 10000);");
  tick_twice(*runner);
  const float max_y = 2000 - runner->state->zone_layout.viewport.height;
  EXPECT_EQ(runner->state->page->scroll.y, max_y);
  EXPECT_EQ(runner->state->page->scroll.target_y, max_y);
  EXPECT_FALSE(runner->state->page->scroll.animating);
  EXPECT_EQ(eval(*runner, "window.scrolls"), "1");
  EXPECT_EQ(eval(*runner, "scrollY"), std::to_string(static_cast<int>(max_y)));
}

TEST(RunnerScriptCommitTest, ScrollIntoViewWithoutAScrollingAncestorScrollsThePage) {
  auto runner = runner_showing(kTallPage);
  ASSERT_NE(runner->state->page_runtime, nullptr);
  settle(*runner);
  (void)eval(*runner, "document.getElementById('low').scrollIntoView()");
  tick_twice(*runner);
  EXPECT_EQ(runner->state->page->scroll.y, 1050);
  EXPECT_EQ(eval(*runner, "window.scrolls"), "1");
  EXPECT_EQ(eval(*runner, "window.inner"), "0");
}

TEST(RunnerScriptCommitTest, ScrollIntoViewNearestOnAVisibleChildKeepsItsContainersOffset) {
  auto runner = runner_showing(kTallPage);
  ASSERT_NE(runner->state->page_runtime, nullptr);
  settle(*runner);
  (void)eval(*runner, "document.getElementById('first').scrollIntoView({block: 'nearest'})");
  tick_twice(*runner);
  EXPECT_EQ(eval(*runner, "document.getElementById('outer').scrollTop"), "0");
  EXPECT_EQ(eval(*runner, "window.inner"), "1") << "the container still reports its scroll";
  EXPECT_EQ(runner->state->page->scroll.y, 0);
}

// A page whose only tall box paints nothing (no background, no text at its bottom): what was painted ends at
// the top, what was laid out 3000 px down.
constexpr const char* kUnpaintedTallPage =
    "<!doctype html><body style='margin:0'><p style='margin:0;height:20px'>top</p>"
    "<div style='height:2980px'></div><script>window.ready = 1;</script></body>";

TEST(RunnerScriptCommitTest, WheelFrameAndScriptScrollTheWholeLaidOutPageWhetherItPaintsOrNot) {
  auto runner = runner_showing(kUnpaintedTallPage);
  ASSERT_NE(runner->state->page_runtime, nullptr);
  RunnerState& state = *runner->state;
  runner->renderer->on_frame = [](const FrameRequest& request) {
    if (request.state != nullptr && request.scroll != nullptr) {
      (void)record_web_frame(*request.state, *request.scroll, request.web);
    }
  };
  settle(*runner);
  const float max_y = 3000 - state.zone_layout.viewport.height;
  ASSERT_GT(max_y, 0);
  const auto draw = [&] {
    state.frame_needed = true;
    state.handle_redraw();
  };

  // The wheel goes all the way down, and the next frame keeps the page there.
  state.page_input_event(testing::motion_event(100, 100));
  for (int i = 0; i < 40; ++i) state.page_input_event(testing::wheel_event(-1.0f));
  EXPECT_FLOAT_EQ(state.content_scroll().target_y, max_y);
  state.content_scroll().y = state.content_scroll().target_y;
  state.content_scroll().animating = false;
  draw();
  EXPECT_FLOAT_EQ(state.content_scroll().y, max_y) << "the frame clamps to the painted extent";

  // A script's scroll stops at the same end, and one past it is clamped there by the frame as well.
  (void)eval(*runner, "scrollTo(0, 0)");
  tick_twice(*runner);
  ASSERT_FLOAT_EQ(state.content_scroll().y, 0);
  (void)eval(*runner, "scrollTo(0, 100000)");
  tick_twice(*runner);
  EXPECT_FLOAT_EQ(state.content_scroll().y, max_y);
  state.content_scroll().y = state.content_scroll().target_y = 100000;
  draw();
  EXPECT_FLOAT_EQ(state.content_scroll().y, max_y);
}

// One commit of a style write with the performance trace written to `trace`: what is wrong with the trace's
// "commit" records, empty when nothing is.
std::string commit_record_faults(const std::string& trace) {
  base::env_set("MORVA_PERF_TRACE_OUT", trace);
  auto runner = runner_showing(
      "<!doctype html><body style='margin:0'><div id=box></div><script>window.ready = 1;</script></body>");
  if (runner->state->page_runtime == nullptr) return "the page has no runtime";
  if (frame_timing_log() == nullptr) return "the performance trace is not open";
  const auto commits = [&] {
    frame_timing_log()->flush();
    std::vector<base::json::Json> found;
    std::ifstream in(trace);
    for (std::string line; std::getline(in, line);) {
      base::json::Json record = base::json::Json::parse(line, nullptr, false);
      if (!record.is_discarded() && record.value("ev", "") == "commit") found.push_back(std::move(record));
    }
    return found;
  };
  std::string faults;
  const std::size_t before = commits().size();
  (void)eval(*runner, "document.getElementById('box').style.height = '12px';");
  if (!runner->state->commit_page_writes()) faults += "the write committed nothing; ";
  if (runner->state->commit_page_writes()) faults += "a second commit found something left; ";
  const std::vector<base::json::Json> after = commits();
  if (after.size() != before + 1) return faults + "commit records: " + std::to_string(after.size() - before);
  std::vector<std::string> keys;
  for (const auto& [key, value] : after.back().items()) keys.push_back(key);
  const std::vector<std::string> expected{"dur_us",       "viewport_w", "viewport_h", "full_relayout", "partial_roots",
                                          "paint_only",   "did_relayout", "generation", "ev",          "t_us"};
  if (keys != expected) faults += "keys: " + after.back().dump() + "; ";
  const base::json::Json& record = after.back();
  if (record.value("viewport_w", 0.0) != 800.0) faults += "viewport_w: " + record.dump() + "; ";
  if (record.value("generation", std::uint64_t{0}) != runner->state->document_generation) {
    faults += "generation: " + record.dump() + "; ";
  }
  return faults;
}

// The trace is opened once per process, at its first use, from the variable as it is then: the records are
// checked in a process of their own, whatever ran before in this one.
// A box whose background goes from red to blue over 4 s, linearly, once a script adds a class; it keeps the names
// of the transition events it hears.
std::string script_transition_page() {
  std::ifstream in(std::string(MORVA_SCENE_PAGES) + "/script-transition.html");
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(RunnerScriptCommitTest, AClassAScriptAddsTransitionsAsAnyStyleChangeDoesAndTellsThePage) {
  using namespace std::chrono_literals;
  auto runner = runner_showing(script_transition_page());
  ASSERT_NE(runner->state->page_runtime, nullptr);
  RunnerState& state = *runner->state;
  const web::NodeId box = state.page->document().borrow()->id_index.at("box");
  const auto redraw = [&] {
    state.frame_needed = true;
    state.handle_redraw();
  };
  FrameClock::set_manual(FrameClock::Clock::now());
  settle(*runner);
  (void)eval(*runner, "turnOn()");
  state.about_to_wait_js_tick();  // commits the class
  redraw();                       // the transition's first frame
  EXPECT_TRUE(state.frame_needed) << "a running transition asks for the next frame";

  // The reference browser's colours at 1, 2 and 3 s, within 2 levels.
  struct Sample {
    int red;
    int blue;
  };
  for (const Sample& at : {Sample{191, 64}, Sample{128, 128}, Sample{64, 191}}) {
    FrameClock::advance_manual(1s);
    redraw();
    const css::ComputedStyle* painted = state.page->animations.overlay().find(box);
    ASSERT_NE(painted, nullptr) << "the box paints its transition's value";
    EXPECT_NEAR(painted->background_color.r, at.red, 2);
    EXPECT_NEAR(painted->background_color.b, at.blue, 2);
  }
  FrameClock::advance_manual(1100ms);
  redraw();
  FrameClock::use_steady();
  EXPECT_EQ(state.page->animations.overlay().find(box), nullptr) << "once ended the box paints its own style";
  state.about_to_wait_js_tick();
  EXPECT_EQ(eval(*runner, "seen.join()"),
            "transitionrun:background-color,transitionstart:background-color,transitionend:background-color");
}

TEST(RunnerScriptCommitTest, EachCommitWritesOneCommitRecordToThePerformanceTrace) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        const std::string faults = [] {
          base::testing::TempDir dir;
          return commit_record_faults((dir.path() / "trace.jsonl").string());
        }();
        std::fprintf(stderr, "%s\n", faults.empty() ? "records as expected" : faults.c_str());
        std::fflush(stderr);
        std::_Exit(faults.empty() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "records as expected");
}

TEST(RunnerScriptCommitTest, APostRepeatedWhileItsAnswerLoadsIsSentOnce) {
  FakeRunner runner;
  runner.state->page = std::make_unique<Page>("https://app.test/index.html", web::ViewDocument(), web::PaintTable());
  PageInput& input = runner.state->page->input();
  FormSubmissionRequest post;
  post.url = "https://app.test/save";
  post.method = FormMethod::Post;
  post.body = "a=1";
  post.field_count = 1;
  for (int i = 0; i < 2; ++i) {
    // The shell was moved elsewhere meanwhile: each submission shows the action loading again.
    set_shell_current_url("https://app.test/index.html");
    shell_state_set_loading(false);
    runner.state->sync_shell_state();
    const int syncs = runner.handler->shell_state_calls;
    runner.state->frame_needed = false;
    input.pending_form_submissions = {post};
    const morva::base::testing::ShownProgress shown{"web-form"};  // a submission's line is progress
    ::testing::internal::CaptureStderr();
    runner.state->take_page_navigations();
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("[web-form] host POST navigation: url=https://app.test/save fields=1 body_bytes=3"),
              std::string::npos)
        << log;
    const ShellStateSnapshot shell = shell_state_snapshot();
    EXPECT_EQ(shell.current_url, "https://app.test/save") << "submission " << i;
    EXPECT_TRUE(shell.loading) << "submission " << i;
    EXPECT_EQ(runner.handler->shell_state_calls, syncs + 1) << "submission " << i;
    EXPECT_TRUE(runner.state->frame_needed) << "submission " << i;
    EXPECT_FALSE(take_pending_shell_navigation().has_value()) << "the shell starts no second load";
  }
  EXPECT_EQ(*runner.submitted, (std::vector<std::string>{"https://app.test/save"}));
  EXPECT_EQ(runner.state->pending_web_url, "https://app.test/save");
}

TEST(RunnerScriptCommitTest, AnInteractivePageWithoutScriptsGetsARuntimeAndAStaticPageNone) {
  // A page whose only interactive part is a button, and no script.
  auto runner = runner_showing("<p id=p>text <button id=b>button</button></p>");
  ASSERT_NE(runner->state->page_runtime, nullptr);
  EXPECT_EQ(eval(*runner, "document.getElementById('b').textContent"), "button");
  const auto need = [&](bool scripts) {
    return page_runtime_need(*runner->state->page->document().borrow(), scripts);
  };
  EXPECT_EQ(need(false), PageRuntimeNeed::WithoutScripts) << "its scripts are not run: it has none";
  EXPECT_EQ(need(true), PageRuntimeNeed::RunScripts);
  EXPECT_NE(eval(*runner, "document.getElementById('b').remove(); 'ok'"), "threw");
  runner->state->commit_page_writes();
  EXPECT_EQ(need(false), PageRuntimeNeed::None) << "static text alone needs no runtime";
  EXPECT_NE(eval(*runner, "document.getElementById('p').setAttribute('onclick', 'void 0'); 'ok'"), "threw");
  runner->state->commit_page_writes();
  EXPECT_EQ(need(false), PageRuntimeNeed::RunScripts) << "an onclick attribute is a script";
  EXPECT_NE(eval(*runner, "var p = document.getElementById('p'); p.removeAttribute('onclick');"
                          " p.setAttribute('onload', 'void 0'); 'ok'"), "threw");
  runner->state->commit_page_writes();
  EXPECT_EQ(need(false), PageRuntimeNeed::RunScripts) << "so is any other event handler attribute";
}

TEST(AppLocationTest, TheLaunchLocationIsShownUnderTheAppsScheme) {
  const std::pair<std::optional<std::string_view>, std::string> cases[] = {
      {"/settings", "demo:/settings"}, {"settings", "demo:/settings"}, {" demo:/a ", "demo:/a"},
      {"other:/a", "demo:/"},          {"demo:a", "demo:/"},          {"   ", "demo:/"},
      {std::nullopt, "demo:/"},
  };
  for (const auto& [requested, expected] : cases) {
    EXPECT_EQ(app_location("demo", requested), expected) << requested.value_or("(unset)");
  }
  EXPECT_EQ(app_location(" ", "/settings"), std::nullopt);
}

}  // namespace
}  // namespace morva::scene
