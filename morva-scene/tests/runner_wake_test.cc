// Waking the event loop from another thread: every wake-up is one user event and one "[wake]" line.
#include <gtest/gtest.h>

#include <SDL.h>

#include <thread>

#include "morva-base/testing/log_capture.h"
#include "morva-base/testing/xvfb_fixture.h"
#include "morva-net/wake.h"
#include "morva-scene/window/loop/event_loop.h"

namespace morva::scene {
namespace {

// A worker thread wakes a real SDL event loop ten times while the loop runs on the test's own
// thread. The handler counts the wake-ups and ends the loop with code 0 at the tenth, so a lost
// one shows up as code 1 from the pass limit. The "[wake]" lines on standard error are then
// counted against the same ten.
class CountingHandler final : public EventLoopHandler {
 public:
  int woken_count = 0;
  int passes = 0;
  void event(EventLoop&, const SDL_Event&) override {}
  void woken(EventLoop& loop) override {
    if (++woken_count == 10) loop.exit(0);
  }
  void redraw(EventLoop&) override {}
  ControlFlow about_to_wait(EventLoop& loop) override {
    // A stuck loop ends the test instead of hanging it.
    if (++passes > 1000) loop.exit(1);
    // With waits of 20 ms, 1000 passes let a stuck loop run for about 20 seconds at most.
    return ControlFlow::wait_until(std::chrono::steady_clock::now() + std::chrono::milliseconds(20));
  }
  void exiting(EventLoop&) override {}
};

TEST(EventLoopWakeTest, TenWakeUpsFromAThreadAreTenUserEvents) {
  const morva::base::testing::ShownProgress shown{"wake"};
  morva::base::testing::XvfbDisplay display;
  ASSERT_TRUE(display.ok()) << display.error();
  auto loop = EventLoop::create();
  ASSERT_TRUE(loop.has_value()) << loop.error().render();
  // net::wake_event_loop() is given no loop, so the proxy must be in place before the worker
  // starts.
  ASSERT_TRUE(event_loop_proxy.set((*loop)->create_proxy()));

  CountingHandler handler;
  ::testing::internal::CaptureStderr();
  std::thread worker([] {
    for (int i = 0; i < 10; ++i) net::wake_event_loop();
  });
  const int code = (*loop)->run(handler);
  worker.join();
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(code, 0);
  EXPECT_EQ(handler.woken_count, 10);
  size_t lines = 0;
  for (size_t at = err.find("[wake] event loop woken\n"); at != std::string::npos;
       at = err.find("[wake] event loop woken\n", at + 1)) {
    ++lines;
  }
  EXPECT_EQ(lines, 10u) << err;
}

}  // namespace
}  // namespace morva::scene
