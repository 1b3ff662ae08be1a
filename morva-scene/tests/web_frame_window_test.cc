// The frame pass in a real window (Xvfb, SwiftShader): a page's snapshot after a number of frames, and the
// frame-timing records of frames that only scroll.
#include <gtest/gtest.h>

#include <SDL.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <png.h>
#include <optional>
#include <thread>
#include <vector>

#include "morva-base/env.h"
#include "morva-base/testing/temp_dir.h"
#include "morva-base/testing/xvfb_fixture.h"
#include "morva-base/text.h"
#include "morva-base/url.h"
#include "morva-net/tests/loopback_server.h"
#include "morva-scene/page/runtime/page_runtime.h"
#include "morva-scene/animation/frame_clock.h"
#include "morva-scene/paint/replay.h"
#include "morva-scene/views/widget_clicks.h"
#include "morva-scene/window/startup/app_loop_init.h"
#include "morva-scene/window/loop/frame_timing.h"
#include "morva-scene/window/runner/runner_state.h"
#include "morva-scene/window/snapshots/snapshot.h"
#include "morva-web/layout/node_geometry.h"
#include "morva-web/paint/paint_output.h"
#include "morva-web/runtime/commit/document_commit.h"
#include "morva-web/runtime/commit/document_pipeline.h"
#include "morva-web/runtime/runtime_mutations.h"
#include "morva-web/testing/fixed_advance_text_measurer.h"
#include "frame_records.h"
#include "png_file.h"
#include "runner_fakes.h"
#include "webgpu_canvas_script.h"
#include "window_driver.h"
#include "zog-text/testing/test_fonts.h"

namespace morva::scene {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
using Image = testing::PngImage;
using testing::read_png;

std::array<int, 4> centre_pixel(const std::string& path) {
  const Image image = read_png(path);
  if (image.rgba.empty()) return {-1, -1, -1, -1};
  const std::size_t i = (std::size_t{image.height / 2} * image.width + image.width / 2) * 4;
  return {image.rgba[i], image.rgba[i + 1], image.rgba[i + 2], image.rgba[i + 3]};
}

// The pixel at (x, y) of a PNG file; -1s when it cannot be read.
std::array<int, 4> pixel_at(const std::string& path, std::uint32_t x, std::uint32_t y) {
  const Image image = read_png(path);
  if (image.rgba.empty() || x >= image.width || y >= image.height) return {-1, -1, -1, -1};
  const std::size_t i = (std::size_t{y} * image.width + x) * 4;
  return {image.rgba[i], image.rgba[i + 1], image.rgba[i + 2], image.rgba[i + 3]};
}

// The horizontal extent of the dark pixels in rows [top, bottom); 0 without any.
int ink_width(const Image& image, std::uint32_t top, std::uint32_t bottom) {
  int left = INT32_MAX;
  int right = -1;
  for (std::uint32_t y = top; y < bottom && y < image.height; ++y) {
    for (std::uint32_t x = 0; x < image.width; ++x) {
      const std::size_t i = (std::size_t{y} * image.width + x) * 4;
      if (image.rgba[i] + image.rgba[i + 1] + image.rgba[i + 2] >= 3 * 128) continue;
      left = std::min(left, static_cast<int>(x));
      right = std::max(right, static_cast<int>(x));
    }
  }
  return right < 0 ? 0 : right - left + 1;
}

// Runs the window over `url` (none: the first document the environment names) with the environment set, calling
// `script` once the page or view is shown.
int run_window_at(std::optional<std::string> url, std::function<bool(RunnerState&, Clock::duration)> script,
                  Clock::duration longest_sleep = 10ms) {
  RunnerLaunch launch;
  launch.start_url = url;
  testing::FakeSceneHandlerFactory factory;
  auto app = app_loop_init(std::move(launch), factory);
  if (!app) {
    ADD_FAILURE() << app.error().render();
    return -1;
  }
  // The scripts' times count from a window that can draw: the GPU comes up behind start-up.
  while (!app->state->renderer().ready()) std::this_thread::sleep_for(1ms);
  testing::ScriptedLoopDriver driver(*app->state, std::move(script), 20s, longest_sleep);
  return app->event_loop->run(driver);
}

// The same over a page file written from `html`.
int run_window(const base::testing::TempDir& dir, const std::string& html,
               std::function<bool(RunnerState&, Clock::duration)> script) {
  return run_window_at(base::Url::from_file_path(dir.write("page.html", html).string())->href(), std::move(script));
}

using testing::frame_records;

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

  // The window over a page of `html`, asking for frames until the snapshot after `frames` of them is written;
  // the snapshot's path, with a failure named when the window did not end well.
  std::string snapshot_of(const std::string& html, int frames) {
    const std::string out = (dir_.path() / "out.png").string();
    base::env_set("MORVA_SNAPSHOT_OUT", out);
    base::env_set("MORVA_SNAPSHOT_AFTER_FRAMES", std::to_string(frames));
    ::testing::internal::CaptureStderr();
    const int code = run_window(dir_, html, [&](RunnerState& state, Clock::duration since) {
      state.request_frame();
      return base::env_present("MORVA_SNAPSHOT_OUT") && since < 30s;
    });
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(code, 0) << err;
    EXPECT_FALSE(read_png(out).rgba.empty()) << err;
    return out;
  }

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

// The user-interface scale reaches the page's and its frame's scripts as devicePixelRatio: each paints its body
// green only when it reads the scale the window runs at (the scale may only lower the display's, here 1).
TEST_F(WebFrameWindowTest, TheUiScaleIsThePagesAndItsFramesDevicePixelRatio) {
  const std::string out = (dir_.path() / "out.png").string();
  base::env_set("MORVA_SNAPSHOT_OUT", out);
  base::env_set("MORVA_SNAPSHOT_AFTER_FRAMES", "6");
  base::env_set("MORVA_UI_SCALE", "0.5");
  const char* paint = "<script>document.body.style.background = devicePixelRatio === 0.5 ? '#008000' : '#ff0000';"
                      "</script>";
  ::testing::internal::CaptureStderr();
  const int code = run_window(dir_,
                              std::string("<!doctype html><body style='margin:0'><iframe srcdoc=\"<body style='margin:0'>") +
                                  paint + "</body>\" style='border:0;width:200px;height:200px'></iframe>" + paint +
                                  "</body>",
                              [&](RunnerState& state, Clock::duration since) {
                                state.request_frame();
                                return base::env_present("MORVA_SNAPSHOT_OUT") && since < 10s;
                              });
  base::env_unset("MORVA_UI_SCALE");
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(code, 0) << err;
  const Image image = read_png(out);
  ASSERT_FALSE(image.rgba.empty()) << err;
  // 200 logical pixels at half scale: the frame covers the snapshot's top-left 100 x 100.
  EXPECT_EQ(pixel_at(out, 50, 50), (std::array<int, 4>{0, 128, 0, 255})) << "the frame's body" << err;
  EXPECT_EQ(pixel_at(out, image.width - 10, image.height - 10), (std::array<int, 4>{0, 128, 0, 255}))
      << "the page's body";
}

// Frames whose boxes lie away from the page's top-left draw their documents there, each over its canvas: the
// body's background fills the whole frame when the root has none, the root's wins over the body's, and a document
// with neither leaves the frame transparent over the iframe element's own background.
TEST_F(WebFrameWindowTest, FramesAtAnOffsetPaintTheirDocumentsOverTheirCanvas) {
  const std::string out = snapshot_of(
      "<!doctype html><style>iframe{display:block;border:0;margin:10px 0 0 100px;width:200px;height:100px}"
      "</style><body style='margin:0;background:#ffffff'>"
      "<iframe srcdoc=\"<body style='margin:0;background:rgb(0,0,255)'></body>\" style='margin-top:80px'></iframe>"
      "<iframe srcdoc=\"<p>none</p>\" style='background:rgb(255,0,0)'></iframe>"
      "<iframe srcdoc=\"<html style='background:rgb(0,255,0)'><body style='background:rgb(0,0,255)'><p>x</p>"
      "</body></html>\"></iframe></body>",
      6);
  const std::array<int, 4> blue{0, 0, 255, 255};
  const std::array<int, 4> white{255, 255, 255, 255};
  const std::array<int, 4> red{255, 0, 0, 255};
  const std::array<int, 4> green{0, 255, 0, 255};
  struct Probe {
    std::uint32_t x, y;
    std::array<int, 4> colour;
  };
  // The frames: 100..300 across, 80..180, 190..290 and 300..400 down.
  for (const Probe& p : {Probe{101, 81, blue}, Probe{200, 130, blue}, Probe{298, 178, blue}, Probe{98, 130, white},
                         Probe{200, 78, white}, Probe{302, 130, white}, Probe{200, 185, white}, Probe{20, 20, white},
                         Probe{290, 280, red}, Probe{101, 191, red}, Probe{290, 390, green},
                         Probe{101, 301, green}, Probe{200, 405, white}}) {
    EXPECT_EQ(pixel_at(out, p.x, p.y), p.colour) << p.x << "," << p.y;
  }
}

// A page's 2D canvases in the window: rectangles and a path fill drawn by script show in the snapshot where the
// canvases are laid out, in the page and in an inline frame that runs a page of its own; an image showing a blob
// of a canvas shows its pixels.
TEST_F(WebFrameWindowTest, CanvasesShowWhatTheirScriptsDrew) {
  // The inline frame boots its page behind the top one and the blob's image decodes off the page's thread: 30
  // frames are enough for both on a quiet machine; a loaded one gets a second run of 300.
  const std::string html =
      "<!doctype html><body style='margin:0;background:#fff'><canvas id=c width=200 height=100 "
      "style='display:block'></canvas><canvas id=a width=100 height=100 style='display:block'></canvas>"
      "<iframe srcdoc=\"<body style='margin:0'><canvas id=f width=50 height=50 style='display:block'></canvas>"
      "<script>var f = document.getElementById('f').getContext('2d'); f.fillStyle = '#00ff00';"
      "f.fillRect(0, 0, 50, 50);</script></body>\" style='display:block;border:0;width:100px;height:100px'>"
      "</iframe><img id=b style='display:block;width:200px;height:100px'><script>"
      "var x = document.getElementById('c').getContext('2d'); x.fillStyle = '#ff0000'; x.fillRect(0, 0, 100, 100);"
      "x.fillStyle = '#0000ff'; x.fillRect(100, 0, 100, 100);"
      "document.getElementById('c').toBlob(function (blob) {"
      "  document.getElementById('b').src = URL.createObjectURL(blob); });"
      "var a = document.getElementById('a').getContext('2d'); a.fillStyle = '#ff0000'; a.beginPath();"
      "a.arc(50, 50, 40, 0, Math.PI * 2); a.fill();</script></body>";
  const auto near = [](std::array<int, 4> got, std::array<int, 4> want) {
    for (int i = 0; i < 4; ++i) {
      if (std::abs(got[i] - want[i]) > 2) return false;
    }
    return true;
  };
  const std::array<int, 4> red{255, 0, 0, 255};
  std::string out = snapshot_of(html, 30);
  if (!near(pixel_at(out, 25, 225), (std::array<int, 4>{0, 255, 0, 255})) || !near(pixel_at(out, 50, 350), red)) {
    out = snapshot_of(html, 300);
  }
  EXPECT_TRUE(near(pixel_at(out, 50, 50), red));
  EXPECT_TRUE(near(pixel_at(out, 150, 50), (std::array<int, 4>{0, 0, 255, 255})));
  // The circle's centre is red, the canvas's corner outside it shows the page.
  EXPECT_TRUE(near(pixel_at(out, 50, 150), red));
  EXPECT_TRUE(near(pixel_at(out, 3, 103), (std::array<int, 4>{255, 255, 255, 255})));
  // The inline frame's canvas.
  EXPECT_TRUE(near(pixel_at(out, 25, 225), (std::array<int, 4>{0, 255, 0, 255})));
  // The image showing the canvas's blob.
  EXPECT_TRUE(near(pixel_at(out, 50, 350), red));
  EXPECT_TRUE(near(pixel_at(out, 150, 350), (std::array<int, 4>{0, 0, 255, 255})));
}

// A picture a script puts on the page's canvas: what it is, its script, and where the canvas still shows its own
// background after it (none: the picture covers the canvas).
struct CanvasPicture {
  const char* name;
  std::string script;
  std::optional<std::array<std::uint32_t, 2>> background;
};

// A page's colours in the window hold whatever its canvases do. A script's first picture on a canvas (2D, WebGPU or
// WebGL over WebGPU) turns the window's targets to 16-bit float: the page's solid colours, its translucent box,
// the canvas's own pixels and a video's box must read the same bytes before that picture and after it. Mid-range
// colours show a second sRGB encoding (#cde reads #e7eff7); white, black and pure primaries would hide it.
class CanvasColoursWindowTest : public ::testing::TestWithParam<CanvasPicture> {
 protected:
  static constexpr std::uint32_t kWidth = 240;
  static constexpr std::uint32_t kHeight = 240;

  void SetUp() override {
    ASSERT_TRUE(display_.ok()) << display_.error();
    base::env_set("HOME", dir_.path().string());
    base::env_set("MORVA_WINDOW_WIDTH", std::to_string(kWidth));
    base::env_set("MORVA_WINDOW_HEIGHT", std::to_string(kHeight));
  }
  void TearDown() override { loop_.reset(); }

  // The window over `html`, its first frames drawn.
  void open(const std::string& html) {
    testing::FakeSceneHandlerFactory factory;
    auto loop = app_loop_init(RunnerLaunch{}, factory);
    ASSERT_TRUE(loop) << loop.error().render();
    loop_.emplace(std::move(*loop));
    RunnerState& runner = *loop_->state;
    while (!runner.renderer().ready()) std::this_thread::sleep_for(1ms);
    constexpr const char* kUrl = "https://colours.test/page.html";
    PageLoadResult result;
    result.html = std::make_shared<const std::string>(html);
    runner.pending_web_url = kUrl;
    (void)runner.page_load_sender().send(PageLoadMessage{kUrl, std::move(result)});
    runner.apply_page_load_result();
    ASSERT_TRUE(runner.page && runner.page_runtime) << "the page got no script runtime";
    for (int i = 0; i < 3; ++i) (void)next_frame();
  }

  // Runs the page's due work, then draws the next frame and reads it back.
  RgbaImage next_frame() {
    RunnerState& runner = *loop_->state;
    runner.about_to_wait_js_tick();
    (void)runner.commit_page_writes();
    runner.pending_screenshots.push_back(PendingScreenshot{});
    runner.frame_needed = true;
    runner.handle_redraw();
    auto captured = runner.renderer().grab_last_frame_rgba(CropRequest{0, 0, kWidth, kHeight, 1});
    EXPECT_TRUE(captured) << captured.error();
    return captured ? std::move(*captured) : RgbaImage{};
  }

  // Frames until one satisfies `shown` (two minutes at the most: a loaded machine may take seconds over a GPU
  // device); the last frame drawn.
  RgbaImage frame_where(const std::function<bool(const RgbaImage&)>& shown) {
    const auto deadline = Clock::now() + 120s;
    RgbaImage frame = next_frame();
    while (!shown(frame) && Clock::now() < deadline) {
      std::this_thread::sleep_for(5ms);
      frame = next_frame();
    }
    return frame;
  }

  RunnerState& runner() { return *loop_->state; }

  base::testing::XvfbDisplay display_;
  base::testing::TempDir dir_;
  std::optional<AppLoop> loop_;
};

std::array<int, 3> rgb_at(const RgbaImage& image, std::uint32_t x, std::uint32_t y) {
  if (x >= image.width || y >= image.height || image.pixels.size() < std::size_t{image.width} * image.height * 4) {
    return {-1, -1, -1};
  }
  const std::size_t i = (std::size_t{y} * image.width + x) * 4;
  return {image.pixels[i], image.pixels[i + 1], image.pixels[i + 2]};
}

bool within_one_level(std::array<int, 3> got, std::array<int, 3> want) {
  for (int i = 0; i < 3; ++i) {
    if (std::abs(got[i] - want[i]) > 1) return false;
  }
  return true;
}

TEST_P(CanvasColoursWindowTest, APagesColoursReadTheSameBeforeAndAfterTheCanvasShowsAPicture) {
  // Stacked 80 × 40 boxes from the top-left: the canvas (its own #cde behind what is drawn), a #cde box, a video
  // box of #edc, and a half-transparent #369 box over the page's white (blended as CSS blends, encoded values).
  const std::string html =
      "<!doctype html><body style='margin:0;background:#fff'>"
      "<canvas id=c width=80 height=40 style='display:block;background:#cde'></canvas>"
      "<div style='width:80px;height:40px;background:#cde'></div>"
      "<video width=80 height=40 style='display:block;background:#edc'></video>"
      "<div style='width:80px;height:40px;background:rgba(51,102,153,0.5)'></div></body>";
  struct Probe {
    const char* what;
    std::uint32_t x, y;
    std::array<int, 3> rgb;
  };
  const std::array<int, 3> pale{0xcc, 0xdd, 0xee};
  const std::array<int, 3> red{0xcc, 0x33, 0x33};
  const std::vector<Probe> page = {{"the #cde box", 20, 60, pale},
                                   {"the video's box", 20, 100, {0xee, 0xdd, 0xcc}},
                                   {"the translucent box", 20, 140, {153, 179, 204}},
                                   {"the page beside them", 160, 60, {255, 255, 255}}};
  const auto check = [&](const RgbaImage& frame, const char* when) {
    for (const Probe& probe : page) {
      const std::array<int, 3> got = rgb_at(frame, probe.x, probe.y);
      EXPECT_TRUE(within_one_level(got, probe.rgb))
          << probe.what << " " << when << ": " << got[0] << "," << got[1] << "," << got[2];
    }
  };
  const CanvasPicture& picture = GetParam();
  open(html);
  if (HasFatalFailure()) return;
  const RgbaImage before = next_frame();
  check(before, "before the picture");
  EXPECT_TRUE(within_one_level(rgb_at(before, 70, 10), pale)) << "the blank canvas";

  ASSERT_TRUE(runner().page_runtime->eval_to_string(picture.script).has_value()) << picture.script;
  // The picture shows in a frame some time after the script (a WebGPU device is granted in a later task); the
  // canvas step that shows it has turned the targets to float first.
  const RgbaImage after =
      frame_where([&](const RgbaImage& frame) { return within_one_level(rgb_at(frame, 70, 10), red); });
  const std::array<int, 3> drawn = rgb_at(after, 70, 10);
  EXPECT_TRUE(within_one_level(drawn, red))
      << "the canvas's picture: " << drawn[0] << "," << drawn[1] << "," << drawn[2];
  if (picture.background) {
    const std::array<int, 3> behind = rgb_at(after, (*picture.background)[0], (*picture.background)[1]);
    EXPECT_TRUE(within_one_level(behind, pale))
        << "the canvas's background: " << behind[0] << "," << behind[1] << "," << behind[2];
  }
  check(after, "after the picture");
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, CanvasColoursWindowTest,
    ::testing::Values(
        CanvasPicture{"TwoD",
                      "var x = document.getElementById('c').getContext('2d'); x.fillStyle = '#c33';"
                      "x.fillRect(60, 0, 20, 20);",
                      std::array<std::uint32_t, 2>{20, 20}},
        CanvasPicture{"WebGpu", testing::clear_webgpu_canvas("c", "{ r: 0.8, g: 0.2, b: 0.2, a: 1 }"), std::nullopt},
        CanvasPicture{"WebGl",
                      "var g = document.getElementById('c').getContext('webgl'); g.clearColor(0.8, 0.2, 0.2, 1);"
                      "g.clear(g.COLOR_BUFFER_BIT);",
                      std::nullopt}),
    [](const ::testing::TestParamInfo<CanvasPicture>& info) { return std::string(info.param.name); });

// A page whose blocking script adds a red 100 x 100 box to the body and whose deferred script turns it blue.
class PageScriptFramesTest : public WebFrameWindowTest {
 protected:
  std::array<int, 4> box_pixel_after_frames(int frames) {
    static constexpr std::string_view kHtml =
        "<!doctype html><html><body style='margin:0;background:#fff'>"
        "<script src=blocking.js></script><script defer src=deferred.js></script></body></html>";
    dir_.write("blocking.js",
               "const box = document.createElement('div'); box.id = 'box';"
               "box.style.cssText = 'width:100px;height:100px;background:#ff0000'; document.body.appendChild(box);");
    dir_.write("deferred.js", "document.getElementById('box').style.background = '#0000ff';");
    const std::string out = (dir_.path() / ("frame" + std::to_string(frames) + ".png")).string();
    base::env_set("MORVA_SNAPSHOT_OUT", out);
    base::env_set("MORVA_SNAPSHOT_AFTER_FRAMES", std::to_string(frames));
    ::testing::internal::CaptureStderr();
    const int code = run_window(dir_, std::string(kHtml), [&](RunnerState& state, Clock::duration since) {
      state.request_frame();
      return base::env_present("MORVA_SNAPSHOT_OUT") && since < 30s;
    });
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(code, 0) << err;
    return pixel_at(out, 50, 50);
  }
};

TEST_F(PageScriptFramesTest, TheFirstFrameShowsTheBlockingScriptsWork) {
  EXPECT_EQ(box_pixel_after_frames(1), (std::array<int, 4>{255, 0, 0, 255}));
}

TEST_F(PageScriptFramesTest, TheDeferredScriptRunsAfterTheFirstFrameAndItsWorkIsCommitted) {
  // The deferred script is read off the UI thread, so how many frames go by before it runs depends on the
  // machine's load: the snapshot is taken well after it, not at a frame it might still be on its way.
  EXPECT_EQ(box_pixel_after_frames(240), (std::array<int, 4>{0, 0, 255, 255}));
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
  // The frames the wheel moved change nothing but the scroll position: each draws the recording again and keeps
  // the hit index. (The frame that first learns how tall the page is may narrow the view for its scrollbar, and
  // so records the page again.)
  std::size_t scroll_only = 0;
  for (const nlohmann::json& frame : frames) {
    if (frame.at("scroll_y").get<double>() <= 0) continue;
    ++scroll_only;
    EXPECT_EQ(frame.at("scroll_only"), true) << frame.dump();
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

// The left edge of the dark pixels in rows [top, bottom); -1 without any.
int ink_left(const Image& image, std::uint32_t top, std::uint32_t bottom) {
  for (std::uint32_t x = 0; x < image.width; ++x) {
    for (std::uint32_t y = top; y < bottom && y < image.height; ++y) {
      const std::size_t i = (std::size_t{y} * image.width + x) * 4;
      if (image.rgba[i] + image.rgba[i + 1] + image.rgba[i + 2] < 3 * 128) return static_cast<int>(x);
    }
  }
  return -1;
}

// A style change committed through the document's mutation layer (as a script's is, with the commit's call that
// starts transitions) moves a box with `transition: left 1s linear`. With the frame clock moved by hand, snapshots
// at 0, 500 and 1000 ms show its left edge at 8, 108 and 208, and once it has ended the window draws no more frames.
TEST_F(WebFrameWindowTest, ALeftTransitionMovesTheBoxInSnapshotsAtExactInstants) {
  FrameClock::set_manual(FrameClock::Clock::now());
  const std::array<std::string, 3> shots = {(dir_.path() / "at0.png").string(), (dir_.path() / "at500.png").string(),
                                            (dir_.path() / "at1000.png").string()};
  int stage = 0;
  Clock::duration staged{};
  std::size_t frames_after_end = 0;
  std::size_t frames_later = 0;
  const int code = run_window(
      dir_,
      "<!doctype html><body style='margin:8px;background:#fff'><div id=box style='position:relative;left:0;"
      "width:40px;height:40px;background:#000;transition:left 1s linear'></div></body>",
      [&](RunnerState& state, Clock::duration since) {
        if (since > 15s) return false;
        if (stage == 0 && since > 300ms) {
          Page& page = *state.page;
          const web::NodeId box = page.document().borrow()->id_index.at("box");
          const base::SharedCell<web::FormControlStates> controls(web::FormControlStates{});
          web::RuntimeMutationLayer layer(page.document(), controls, page.paint(), page.dirty(),
                                          std::make_shared<std::uint64_t>(1));
          EXPECT_TRUE(layer.set_attribute(box, "style",
                                          "position:relative;left:200px;width:40px;height:40px;background:#000;"
                                          "transition:left 1s linear"));
          const auto viewport = web::ViewportSize{state.zone_layout.viewport.width, state.zone_layout.viewport.height};
          const web::testing::FixedAdvanceTextMeasurer measurer;
          auto outcome = web::document_commit(page.document(), page.paint(), page.dirty(), viewport, measurer);
          page.dirty().borrow_mut()->clear();
          if (outcome) page.animations.start_transitions(*page.document().borrow(), *outcome);
          base::env_set("MORVA_SNAPSHOT_OUT", shots[0]);
          state.request_frame();
          ++stage;
        } else if ((stage == 1 || stage == 2) && !base::env_present("MORVA_SNAPSHOT_OUT")) {
          FrameClock::advance_manual(500ms);
          base::env_set("MORVA_SNAPSHOT_OUT", shots[stage]);
          state.request_frame();
          ++stage;
        } else if (stage == 3 && !base::env_present("MORVA_SNAPSHOT_OUT")) {
          // The frame that settles it follows; then nothing more is drawn.
          staged = since;
          ++stage;
        } else if (stage == 4 && since - staged > 100ms) {
          frames_after_end = frame_records(trace()).size();
          staged = since;
          ++stage;
        } else if (stage == 5 && since - staged > 500ms) {
          frames_later = frame_records(trace()).size();
          return false;
        }
        return true;
      });
  FrameClock::use_steady();
  EXPECT_EQ(code, 0);
  ASSERT_EQ(stage, 5);
  const std::array<int, 3> expected = {8, 108, 208};
  for (std::size_t i = 0; i < shots.size(); ++i) {
    const Image image = read_png(shots[i]);
    ASSERT_FALSE(image.rgba.empty()) << shots[i];
    EXPECT_NEAR(ink_left(image, 12, 40), expected[i], 1) << shots[i];
  }
  EXPECT_GT(frames_after_end, 0u);
  EXPECT_EQ(frames_later, frames_after_end) << "no frame in the 500 ms after the transition ended";
}

// A view package of one entry view whose nodes are `nodes` (the root "root" among them), named to the runner.
void write_view_package(const base::testing::TempDir& dir, const std::string& nodes) {
  dir.write("pkg/MORVA.MANIFEST.json",
            R"({"schema_version": "1.0.0", "entrypoint": {"id": "main", "data": "d.json", "view": "v.plov"}})");
  dir.write("pkg/d.json", R"({"document_id": "app", "nodes": [], "bindings": []})");
  dir.write("pkg/v.plov", R"({"view_id": "main", "root": "root", "nodes": [)" + nodes + "]}");
  base::env_set("MORVA_PACKAGE_PATH", (dir.path() / "pkg").string());
}

void push_button(Uint32 type, zog::draw::Vec2 at) {
  SDL_Event click{};
  click.type = type;
  click.button.button = SDL_BUTTON_LEFT;
  click.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
  click.button.clicks = 1;
  click.button.x = static_cast<Sint32>(at.x);
  click.button.y = static_cast<Sint32>(at.y);
  SDL_PushEvent(&click);
}

// A view package in the window: a press and release on its checkbox reach the widget through the frame's hit
// index; the press checks it.
TEST_F(WebFrameWindowTest, APressOnAViewsCheckboxReachesTheWidget) {
  write_view_package(dir_, R"({"id": "root", "type": "box", "children": ["c"]}, {"id": "c", "type": "checkbox"})");
  std::optional<zog::draw::PaintRect> box;
  bool checked_after = false;
  std::optional<std::string> focused;
  const int code = run_window_at(std::nullopt, [&](RunnerState& state, Clock::duration since) {
    const auto& checkboxes = state.shown_view->scene.checkbox_states;
    if (!box && since > 200ms && checkboxes.contains("c")) {
      box = checkboxes.at("c").rect;
      const zog::draw::Vec2 centre{box->x + box->width / 2, box->y + box->height / 2};
      push_button(SDL_MOUSEBUTTONDOWN, centre);
      push_button(SDL_MOUSEBUTTONUP, centre);
    }
    if (checkboxes.contains("c")) checked_after = checkboxes.at("c").checked;
    if (state.shown_view->scene.focused_widget) focused = state.shown_view->scene.focused_widget->first;
    return since < 1200ms;
  });
  base::env_unset("MORVA_PACKAGE_PATH");
  EXPECT_EQ(code, 0);
  ASSERT_TRUE(box);
  EXPECT_GT(box->width, 0);
  EXPECT_TRUE(checked_after);
  EXPECT_EQ(focused, "c");
}

void push_wheel(zog::draw::Vec2 at, float notches_y) {
  SDL_Event wheel{};
  wheel.type = SDL_MOUSEWHEEL;
  wheel.wheel.y = static_cast<Sint32>(notches_y);
  wheel.wheel.preciseY = notches_y;
  wheel.wheel.mouseX = static_cast<Sint32>(at.x);
  wheel.wheel.mouseY = static_cast<Sint32>(at.y);
  SDL_PushEvent(&wheel);
}

// A point of the view's coordinates in the window.
zog::draw::Vec2 in_window(const RunnerState& state, float x, float y) {
  return {state.zone_layout.viewport.x + x - state.content_scroll().x,
          state.zone_layout.viewport.y + y - state.content_scroll().y};
}

// A node graph in the window: a press on a node, a pointer move and the release drag it; the wheel with control
// held over the graph zooms it, a notch a tenth.
TEST_F(WebFrameWindowTest, ANodeDragAndTheZoomWheelReachAViewsNodeGraph) {
  write_view_package(dir_, R"({"id": "root", "type": "box", "children": ["g"]}, {"id": "g", "type": "node_graph",)"
                           R"( "attrs": {"nodes_json": "[{\"id\": \"a\", \"title\": \"A\", \"x\": 20, \"y\": 20}]"},)"
                           R"( "computed_style": {"width": {"length": {"px": 600}},)"
                           R"( "height": {"length": {"px": 400}}}})");
  int stage = 0;
  Clock::duration staged{};
  std::optional<zog::draw::Vec2> moved;
  std::optional<float> zoom;
  const int code = run_window_at(std::nullopt, [&](RunnerState& state, Clock::duration since) {
    auto& graphs = state.shown_view->scene.node_graph_states;
    if (!graphs.contains("g") || since < 200ms) return since < 3s;
    const NodeGraphState& graph = graphs.at("g");
    const zog::draw::Vec2 node = in_window(state, graph.box.x + 110, graph.box.y + 70);  // inside node "a"
    if (stage == 0 && graph.box.width > 0) {
      push_button(SDL_MOUSEBUTTONDOWN, node);
      SDL_Event motion{};
      motion.type = SDL_MOUSEMOTION;
      motion.motion.x = static_cast<Sint32>(node.x + 40);
      motion.motion.y = static_cast<Sint32>(node.y + 30);
      SDL_PushEvent(&motion);
      push_button(SDL_MOUSEBUTTONUP, {node.x + 40, node.y + 30});
      ++stage;
      staged = since;
    } else if (stage == 1 && since - staged > 150ms) {
      if (graph.nodes.contains(0)) moved = zog::draw::Vec2{graph.nodes.at(0).x, graph.nodes.at(0).y};
      SDL_SetModState(KMOD_LCTRL);
      push_wheel(node, -1);
      ++stage;
      staged = since;
    } else if (stage == 2 && since - staged > 150ms) {
      SDL_SetModState(KMOD_NONE);
      zoom = graph.zoom;
      return false;
    }
    return since < 3s;
  });
  base::env_unset("MORVA_PACKAGE_PATH");
  EXPECT_EQ(code, 0);
  ASSERT_TRUE(moved);
  EXPECT_EQ(moved->x, 60);
  EXPECT_EQ(moved->y, 50);
  ASSERT_TRUE(zoom);
  EXPECT_FLOAT_EQ(*zoom, 1.1f);
}

// The wheel over a view with nothing to take it scrolls the view, no further than its content reaches.
TEST_F(WebFrameWindowTest, TheWheelScrollsATallViewWithinItsContent) {
  write_view_package(dir_, R"({"id": "root", "type": "box", "children": ["tall"]},)"
                           R"( {"id": "tall", "type": "box", "computed_style": {"height": {"length": {"px": 3000}}}})");
  int stage = 0;
  Clock::duration staged{};
  float after_one = -1;
  float after_many = -1;
  float bottom = 0;
  const int code = run_window_at(std::nullopt, [&](RunnerState& state, Clock::duration since) {
    const zog::draw::Vec2 centre{state.zone_layout.viewport.x + 100, state.zone_layout.viewport.y + 100};
    if (stage == 0 && since > 200ms) {
      push_wheel(centre, -1);  // one notch towards the user: down the view
      ++stage;
      staged = since;
    } else if (stage == 1 && since - staged > 600ms && (!state.content_scroll().animating || since - staged > 3s)) {
      after_one = state.content_scroll().y;
      push_wheel(centre, -100);
      ++stage;
      staged = since;
    } else if (stage == 2 && since - staged > 800ms && (!state.content_scroll().animating || since - staged > 4s)) {
      // Each frame moves the scroll at most as far as a 60 Hz frame would, so slow frames take longer to settle.
      after_many = state.content_scroll().y;
      bottom = state.web_frame.content_height - state.zone_layout.viewport.height;
      return false;
    }
    return since < 10s;
  });
  base::env_unset("MORVA_PACKAGE_PATH");
  EXPECT_EQ(code, 0);
  EXPECT_NEAR(after_one, kWheelNotchPixels, 1.0f);
  EXPECT_GT(bottom, 1000);
  EXPECT_NEAR(after_many, bottom, 1.0f);
}

// Keys reach the focused widget: Space flips a checkbox a press has focused.
TEST_F(WebFrameWindowTest, SpaceFlipsAViewsFocusedCheckbox) {
  write_view_package(dir_, R"({"id": "root", "type": "box", "children": ["c"]}, {"id": "c", "type": "checkbox"})");
  int stage = 0;
  Clock::duration staged{};
  bool after_click = false;
  bool after_space = true;
  const int code = run_window_at(std::nullopt, [&](RunnerState& state, Clock::duration since) {
    const auto& checkboxes = state.shown_view->scene.checkbox_states;
    if (!checkboxes.contains("c") || since < 200ms) return since < 3s;
    const zog::draw::PaintRect box = checkboxes.at("c").rect;
    if (stage == 0) {
      const zog::draw::Vec2 centre = in_window(state, box.x + box.width / 2, box.y + box.height / 2);
      push_button(SDL_MOUSEBUTTONDOWN, centre);
      push_button(SDL_MOUSEBUTTONUP, centre);
      ++stage;
      staged = since;
    } else if (stage == 1 && since - staged > 150ms) {
      after_click = checkboxes.at("c").checked;
      SDL_Event key{};
      key.type = SDL_KEYDOWN;
      key.key.state = SDL_PRESSED;
      key.key.keysym.sym = SDLK_SPACE;
      key.key.keysym.scancode = SDL_SCANCODE_SPACE;
      SDL_PushEvent(&key);
      ++stage;
      staged = since;
    } else if (stage == 2 && since - staged > 150ms) {
      after_space = checkboxes.at("c").checked;
      return false;
    }
    return since < 3s;
  });
  base::env_unset("MORVA_PACKAGE_PATH");
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(after_click);
  EXPECT_FALSE(after_space);
}

// What `make run` shows: the shell's start page, its heading and paragraphs drawn inside their boxes.
TEST_F(WebFrameWindowTest, TheStartPageShowsItsHeadingAndParagraphs) {
  const std::filesystem::path start = std::filesystem::path(MORVA_SOURCE_DIR) / "zuno-shell/assets/index.html";
  const std::string html = base::read_file_bytes(start.string()).value();
  const std::string out = (dir_.path() / "start.png").string();
  base::env_set("MORVA_SNAPSHOT_OUT", out);
  std::vector<base::Rect> boxes;
  const int code = run_window_at(base::Url::from_file_path(start.string())->href(), [&](RunnerState& state, Clock::duration since) {
    state.request_frame();
    if (base::env_present("MORVA_SNAPSHOT_OUT") && since < 10s) return true;
    const auto borrowed = state.page->document().borrow();
    const web::ViewDocument& document = *borrowed;
    for (const auto& [id, node] : document.nodes) {
      const std::string_view tag = node.tag.as_str();
      const web::NodeGeometry& placed = web::geometry(document, id);
      if (tag == "h1" || tag == "p") boxes.push_back({placed.x, placed.y, placed.width, placed.height});
    }
    return false;
  });
  EXPECT_EQ(code, 0);
  const Image image = read_png(out);
  ASSERT_FALSE(image.rgba.empty());
  ASSERT_EQ(boxes.size(), 3u);
  for (const base::Rect& box : boxes) {
    int dark = 0;
    for (auto y = static_cast<std::uint32_t>(box.y); y < box.y + box.height && y < image.height; ++y) {
      for (auto x = static_cast<std::uint32_t>(box.x); x < box.x + box.width && x < image.width; ++x) {
        const std::size_t i = (std::size_t{y} * image.width + x) * 4;
        if (image.rgba[i] + image.rgba[i + 1] + image.rgba[i + 2] < 3 * 128) ++dark;
      }
    }
    EXPECT_GT(dark, 30) << box.debug_form();
  }
}

// An image file beside the page gives the image element its size before the first frame.
TEST_F(WebFrameWindowTest, AnImageBesideThePageLaysOutAtItsFilesSize) {
  const RgbaImage picture{30, 20, std::vector<std::uint8_t>(30 * 20 * 4, 255)};
  ASSERT_TRUE(write_image_file((dir_.path() / "a.png").string(), picture));
  std::optional<std::pair<float, float>> size;
  const int code = run_window(dir_, "<!doctype html><body><img src='a.png'></body>",
                              [&](RunnerState& state, Clock::duration) {
                                const auto borrowed = state.page->document().borrow();
                                const web::ViewDocument& document = *borrowed;
                                for (const auto& [id, node] : document.nodes) {
                                  const web::NodeGeometry& placed = web::geometry(document, id);
                                  if (node.tag.as_str() == "img") size = std::pair(placed.width, placed.height);
                                }
                                return false;
                              });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(size, std::optional(std::pair(30.0f, 20.0f)));
}

TEST_F(WebFrameWindowTest, APageOverHttpIsStyledWithTheWebFontItsSheetDeclares) {
  // One line in the served monospace face, one in a family whose font is missing (the fallback): a monospace "i"
  // is as wide as an "m", so the first line is far wider.
  constexpr const char* kPage =
      "<!doctype html><link rel=stylesheet href=s.css><body>"
      "<p style='position:absolute;left:10px;top:10px;font-family:Probe'>iiiiiiiiii</p>"
      "<p style='position:absolute;left:10px;top:110px;font-family:Missing'>iiiiiiiiii</p></body>";
  const auto mono = zog::text::testing::read_font_file(zog::text::testing::kDejaVuSansMono);
  net::testing::LoopbackServer server(net::testing::route_table({
      {"/", net::testing::Reply{200, {{"Content-Type", "text/html"}}, kPage}},
      {"/s.css", net::testing::Reply{200, {{"Content-Type", "text/css"}},
                                "@font-face{font-family:Probe;src:url(f.ttf)}"
                                "@font-face{font-family:Missing;src:url(none.ttf)}p{margin:0;font-size:40px;color:#000}"}},
      {"/f.ttf", net::testing::Reply{200, {}, std::string(mono.begin(), mono.end())}},
  }));
  const std::string out = (dir_.path() / "font.png").string();
  bool asked = false;
  const int code = run_window_at(server.url("/"), [&](RunnerState& state, Clock::duration since) {
    // Once the font was served and had time to arrive, the next frame is saved.
    if (!asked && server.count("/f.ttf") > 0 && since > 700ms) {
      base::env_set("MORVA_SNAPSHOT_OUT", out);
      asked = true;
    }
    state.request_frame();
    return !(asked && !base::env_present("MORVA_SNAPSHOT_OUT")) && since < 10s;
  });
  EXPECT_EQ(code, 0);
  const Image image = read_png(out);
  ASSERT_FALSE(image.rgba.empty());
  const int web_font = ink_width(image, 10, 80);
  const int fallback = ink_width(image, 110, 180);
  EXPECT_GT(fallback, 0);
  // Ten monospace advances of 0.6 em at 40 px, less the side bearings, against ten narrow proportional "i"s.
  EXPECT_GT(web_font, 200);
  EXPECT_GT(web_font, fallback * 3 / 2);
}

// The window carries out the fetch of a sheet a script links: the answer restyles the document and fires load.
TEST_F(WebFrameWindowTest, ASheetAScriptLinksStylesThePageWhenItArrives) {
  constexpr const char* kPage =
      "<!doctype html><body><p id=p>x</p><script>const l = document.createElement('link'); l.rel = 'stylesheet';"
      "l.href = 'late.css'; l.onload = () => { window.loaded = true; }; document.head.appendChild(l);</script></body>";
  net::testing::LoopbackServer server(net::testing::route_table({
      {"/", net::testing::Reply{200, {{"Content-Type", "text/html"}}, kPage}},
      {"/late.css", net::testing::Reply{200, {{"Content-Type", "text/css"}}, "#p{color:rgb(1,2,3)}", 200ms}},
  }));
  std::string seen;
  const int code = run_window_at(server.url("/"), [&](RunnerState& state, Clock::duration since) {
    if (state.page_runtime) {
      seen = state.page_runtime
                 ->eval_to_string("(window.loaded ? 'load ' : '') + getComputedStyle(document.getElementById('p')).color")
                 .value_or("");
    }
    return seen != "load rgb(1, 2, 3)" && since < 10s;
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(seen, "load rgb(1, 2, 3)");
}

// A page that asks the network once after its load event, the answer 600 ms away: the answer reaches the document
// with no input and a frame shows it, and the loop slept while it was on its way. The loop's own sleep is capped
// at 5 s only so that a lost wake-up fails the test instead of hanging it.
class AnswerAfterLoadTest : public WebFrameWindowTest {
 protected:
  // Runs the page whose load listener runs `start` until the answer is in its document; gives the frame records'
  // counters summed over the frames written since the request was made (the last of them shows the answer),
  // "passes_while_waiting", the loop passes from 150 ms to 550 ms after the request (the frame of the load
  // listener's change may still be on its way before that on a busy machine; a loop that spins or polls shows
  // dozens of passes in the span, one that sleeps none), and "passes_after_answer", the loop passes from the
  // answer's sending until it was in the document.
  std::map<std::string, std::int64_t> counters_while_waiting(const std::string& start) {
    const std::string page = "<!doctype html><body><p id=out>waiting</p><script>addEventListener('load', () => { " +
                             start + "; });</script></body>";
    std::atomic<std::int64_t> asked_at{0};
    // The request's time on the frame records' clock, taken as it comes in: the loop may sleep through the whole
    // wait, and in the pass that wakes it the answer's frame can be written before the loop's callback runs.
    std::atomic<std::uint64_t> asked_trace_us{0};
    net::testing::LoopbackServer server([&](const net::testing::SeenRequest& request) {
      if (request.path == "/") return net::testing::Reply{200, {{"Content-Type", "text/html"}}, page};
      if (FrameTimingLog* log = frame_timing_log()) asked_trace_us = log->now_us();
      asked_at = Clock::now().time_since_epoch().count();
      if (request.path == "/answer.js") {
        return net::testing::Reply{200, {{"Content-Type", "text/javascript"}},
                                   "document.getElementById('out').textContent = 'answered';", 600ms};
      }
      return net::testing::Reply{200, {{"Content-Type", "text/plain"}}, "answered", 600ms};
    });
    std::optional<std::uint64_t> asked_us;
    std::int64_t passes_while_waiting = 0;
    std::int64_t passes_after_answer = 0;
    bool answered = false;
    bool frame_written = false;
    std::optional<Clock::time_point> answered_at;
    Clock::duration answer_delay{};
    const int code = run_window_at(
        server.url("/"),
        [&](RunnerState& state, Clock::duration since) {
          if (!asked_us && asked_at.load() != 0) asked_us = asked_trace_us.load();
          const auto waited = Clock::now().time_since_epoch() - Clock::duration(asked_at.load());
          if (asked_us && waited >= 150ms && waited < 550ms) ++passes_while_waiting;
          // Once the answer is in, the loop runs a little longer: the frame that shows it may come a pass later,
          // and on a busy machine more than one.
          if (answered) {
            const auto shown = [&] {
              for (const nlohmann::json& frame : frame_records(trace())) {
                if (frame.value("t_us", std::uint64_t{0}) >= *asked_us) return true;
              }
              return false;
            };
            if (Clock::now() - *answered_at < 250ms) return since < 10s;
            // The trace is read again only until it holds the frame.
            frame_written = frame_written || shown();
            return !frame_written && since < 10s;
          }
          answered = asked_us && state.page_runtime &&
                     state.page_runtime->eval_to_string("document.getElementById('out').textContent").value_or("") ==
                         "answered";
          if (answered) {
            answered_at = Clock::now();
            answer_delay = Clock::now().time_since_epoch() - Clock::duration(asked_at.load());
          }
          if (asked_us && waited >= 600ms && !answered) ++passes_after_answer;
          return since < 10s;
        },
        5s);
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(answered) << "the answer never reached the document";
    // Delivered when it came, not when the loop's cap ran out.
    EXPECT_LT(answer_delay, 2s);
    std::map<std::string, std::int64_t> sums{{"passes_while_waiting", passes_while_waiting},
                                             {"passes_after_answer", passes_after_answer}};
    for (const nlohmann::json& frame : frame_records(trace())) {
      if (!asked_us || frame.value("t_us", std::uint64_t{0}) < *asked_us) continue;
      ++sums["frames"];
      for (const char* name : {"events", "loop_passes", "deadline_none", "deadline_timer", "deadline_past"}) {
        sums[name] += frame.value(name, std::int64_t{0});
      }
    }
    EXPECT_GE(sums["frames"], 1) << "no frame showed the answer";
    // No input came meanwhile.
    EXPECT_EQ(sums["events"], 0);
    return sums;
  }
};

TEST_F(AnswerAfterLoadTest, AnInsertedScriptsAnswerWakesTheSleepingLoop) {
  auto waited = counters_while_waiting(
      "const s = document.createElement('script'); s.setAttribute('src', '/answer.js'); document.body.appendChild(s)");
  // Nothing was due while the script was on its way: the loop waited for an event, and the worker's wake-up was it.
  EXPECT_GE(waited["deadline_none"], 1);
  EXPECT_LE(waited["loop_passes"], 12);
  EXPECT_LE(waited["passes_while_waiting"], 3);
}

TEST_F(AnswerAfterLoadTest, AFetchAnswerArrivesWhileTheLoopSleepsBetweenPolls) {
  auto waited = counters_while_waiting(
      "fetch('/answer').then(r => r.text()).then(t => { document.getElementById('out').textContent = t; })");
  // A pending asset job has the loop look in every 8 ms and no more often: about 50 passes in those 400 ms.
  EXPECT_GE(waited["deadline_timer"], 1);
  EXPECT_GE(waited["passes_while_waiting"], 1);
  EXPECT_LE(waited["passes_while_waiting"], 100);
  // The answer is taken in by the pass it wakes: the loop does not spin until the next frame's tick.
  EXPECT_LE(waited["passes_after_answer"], 10);
}

}  // namespace
}  // namespace morva::scene
