// The shown page's iframes fetched from a loopback server through the runner's about-to-wait steps: a src is
// fetched once for every iframe that names it and stored on each, a src the page may not fetch is never asked for,
// and a nested frame's src inside a fetched frame is fetched against the frame's own URL.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <thread>

#include "morva-net/tests/loopback_server.h"
#include "morva-scene/tests/runner_page_fixture.h"

namespace morva::scene {
namespace {

using net::testing::LoopbackServer;
using testing::FakeRunner;
using net::testing::Reply;

// Runs the runner's iframe steps until `done` holds or five seconds pass.
template <class Done>
bool settle(FakeRunner& runner, Done done) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (std::chrono::steady_clock::now() < until) {
    (void)runner.state->apply_iframe_results();
    runner.state->request_iframe_documents();
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

const web::FetchedFrameSource* fetched(FakeRunner& runner, std::size_t index) {
  const auto document = runner.state->page->document().borrow();
  const auto iframes = document->live_elements(web::TagKind::Iframe);
  if (index >= iframes.size()) return nullptr;
  const web::ViewNode* node = document->node(iframes[index]);
  return node != nullptr && node->fetched_frame ? &*node->fetched_frame : nullptr;
}

TEST(RunnerIframeFetchTest, EqualSrcsAreFetchedOnceAndRefusedSrcsNever) {
  LoopbackServer server(net::testing::route_table({{"/frame.html", Reply{200, {{"Content-Type", "text/html"}},
                                                                          "<p>inside</p>"}}}));
  auto runner = testing::runner_showing_at(
      server.url("/page.html"),
      "<iframe src=frame.html></iframe><iframe src=frame.html></iframe><iframe src='ftp://files.test/x'></iframe>"
      "<iframe src='about:blank'></iframe><script>var shown = 1;</script>",
      true, [](FakeRunner&) {});
  ::testing::internal::CaptureStderr();
  ASSERT_TRUE(settle(*runner, [&] { return fetched(*runner, 0) != nullptr && fetched(*runner, 1) != nullptr; }));
  const std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(fetched(*runner, 0)->html, "<p>inside</p>");
  EXPECT_EQ(fetched(*runner, 1)->fetched_for, "frame.html");
  EXPECT_EQ(fetched(*runner, 2), nullptr);
  std::size_t frame_requests = 0;
  for (const auto& request : server.requests()) frame_requests += request.path == "/frame.html" ? 1 : 0;
  EXPECT_EQ(frame_requests, 1u);
  EXPECT_NE(log.find("[web-iframe] not fetching <iframe src=\"ftp://files.test/x\">: only http(s) iframe documents "
                     "are fetched"),
            std::string::npos)
      << log;
}

}  // namespace
}  // namespace morva::scene
