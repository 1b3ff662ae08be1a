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
#include "three_cube_page.h"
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

// Runs the window at `url`, asking for frames while `more` holds (a minute at the most: a loaded machine may draw
// a few frames a second); the loop's exit code, with the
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
        return more(state) && since < 60s;
      },
      65s, 10ms);
  const int code = app->event_loop->run(driver);
  err = ::testing::internal::GetCapturedStderr();
  return code;
}

// Runs the window of `width` × `height` at the file `page` until the page has set `globalThis.result` (what it
// draws is drawn), lets a few frames show it and writes the next one to `home`'s "out.png"; the loop's exit code,
// with the run's standard error in `err`. A snapshot at a fixed frame from the start would race the page's own
// loading: too early on a quiet machine, too late on a loaded one.
int snapshot_window(const base::testing::TempDir& home, const std::string& page, const char* width, const char* height,
                    std::string& err) {
  constexpr int kFramesAfterReady = 30;
  base::env_set("HOME", home.path().string());
  base::env_set("MORVA_WINDOW_WIDTH", width);
  base::env_set("MORVA_WINDOW_HEIGHT", height);
  base::env_unset("MORVA_SNAPSHOT_OUT");
  base::env_set("MORVA_SNAPSHOT_AFTER_FRAMES", "1");
  const std::string out = (home.path() / "out.png").string();
  int shown = -1;
  return run_window(base::Url::from_file_path(page)->href(),
                    [&](RunnerState& state) {
                      if (shown < 0) {
                        if (state.page_runtime &&
                            state.page_runtime->eval_to_string("String(globalThis.result)").value_or("undefined") !=
                                "undefined") {
                          shown = 0;
                        }
                        return true;
                      }
                      if (++shown == kFramesAfterReady) base::env_set("MORVA_SNAPSHOT_OUT", out);
                      return shown < kFramesAfterReady || base::env_present("MORVA_SNAPSHOT_OUT");
                    },
                    err);
}

std::array<int, 4> pixel_at(const testing::PngImage& image, std::uint32_t x, std::uint32_t y) {
  const std::size_t i = (std::size_t{y} * image.width + x) * 4;
  return {image.rgba[i], image.rgba[i + 1], image.rgba[i + 2], image.rgba[i + 3]};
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
  const std::string page =
      "<!doctype html><body style='margin:0;background:#fff'>"
      "<canvas id=c width=64 height=64 style='display:block'></canvas><script>" +
      testing::clear_webgpu_canvas_green("c", ".then(() => { globalThis.result = 'cleared'; })") + "</script></body>";
  std::string err;
  EXPECT_EQ(snapshot_window(home, home.write("page.html", page).string(), "320", "240", err), 0) << err;
  const testing::PngImage image = testing::read_png((home.path() / "out.png").string());
  ASSERT_FALSE(image.rgba.empty()) << err;
  EXPECT_EQ(pixel_at(image, 32, 32), (std::array<int, 4>{0, 255, 0, 255})) << err;
  EXPECT_EQ(pixel_at(image, 2, 61), (std::array<int, 4>{0, 255, 0, 255}));
  EXPECT_EQ(pixel_at(image, 100, 32), (std::array<int, 4>{255, 255, 255, 255}));
  EXPECT_EQ(pixel_at(image, 32, 100), (std::array<int, 4>{255, 255, 255, 255}));
}

// A WebGL canvas in the window: three.js's lit cube, drawn through the layer over the canvas's WebGPU context,
// shows as the reference browser showed the same page, and the page's white beside it.
TEST(WebGpuFramesWindowTest, AThreeJsCubeShowsInTheWindow) {
  base::testing::XvfbDisplay display;
  ASSERT_TRUE(display.ok()) << display.error();
  base::testing::TempDir home;
  ASSERT_EQ(testing::write_three_cube_page(home.path()), "");
  std::string err;
  EXPECT_EQ(snapshot_window(home, (home.path() / "three_cube.html").string(), "320", "280", err), 0) << err;
  const testing::PngImage image = testing::read_png((home.path() / "out.png").string());
  ASSERT_FALSE(image.rgba.empty()) << err;
  const testing::CubeComparison cube = testing::compare_with_three_cube_reference(image);
  ASSERT_TRUE(cube.error.empty()) << cube.describe() << err;
  EXPECT_GE(cube.cube_close, cube.cube * 95 / 100) << cube.describe() << err;
  EXPECT_GE(cube.background_exact, cube.background * 99 / 100) << cube.describe();
  EXPECT_EQ(pixel_at(image, 290, 100), (std::array<int, 4>{255, 255, 255, 255}));
}

}  // namespace
}  // namespace morva::scene
