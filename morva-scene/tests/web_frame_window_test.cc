// The frame pass in a real window (Xvfb, SwiftShader): a page's snapshot after a number of frames, and the
// frame-timing records of frames that only scroll.
#include <gtest/gtest.h>

#include <SDL.h>

#include <array>
#include <chrono>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <png.h>

#include "morva-base/env.h"
#include "morva-base/testing/temp_dir.h"
#include "morva-base/testing/xvfb_fixture.h"
#include "morva-base/url.h"
#include "morva-scene/ir_renderer/runner/app_loop_init.h"
#include "morva-scene/ir_renderer/runner/frame_timing.h"
#include "runner_fakes.h"

namespace morva::scene {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

class FakeFactory final : public SceneHandlerFactory {
 public:
  std::unique_ptr<SceneHandler> create_scene_handler(uint32_t, uint32_t, bool) const override {
    return std::make_unique<testing::FakeSceneHandler>(std::make_shared<testing::FakeHandlerState>());
  }
};

// Drives the runner and, once its page is shown, runs the test's script on every pass until it asks to stop.
class Driver final : public EventLoopHandler {
 public:
  Driver(RunnerState& state, std::function<bool(RunnerState&, Clock::duration since_shown)> script)
      : state_(state), script_(std::move(script)) {}
  void event(EventLoop& loop, const SDL_Event& e) override { state_.event(loop, e); }
  void woken(EventLoop& loop) override { state_.woken(loop); }
  void redraw(EventLoop& loop) override { state_.redraw(loop); }
  ControlFlow about_to_wait(EventLoop& loop) override {
    const ControlFlow flow = state_.about_to_wait(loop);
    const auto now = Clock::now();
    if (now - started_ > 20s) loop.exit(1);  // a stuck run ends the test instead of hanging it
    if (state_.web_document() && !shown_) shown_ = now;
    if (shown_ && !script_(state_, now - *shown_)) loop.exit(0);
    const auto soon = now + 10ms;
    return ControlFlow::wait_until(flow.kind == ControlFlow::Kind::WaitUntil ? std::min(flow.deadline, soon) : soon);
  }
  void exiting(EventLoop& loop) override { state_.exiting(loop); }

 private:
  RunnerState& state_;
  std::function<bool(RunnerState&, Clock::duration)> script_;
  const Clock::time_point started_ = Clock::now();
  std::optional<Clock::time_point> shown_;
};

std::array<int, 4> centre_pixel(const std::string& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return {-1, -1, -1, -1};
  image.format = PNG_FORMAT_RGBA;
  std::vector<std::uint8_t> rgba(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) return {-1, -1, -1, -1};
  const std::size_t i = (std::size_t{image.height / 2} * image.width + image.width / 2) * 4;
  return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
}

// Runs the window over `html` with the environment set, calling `script` once the page is shown.
int run_window(const base::testing::TempDir& dir, const std::string& html,
               std::function<bool(RunnerState&, Clock::duration)> script) {
  const std::string page = dir.write("page.html", html).string();
  RunnerLaunch launch;
  launch.start_url = base::Url::from_file_path(page)->href();
  FakeFactory factory;
  auto app = app_loop_init(std::move(launch), factory);
  if (!app) {
    ADD_FAILURE() << app.error().render();
    return -1;
  }
  Driver driver(*app->state, std::move(script));
  return app->event_loop->run(driver);
}

std::vector<nlohmann::json> frame_records(const std::string& path) {
  frame_timing_log()->flush();
  std::vector<nlohmann::json> frames;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    auto record = nlohmann::json::parse(line, nullptr, false);
    if (!record.is_discarded() && record.value("ev", "") == "frame") frames.push_back(std::move(record));
  }
  return frames;
}

class WebFrameWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(display_.ok()) << display_.error();
    base::env_set("HOME", dir_.path().string());
    base::env_set("MORVA_WINDOW_WIDTH", "800");
    base::env_set("MORVA_WINDOW_HEIGHT", "600");
    base::env_set("MORVA_PERF_TRACE_OUT", trace());
    base::env_set("MORVA_FRAME_TIMING", "0");
  }
  std::string trace() const { return (dir_.path() / "timing.jsonl").string(); }

  base::testing::XvfbDisplay display_;
  base::testing::TempDir dir_;
};

TEST_F(WebFrameWindowTest, ARedPageSnapshotAfterThreeFramesHasARedCentre) {
  const std::string out = (dir_.path() / "out.png").string();
  base::env_set("MORVA_SNAPSHOT_OUT", out);
  base::env_set("MORVA_SNAPSHOT_AFTER_FRAMES", "3");
  ::testing::internal::CaptureStderr();
  // Frames are asked for until the snapshot is written (three frames of the page at the least).
  const int code = run_window(dir_, "<!doctype html><body style='background:#ff0000'></body>",
                              [&](RunnerState& state, Clock::duration since) {
                                state.request_frame();
                                return base::env_present("MORVA_SNAPSHOT_OUT") && since < 10s;
                              });
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(code, 0) << err;
  EXPECT_NE(err.find("(frame 3)"), std::string::npos) << err;
  EXPECT_EQ(centre_pixel(out), (std::array<int, 4>{255, 0, 0, 255})) << err;
  // The frame line of every frame, with the switch set even to "0".
  EXPECT_NE(err.find("[frame] ir_walk="), std::string::npos) << err;
}

TEST_F(WebFrameWindowTest, WheelScrollingFramesDrawTheRecordingAgainAndKeepTheHitIndex) {
  bool wheeled = false;
  const int code = run_window(dir_, "<!doctype html><body><div style='height:4000px;background:#eef'>tall</div></body>",
                              [&](RunnerState&, Clock::duration since) {
                                if (!wheeled && since > 300ms) {
                                  SDL_Event wheel{};
                                  wheel.type = SDL_MOUSEWHEEL;
                                  wheel.wheel.y = -3;  // towards the end of the page
                                  wheel.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
                                  SDL_PushEvent(&wheel);
                                  wheeled = true;
                                }
                                return since < 1500ms;
                              });
  EXPECT_EQ(code, 0);
  const std::vector<nlohmann::json> frames = frame_records(trace());
  ASSERT_FALSE(frames.empty());
  EXPECT_EQ(frames.front().at("paint_replay_reused"), 0);
  EXPECT_EQ(frames.front().at("hit_index_rebuilt"), 1);
  // Frames after the page's first one change nothing but the scroll position (the wheel's, when the painted
  // content is taller than the view).
  std::size_t scroll_only = 0;
  for (const nlohmann::json& frame : frames) {
    if (frame.at("scroll_y").get<double>() > 0) {
      EXPECT_EQ(frame.at("scroll_only"), true) << frame.dump();
    }
    if (frame.at("scroll_only") != true || frame.at("idx") == frames.front().at("idx")) continue;
    ++scroll_only;
    EXPECT_EQ(frame.at("paint_replay_reused"), 1) << frame.dump();
    EXPECT_EQ(frame.at("hit_index_rebuilt"), 0) << frame.dump();
  }
  EXPECT_GT(scroll_only, 0u);
}

TEST_F(WebFrameWindowTest, APageWithABackdropBlurIsReplayedEveryFrame) {
  bool wheeled = false;
  const int code = run_window(dir_,
                              "<!doctype html><body><div style='height:4000px'>"
                              "<div style='height:100px;backdrop-filter:blur(4px)'></div></div></body>",
                              [&](RunnerState&, Clock::duration since) {
                                if (!wheeled && since > 300ms) {
                                  SDL_Event wheel{};
                                  wheel.type = SDL_MOUSEWHEEL;
                                  wheel.wheel.y = -3;
                                  SDL_PushEvent(&wheel);
                                  wheeled = true;
                                }
                                return since < 1500ms;
                              });
  EXPECT_EQ(code, 0);
  const std::vector<nlohmann::json> frames = frame_records(trace());
  std::size_t scroll_only = 0;
  for (const nlohmann::json& frame : frames) {
    EXPECT_EQ(frame.at("paint_replay_reused"), 0) << frame.dump();
    if (frame.at("scroll_only") == true) ++scroll_only;
  }
  EXPECT_GT(scroll_only, 0u);
}

}  // namespace
}  // namespace morva::scene
