// WebGPU in a page's inline frames, in a real window (Xvfb, SwiftShader): a page on one loopback origin embeds
// frames from another, and each frame's adapter request answers as the frame's allow and sandbox attributes say.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>

#include "morva-base/env.h"
#include "morva-base/testing/temp_dir.h"
#include "morva-base/testing/xvfb_fixture.h"
#include "morva-base/url.h"
#include "morva-net/tests/loopback_server.h"
#include "morva-scene/window/startup/app_loop_init.h"
#include "png_file.h"
#include "webgpu_canvas_script.h"
#include "runner_fakes.h"
#include "window_driver.h"

namespace morva::scene {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
using net::testing::LoopbackServer;
using net::testing::Reply;

// A frame page that answers `result` with what its adapter request gave.
constexpr const char* kFramePage =
    "<!doctype html><body><script>globalThis.result = 'pending';"
    "navigator.gpu.requestAdapter().then((a) => { globalThis.result = a ? 'adapter' : 'null'; },"
    "(e) => { globalThis.result = 'rejected ' + e.name; });</script></body>";

Reply html(std::string body) { return Reply{200, {{"Content-Type", "text/html"}}, std::move(body)}; }

// Runs the window at `url`, asking for frames while `more` holds (15 s at the most); the loop's exit code, with the
// run's standard error in `err`.
int run_window(std::string url, const std::function<bool(RunnerState&)>& more, std::string& err) {
  RunnerLaunch launch;
  launch.start_url = std::move(url);
  testing::FakeSceneHandlerFactory factory;
  auto app = app_loop_init(std::move(launch), factory);
  if (!app) {
    err = app.error().render();
    return -1;
  }
  while (!app->state->renderer().ready()) std::this_thread::sleep_for(1ms);
  ::testing::internal::CaptureStderr();
  testing::ScriptedLoopDriver driver(
      *app->state,
      [&](RunnerState& state, Clock::duration since) {
        state.request_frame();
        return more(state) && since < 15s;
      },
      20s, 10ms);
  const int code = app->event_loop->run(driver);
  err = ::testing::internal::GetCapturedStderr();
  return code;
}

TEST(WebGpuFramesWindowTest, AForeignFrameGetsAnAdapterOnlyWhenAllowedAndNeverWhenSandboxed) {
  base::testing::XvfbDisplay display;
  ASSERT_TRUE(display.ok()) << display.error();
  base::testing::TempDir home;
  base::env_set("HOME", home.path().string());
  base::env_set("MORVA_WINDOW_WIDTH", "800");
  base::env_set("MORVA_WINDOW_HEIGHT", "600");

  LoopbackServer foreign(net::testing::route_table({{"/plain.html", html(kFramePage)},
                                                    {"/allowed.html", html(kFramePage)},
                                                    {"/sandboxed.html", html(kFramePage)}}));
  const std::string frames =
      "<iframe src='" + foreign.url("/plain.html") + "'></iframe>"
      "<iframe allow='webgpu' src='" + foreign.url("/allowed.html") + "'></iframe>"
      "<iframe src='/same.html'></iframe>"
      "<iframe sandbox='allow-scripts' allow='webgpu' src='" + foreign.url("/sandboxed.html") + "'></iframe>";
  LoopbackServer own(net::testing::route_table({{"/", html("<!doctype html><body>" + frames + "</body>")},
                                                {"/same.html", html(kFramePage)}}));
  ASSERT_NE(own.port(), foreign.port());

  // By the frame document's path: what its request answered.
  std::map<std::string, std::string> answers;
  const auto read_answers = [&](RunnerState& state) {
    answers.clear();
    for (FrameRuntime& frame : state.frame_runtimes) {
      if (frame.gone || !frame.runtime) continue;
      const std::optional<std::string> value = frame.runtime->eval_to_string("String(globalThis.result)");
      const std::string path = frame.url.substr(frame.url.rfind('/'));
      if (value && *value != "pending" && *value != "undefined") answers[path] = *value;
    }
    return answers.size() == 4;
  };

  std::string err;
  EXPECT_EQ(run_window(own.url("/"), [&](RunnerState& state) { return !read_answers(state); }, err), 0) << err;
  EXPECT_EQ(answers, (std::map<std::string, std::string>{{"/plain.html", "null"},
                                                         {"/allowed.html", "adapter"},
                                                         {"/same.html", "adapter"},
                                                         {"/sandboxed.html", "null"}}))
      << err;
}

// A WebGPU canvas in the window: the page clears its 64 × 64 canvas's current texture to green, and the snapshot
// shows green where the canvas is laid out and the page's white beside it.
TEST(WebGpuFramesWindowTest, AClearedWebGpuCanvasShowsInTheWindow) {
  base::testing::XvfbDisplay display;
  ASSERT_TRUE(display.ok()) << display.error();
  base::testing::TempDir home;
  base::env_set("HOME", home.path().string());
  base::env_set("MORVA_WINDOW_WIDTH", "320");
  base::env_set("MORVA_WINDOW_HEIGHT", "240");
  const std::string out = (home.path() / "out.png").string();
  base::env_set("MORVA_SNAPSHOT_OUT", out);
  // The adapter, the device and the clear take a few turns behind the first frames.
  base::env_set("MORVA_SNAPSHOT_AFTER_FRAMES", "90");
  const std::string page =
      "<!doctype html><body style='margin:0;background:#fff'>"
      "<canvas id=c width=64 height=64 style='display:block'></canvas><script>" +
      testing::clear_webgpu_canvas_green("c") + "</script></body>";
  std::string err;
  EXPECT_EQ(run_window(base::Url::from_file_path(home.write("page.html", page).string())->href(),
                       [](RunnerState&) { return base::env_present("MORVA_SNAPSHOT_OUT"); }, err),
            0)
      << err;
  const testing::PngImage image = testing::read_png(out);
  ASSERT_FALSE(image.rgba.empty()) << err;
  const auto at = [&](std::uint32_t x, std::uint32_t y) {
    const std::size_t i = (std::size_t{y} * image.width + x) * 4;
    return std::array<int, 4>{image.rgba[i], image.rgba[i + 1], image.rgba[i + 2], image.rgba[i + 3]};
  };
  EXPECT_EQ(at(32, 32), (std::array<int, 4>{0, 255, 0, 255})) << err;
  EXPECT_EQ(at(2, 61), (std::array<int, 4>{0, 255, 0, 255}));
  EXPECT_EQ(at(100, 32), (std::array<int, 4>{255, 255, 255, 255}));
  EXPECT_EQ(at(32, 100), (std::array<int, 4>{255, 255, 255, 255}));
}

}  // namespace
}  // namespace morva::scene
