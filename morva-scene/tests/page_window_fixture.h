// A page shown by the real runner in a window (Xvfb, SwiftShader), driven from a thread of the test's own the way
// a person would (xdotool, or another program's drag): shell commands, where an element sits in the window, and
// the run of one page.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>

#include "morva-base/env.h"
#include "morva-base/testing/temp_dir.h"
#include "morva-base/testing/xvfb_fixture.h"
#include "morva-base/url.h"
#include "morva-scene/window/loop/frame_timing.h"
#include "morva-scene/window/startup/app_loop_init.h"
#include "morva-web/layout/node_geometry.h"
#include "window_driver.h"

namespace morva::scene::testing {

// The output of a shell command, trimmed of its line break.
inline std::string run(const std::string& command) {
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[256];
    while (fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
    pclose(pipe);
  }
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

// Polls `condition` every 20 ms until it holds or `limit` has passed; whether it held. Steps driven through the X
// server wait on what the page shows, never on a fixed pause: a loaded machine may take seconds to deliver a click.
inline bool wait_for(const std::function<bool()>& condition,
                     std::chrono::milliseconds limit = std::chrono::seconds(20)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// Where the element with the id sits in the window: its box in window pixels.
struct Box {
  int x = 0, y = 0, width = 0, height = 0;
  [[nodiscard]] int cx() const { return x + width / 2; }
  [[nodiscard]] int cy() const { return y + height / 2; }
  [[nodiscard]] std::string centre() const { return std::to_string(cx()) + " " + std::to_string(cy()); }
};
inline Box window_box(RunnerState& state, const char* id) {
  const auto document = state.page->document().borrow();
  const web::NodeGeometry& box = web::geometry(*document, document->id_index.at(id));
  return {static_cast<int>(state.zone_layout.viewport.x + box.x),
          static_cast<int>(state.zone_layout.viewport.y + box.y), static_cast<int>(box.width),
          static_cast<int>(box.height)};
}

// A 400 × 300 window titled `title` over a page of the test.
class PageWindowTest : public ::testing::Test {
 protected:
  explicit PageWindowTest(std::string title) : title_(std::move(title)) {}

  void SetUp() override {
    ASSERT_TRUE(display_.ok()) << display_.error();
    ASSERT_FALSE(run("command -v xdotool").empty()) << "xdotool is not installed";
    base::env_set("HOME", dir_.path().string());
    base::env_set("MORVA_WINDOW_WIDTH", "400");
    base::env_set("MORVA_WINDOW_HEIGHT", "300");
    base::env_set("MORVA_WINDOW_TITLE", title_);
  }
  void TearDown() override {
    if (driver_.joinable()) driver_.join();
  }

  // Runs the window over `html`; once the page shows and a frame of it has been presented (a click finds its
  // target in the drawn frame's hit list), `start` (on the UI thread) hands the steps to a thread of their own,
  // which gets the window's id, and `watch` is called on every pass until that thread is done.
  int run_page(const std::string& html, std::function<std::function<void(unsigned long)>(RunnerState&)> start,
               const std::function<void(RunnerState&)>& watch) {
    using Clock = std::chrono::steady_clock;
    using namespace std::chrono_literals;
    RunnerLaunch launch;
    launch.start_url = base::Url::from_file_path(dir_.write("page.html", html).string())->href();
    FakeSceneHandlerFactory factory;
    auto app = app_loop_init(std::move(launch), factory);
    if (!app) {
      ADD_FAILURE() << app.error().render();
      return -1;
    }
    std::atomic<bool> done = false;
    const uint64_t presented_before = frames_presented();
    ScriptedLoopDriver driver(*app->state, [&](RunnerState& state, Clock::duration since) {
      if (!driver_.joinable() && since > 500ms && frames_presented() > presented_before) {
        std::function<void(unsigned long)> steps = start(state);
        driver_ = std::thread([this, steps = std::move(steps), &done] {
          const std::string id = run("xdotool search --sync --name '^" + title_ + "$' | head -1");
          const unsigned long window = std::strtoul(id.c_str(), nullptr, 10);
          if (window != 0) {
            run("xdotool windowfocus --sync " + id);
            steps(window);
          }
          done = true;
        });
      }
      watch(state);
      return !done;
    }, 120s);
    return app->event_loop->run(driver);
  }

  std::string title_;
  base::testing::XvfbDisplay display_;
  base::testing::TempDir dir_;
  std::thread driver_;
};

}  // namespace morva::scene::testing
