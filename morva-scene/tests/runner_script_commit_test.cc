// What a script tick leaves for the runner: the layout a script's read commits, the scrolls scripts queue
// (window.scrollTo, scrollIntoView) applied to the page's scroll with their "scroll" events, and a form POST
// repeated while its answer is loading.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <optional>
#include <string_view>
#include <utility>
#include <memory>
#include <string>
#include <vector>

#include "morva-base/env.h"
#include "morva-base/json/json.h"
#include "morva-base/testing/temp_dir.h"
#include "morva-scene/page/navigation/app_location.h"
#include "morva-scene/page/navigation/shell_state.h"
#include "morva-scene/tests/runner_page_fixture.h"
#include "morva-scene/window/frame_timing.h"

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

TEST(RunnerScriptCommitTest, EachCommitWritesOneCommitRecordToThePerformanceTrace) {
  base::testing::TempDir dir;
  const std::string trace = (dir.path() / "trace.jsonl").string();
  base::env_set("MORVA_PERF_TRACE_OUT", trace);
  auto runner = runner_showing(
      "<!doctype html><body style='margin:0'><div id=box></div><script>window.ready = 1;</script></body>");
  ASSERT_NE(runner->state->page_runtime, nullptr);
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
  ASSERT_NE(frame_timing_log(), nullptr);
  const std::size_t before = commits().size();
  (void)eval(*runner, "document.getElementById('box').style.height = '12px';");
  EXPECT_TRUE(runner->state->commit_page_writes());
  EXPECT_FALSE(runner->state->commit_page_writes()) << "nothing left to commit";
  const std::vector<base::json::Json> after = commits();
  ASSERT_EQ(after.size(), before + 1);
  std::vector<std::string> keys;
  for (const auto& [key, value] : after.back().items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"dur_us", "viewport_w", "viewport_h", "full_relayout", "partial_roots",
                                            "paint_only", "did_relayout", "generation", "ev", "t_us"}));
  EXPECT_EQ(after.back()["viewport_w"], 800);
  EXPECT_EQ(after.back()["generation"], runner->state->document_generation);
}

TEST(RunnerScriptCommitTest, APostRepeatedWhileItsAnswerLoadsIsSentOnce) {
  FakeRunner runner;
  runner.state->page = std::make_unique<Page>("https://app.test/index.html", web::ViewDocument(), web::PaintTable(),
                                              "", std::vector<PageSheet>());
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
