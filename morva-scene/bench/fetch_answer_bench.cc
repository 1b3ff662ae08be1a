// A `fetch()` answer on its way into the document of a window under Xvfb: the loop passes and the time from the
// request to its text in the document, the answer coming at once from a loopback server. The loop should sleep
// until the answer or its next due work, not spin while the answer is taken in.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <thread>

#include "morva-base/env.h"
#include "morva-base/testing/xvfb_fixture.h"
#include "morva-net/tests/loopback_server.h"
#include "morva-scene/bench/whole_window.h"
#include "morva-scene/window/startup/app_loop_init.h"
#include "morva-scene/window/runner/runner_state.h"

namespace {

using namespace morva::scene;
using Clock = std::chrono::steady_clock;

constexpr int kRounds = 20;

// Passes everything to the runner; once the page shows, sends one fetch per round and counts the loop passes
// until its answer's text is in the document.
class FetchRounds final : public EventLoopHandler {
 public:
  explicit FetchRounds(RunnerState& state) : state_(state) {}
  void event(EventLoop& loop, const SDL_Event& e) override { state_.event(loop, e); }
  void woken(EventLoop& loop) override { state_.woken(loop); }
  void redraw(EventLoop& loop) override { state_.redraw(loop); }
  void exiting(EventLoop& loop) override { state_.exiting(loop); }
  ControlFlow about_to_wait(EventLoop& loop) override {
    const ControlFlow flow = state_.about_to_wait(loop);
    const auto now = Clock::now();
    if (now - started_ > std::chrono::seconds(60)) {
      failed = "the answers did not all arrive within a minute";
      loop.exit(1);
    }
    if (state_.page_runtime && state_.renderer().ready()) step(loop, now);
    // A lost wake-up costs a second instead of hanging the benchmark.
    const auto cap = now + std::chrono::seconds(1);
    return ControlFlow::wait_until(flow.kind == ControlFlow::Kind::WaitUntil ? std::min(flow.deadline, cap) : cap);
  }

  Clock::duration total{};
  long passes = 0;
  std::string failed;

 private:
  void step(EventLoop& loop, Clock::time_point now) {
    if (asked_) {
      ++passes;
      const std::string expected = "answer " + std::to_string(round_);
      if (state_.page_runtime->eval_to_string("document.getElementById('out').textContent").value_or("") !=
          expected) {
        return;
      }
      total += now - *asked_;
      asked_.reset();
      if (++round_ == kRounds) {
        loop.exit(0);
        return;
      }
    }
    asked_ = Clock::now();
    (void)state_.page_runtime->eval_to_string(
        "fetch('/answer').then(r => r.text()).then(t => { document.getElementById('out').textContent = t + ' " +
        std::to_string(round_) + "'; }), ''");
  }

  RunnerState& state_;
  const Clock::time_point started_ = Clock::now();
  std::optional<Clock::time_point> asked_;
  int round_ = 0;
};

void BM_FetchAnswerReachesTheDocument(benchmark::State& state) {
  morva::base::testing::XvfbDisplay display;
  if (!display.ok()) {
    state.SkipWithError(display.error().c_str());
    return;
  }
  morva::net::testing::LoopbackServer server([](const morva::net::testing::SeenRequest& request) {
    if (request.path == "/") {
      return morva::net::testing::Reply{200, {{"Content-Type", "text/html"}},
                                        "<!doctype html><body><p id=out>waiting</p><script>var x = 1;</script>"};
    }
    return morva::net::testing::Reply{200, {{"Content-Type", "text/plain"}}, "answer"};
  });
  morva::base::env_set("MORVA_WINDOW_WIDTH", "800");
  morva::base::env_set("MORVA_WINDOW_HEIGHT", "600");
  for (auto _ : state) {
    RunnerLaunch launch;
    launch.start_url = server.url("/");
    auto app = app_loop_init(std::move(launch), morva::scene::bench::WholeWindowFactory{});
    if (!app) {
      state.SkipWithError(app.error().render().c_str());
      return;
    }
    FetchRounds rounds(*app->state);
    (void)app->event_loop->run(rounds);
    if (!rounds.failed.empty()) {
      state.SkipWithError(rounds.failed.c_str());
      return;
    }
    state.SetIterationTime(std::chrono::duration<double>(rounds.total).count() / kRounds);
    state.counters["passes_per_answer"] = static_cast<double>(rounds.passes) / kRounds;
  }
  state.SetLabel("one fetch answer, from the request to its text in the document");
}
BENCHMARK(BM_FetchAnswerReachesTheDocument)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
