// The shown page's iframes fetched from a loopback server through the runner's about-to-wait steps: a src is
// fetched once for every iframe that names it and stored on each, a src the page may not fetch is never asked for,
// and a nested frame's src inside a fetched frame is fetched against the frame's own URL.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <thread>

#include "morva-base/testing/log_capture.h"
#include "morva-base/testing/temp_dir.h"
#include "morva-base/url.h"
#include "morva-net/tests/loopback_server.h"
#include "morva-scene/tests/runner_page_fixture.h"
#include "morva-scene/window/runtimes/frame_runtimes.h"
#include "morva-web/paint/paint_output.h"

namespace morva::scene {
namespace {

using net::testing::LoopbackServer;
using testing::FakeRunner;
using net::testing::Reply;

// Runs the runner's iframe steps until `done` holds or five seconds pass.
template <class Done>
bool settle(FakeRunner& runner, Done done) {
  // The steady clock keeps the five-second limit unaffected by changes to the system time.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (std::chrono::steady_clock::now() < until) {
    (void)runner.state->apply_iframe_results();
    // Results go in before requests go out, so a frame document stored in this round is already in
    // place when the same round looks for srcs still to fetch.
    runner.state->request_iframe_documents();
    // The condition runs once per round, after both steps, and may do work of its own: some tests
    // below create frame runtimes inside it, because this loop does not.
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // Running out of time is reported rather than failed here, so callers assert on the result
  // before they read what they waited for.
  return false;
}

// The index counts the page's live iframe elements. Null stands for an index past the last iframe,
// a missing node and an iframe with nothing fetched alike. The pointer leads into the document and
// outlives the borrow taken here, so read it before the next step that may change the document.
const web::FetchedFrameSource* fetched(FakeRunner& runner, std::size_t index) {
  const auto document = runner.state->page->document().borrow();
  const auto iframes = document->live_elements(web::TagKind::Iframe);
  if (index >= iframes.size()) return nullptr;
  const web::ViewNode* node = document->node(iframes[index]);
  return node != nullptr && node->fetched_frame ? &*node->fetched_frame : nullptr;
}

// Four iframes cover the cases: indexes 0 and 1 share one src, index 2 has a scheme that is
// refused, and index 3 is about:blank.
TEST(RunnerIframeFetchTest, EqualSrcsAreFetchedOnceAndRefusedSrcsNever) {
  LoopbackServer server(net::testing::route_table({{"/frame.html", Reply{200, {{"Content-Type", "text/html"}},
                                                                          "<p>inside</p>"}}}));
  auto runner = testing::runner_showing_at(
      server.url("/page.html"),
      "<iframe src=frame.html></iframe><iframe src=frame.html></iframe><iframe src='ftp://files.test/x'></iframe>"
      "<iframe src='about:blank'></iframe><script>var shown = 1;</script>",
      true, [](FakeRunner&) {});
  ::testing::internal::CaptureStderr();
  // Waiting for both iframes matters: one stored document would not show that the single reply
  // reached the second.
  ASSERT_TRUE(settle(*runner, [&] { return fetched(*runner, 0) != nullptr && fetched(*runner, 1) != nullptr; }));
  const std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(fetched(*runner, 0)->html, "<p>inside</p>");
  // The source is kept under the src as the attribute spells it, not under the resolved URL.
  EXPECT_EQ(fetched(*runner, 1)->fetched_for, "frame.html");
  EXPECT_EQ(fetched(*runner, 2), nullptr);
  std::size_t frame_requests = 0;
  // Requests are counted by path, so any other request to the server does not disturb the count.
  // One is expected although two iframes name the file and the request step may have run in
  // several rounds.
  for (const auto& request : server.requests()) frame_requests += request.path == "/frame.html" ? 1 : 0;
  EXPECT_EQ(frame_requests, 1u);
  EXPECT_NE(log.find("[web-iframe] not fetching <iframe src=\"ftp://files.test/x\">: only http(s) iframe documents "
                     "are fetched"),
            std::string::npos)
      << log;
}

// Counts matches that do not overlap, since each search resumes past the whole match: "aa" occurs
// twice in "aaaa". The part must not be empty, or the search would not advance.
std::size_t occurrences(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

TEST(RunnerIframeFetchTest, SrcChangeRefetchesAndRetiresTheOldRuntimeAndRefusalIsToldOnce) {
  const morva::base::testing::ShownProgress shown{"web-iframe", "web-frame"};
  LoopbackServer server(net::testing::route_table(
      {{"/a.html", Reply{200, {{"Content-Type", "text/html"}}, "<p>a</p>"}},
       {"/b.html", Reply{200, {{"Content-Type", "text/html"}}, "<p>b</p>"}}}));
  // The journal is shared by the factory, the fake runtimes it makes and the test, so entries
  // remain readable after a runtime is retired.
  auto journal = std::make_shared<std::vector<std::string>>();
  auto runner = testing::runner_showing_at(
      server.url("/page.html"),
      "<iframe id=f src=a.html style='width:100px;height:50px'></iframe>"
      "<iframe src='ftp://files.test/x' style='width:100px;height:50px'></iframe><script>var shown = 1;</script>",
      true, [journal](FakeRunner& fake) {
        // This factory stands in for real frame runtimes and notes each one it makes as "made "
        // and its URL, which the counts at the end rely on.
        fake.state->frame_runtime_factory = [journal](const FrameRuntimeRequest& request)
            -> base::Result<std::unique_ptr<PageRuntimeDriver>> {
          journal->push_back("made " + request.source.url);
          return std::make_unique<testing::FakeRuntime>(request.source.url, journal);
        };
      });
  RunnerState& state = *runner->state;
  // Retired frames stay in the list with their gone flag set, so the search has to pass over them.
  // Ask again after each step instead of keeping the pointer, as the list may change.
  const auto live_frame = [&]() -> const FrameRuntime* {
    for (const FrameRuntime& frame : state.frame_runtimes) {
      if (!frame.gone) return &frame;
    }
    return nullptr;
  };
  ::testing::internal::CaptureStderr();
  ASSERT_TRUE(settle(*runner, [&] {
    state.create_frame_runtimes();
    return live_frame() != nullptr;
  }));
  const std::string a_url = server.url("/a.html");
  EXPECT_EQ(live_frame()->url, a_url);

  EXPECT_NE(testing::eval(*runner, "document.getElementById('f').src = 'b.html'; 'ok'"), "threw");
  // The commit brings the script's new src into the document, where the request step finds it.
  state.commit_page_writes();
  const std::string b_url = server.url("/b.html");
  // A live frame alone is not enough here, as the runtime of a.html may still be the live one; the
  // URL tells the two apart.
  ASSERT_TRUE(settle(*runner, [&] {
    state.create_frame_runtimes();
    return live_frame() != nullptr && live_frame()->url == b_url;
  }));
  const std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(occurrences(log, "navigated to b.html"), 1u) << log;
  // The refused iframe is met again in each round of both waits, yet its refusal is logged a
  // single time.
  EXPECT_EQ(occurrences(log, "[web-iframe] not fetching <iframe src=\"ftp://files.test/x\">"), 1u) << log;
  EXPECT_EQ(occurrences(log, "runtime for " + a_url), 1u) << log;
  std::size_t b_requests = 0;
  for (const auto& request : server.requests()) b_requests += request.path == "/b.html" ? 1 : 0;
  EXPECT_EQ(b_requests, 1u);
  // The old runtime is told that its page goes away exactly once, and the new document gets
  // exactly one runtime.
  EXPECT_EQ(std::count(journal->begin(), journal->end(), a_url + ":pagehide"), 1);
  EXPECT_EQ(std::count(journal->begin(), journal->end(), "made " + b_url), 1);
  std::size_t live = 0;
  for (const FrameRuntime& frame : state.frame_runtimes) live += frame.gone ? 0 : 1;
  EXPECT_EQ(live, 1u) << "the refused ftp frame gets no runtime";
}

// The page's load event waits for an iframe whose src document is still on its way, as it waits for a frame
// already running: the frame's load comes first, then its iframe's, then the page's (the browser's order).
TEST(RunnerIframeFetchTest, ThePagesLoadWaitsForAnIframeStillBeingFetched) {
  // The reply is held back for 400 ms, leaving the page time to fire its load too early if it did
  // not wait for the iframe.
  LoopbackServer server(net::testing::route_table(
      {{"/slow.html", Reply{200, {{"Content-Type", "text/html"}},
                            "<script>var seen = []; addEventListener('load', () => seen.push('frame load'));</script>",
                            std::chrono::milliseconds(400)}}}));
  // The page and the frame each have their own seen array. The iframe's handler copies the frame's
  // array into its entry, which proves that the frame's load had already run.
  auto runner = testing::runner_showing_at(
      server.url("/page.html"),
      "<body onload=\"seen.push('page load')\"><script>var seen = [];</script>"
      "<iframe src=slow.html onload=\"seen.push('iframe load after ' + this.contentWindow.seen)\" "
      "style='width:100px;height:50px'></iframe></body>",
      true, [](FakeRunner&) {});
  RunnerState& state = *runner->state;
  state.frame_needed = true;
  state.handle_redraw();
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // The loop ends at two entries, the iframe's and the page's; eval answers with text, hence the
  // comparison with "2". The settle helper does not fit, because the script tick has to run in
  // each round as well.
  while (testing::eval(*runner, "seen.length") != "2" && std::chrono::steady_clock::now() < until) {
    (void)state.apply_iframe_results();
    state.request_iframe_documents();
    state.about_to_wait_js_tick();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(testing::eval(*runner, "seen.join()"), "iframe load after frame load,page load");
}

TEST(RunnerIframeFetchTest, FetchesOfThePageBeforeHoldNoLaterPagesLoad) {
  auto runner = testing::runner_showing_at("http://127.0.0.1:9/page.html", "<p>first</p><script>var shown = 1;</script>", true, [](FakeRunner&) {});
  RunnerState& state = *runner->state;
  // The state is filled in by hand, so the test depends on no server and no timing: one fetch
  // under way and one src already dealt with.
  state.iframe_fetches.in_flight.insert_or_assign("http://127.0.0.1:9/slow.html", std::chrono::steady_clock::now());
  state.iframe_fetches.handled.insert("http://127.0.0.1:9/failed.html");
  ASSERT_TRUE(state.frames_delay_load()) << "a fetch in flight holds the page's load";
  // Retiring the page must drop both records: a leftover fetch would hold the next page's load,
  // and a leftover handled src would keep that page from asking for it.
  state.retire_page_runtime();
  EXPECT_FALSE(state.frames_delay_load());
  EXPECT_TRUE(state.iframe_fetches.in_flight.empty());
  EXPECT_TRUE(state.iframe_fetches.handled.empty()) << "a src that failed on the page before is fetched again";
}

// The words the page's paint output shows inside its iframes.
std::string iframe_texts(RunnerState& state) {
  std::string text;
  const web::PaintOutput* output = state.page_paint_output();
  if (output == nullptr || !output->stream.commands) return text;
  for (const web::WebPaintCommand& command : *output->stream.commands) {
    const auto* frame = web::command_as<web::paint_command::Iframe>(command);
    // An iframe that has no paint stream yet adds nothing to the text.
    if (frame == nullptr || !frame->get().stream || !frame->get().stream->commands) continue;
    // Only text runs directly in an iframe's stream are read; an iframe nested inside it is not
    // entered.
    for (const web::WebPaintCommand& inner : *frame->get().stream->commands) {
      const auto* run = web::command_as<web::paint_command::TextRun>(inner);
      if (run == nullptr) continue;
      // Fragments are joined in paint order without separators, so frames showing "one" and "two"
      // read as "onetwo".
      for (const web::PositionedTextFragment& fragment : run->get().runs) text += std::string(fragment.text.view());
    }
  }
  return text;
}

TEST(RunnerIframeFetchTest, ARetiredFrameShowsWhatThePageBuildsForItsIframeUntilItsNextRuntime) {
  LoopbackServer server(net::testing::route_table(
      {{"/a.html", Reply{200, {{"Content-Type", "text/html"}}, "<p>alpha</p><script>var a = 1;</script>"}},
       {"/b.html", Reply{200, {{"Content-Type", "text/html"}}, "<p>beta</p>"}}}));
  auto runner = testing::runner_showing_at(
      server.url("/page.html"),
      "<iframe id=f src=a.html style='width:100px;height:50px'></iframe><script>var shown = 1;</script>", true,
      [](FakeRunner&) {});
  RunnerState& state = *runner->state;
  const auto live_frames = [&] {
    return std::count_if(state.frame_runtimes.begin(), state.frame_runtimes.end(),
                         [](const FrameRuntime& frame) { return !frame.gone; });
  };
  ::testing::internal::CaptureStderr();
  ASSERT_TRUE(settle(*runner, [&] {
    state.create_frame_runtimes();
    return live_frames() == 1;
  }));
  EXPECT_EQ(iframe_texts(state), "alpha") << "the runtime's document";

  EXPECT_NE(testing::eval(*runner, "document.getElementById('f').src = 'b.html'; 'ok'"), "threw");
  state.commit_page_writes();
  // Runtimes are deliberately not created in this wait, which keeps open the gap between the old
  // runtime's retirement and the next one.
  ASSERT_TRUE(settle(*runner, [&] { return fetched(*runner, 0)->fetched_for == std::optional<std::string>("b.html"); }));
  (void)::testing::internal::GetCapturedStderr();
  ASSERT_EQ(live_frames(), 0) << "the runtime of the old document is retired";
  EXPECT_EQ(iframe_texts(state), "beta") << "the iframe shows the new document as the page builds it";

  state.create_frame_runtimes();
  // Both sources show "beta", so the live count is what tells the page's own build from the new
  // runtime's document.
  ASSERT_EQ(live_frames(), 1);
  EXPECT_EQ(iframe_texts(state), "beta") << "the new runtime's document";
}


// Frames a script makes or fills show their documents: one made with a srcdoc and inserted, one whose srcdoc is
// set after the page's first frame (it navigates from about:blank), beside one written in the markup.
TEST(RunnerIframeSrcdocTest, FramesAScriptMakesOrFillsShowTheirDocuments) {
  auto runner = testing::runner_showing(
      "<iframe srcdoc='<p>one</p>' style='width:100px;height:50px'></iframe>"
      "<iframe id=late style='width:100px;height:50px'></iframe><div id=host></div>"
      "<script>const f = document.createElement('iframe'); f.srcdoc = '<p>two</p>';"
      "f.style.cssText = 'width:100px;height:50px'; document.getElementById('host').appendChild(f);</script>");
  RunnerState& state = *runner->state;
  // A srcdoc carries its document with it, so one commit and one creation step suffice, with no
  // fetch to wait for.
  state.commit_page_writes();
  state.create_frame_runtimes();
  EXPECT_EQ(iframe_texts(state), "onetwo");

  EXPECT_NE(testing::eval(*runner, "document.getElementById('late').srcdoc = '<p>three</p>'; 'ok'"), "threw");
  state.commit_page_writes();
  state.create_frame_runtimes();
  // The text follows the order of the iframes in the document: the late one stands between the
  // first and the host, so "three" lands in the middle.
  EXPECT_EQ(iframe_texts(state), "onethreetwo");
}

// An app's page frames a file of its folder: the runner reads it as it reads the app's pages and the frame shows it.
TEST(RunnerIframeFetchTest, ALocalPagesSrcIsReadFromItsFolder) {
  base::testing::TempDir dir;
  (void)dir.write("frame.html", "<p>framed</p>");
  // Only frame.html is written to the folder; the index.html path merely gives the page a file URL
  // against which the relative src resolves.
  const auto page = base::Url::from_file_path((dir.path() / "index.html").string());
  ASSERT_TRUE(page);
  auto runner = testing::runner_showing_at(page->href(), "<iframe src=frame.html style='width:100px;height:50px'></iframe>",
                                           true, [](FakeRunner&) {});
  ::testing::internal::CaptureStderr();
  // No frame runtime is created here, so the words come from the page's own build of the iframe.
  const bool shown = settle(*runner, [&] { return iframe_texts(*runner->state) == "framed"; });
  const std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(shown) << log;
  // The rule that refuses other schemes must not catch a file src on a page that is itself a local
  // file.
  EXPECT_EQ(log.find("only http(s)"), std::string::npos) << log;
}

}  // namespace
}  // namespace morva::scene
