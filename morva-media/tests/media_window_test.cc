// A page's media in the real window (Xvfb, SwiftShader, GStreamer's test sources for the camera): a captured
// camera and a local clip drawn into the page's video elements, the capture dot, and the consent rules that decide
// whether a page may capture at all.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "morva-base/env.h"
#include "morva-base/testing/temp_dir.h"
#include "morva-base/testing/xvfb_fixture.h"
#include "morva-base/url.h"
#include "morva-js/media/media_host_factory.h"
#include "morva-media/linux_media_host.h"
#include "morva-media/tests/clips.h"
#include "morva-net/tests/loopback_server.h"
#include "morva-scene/tests/png_file.h"
#include "morva-scene/tests/window_driver.h"
#include "morva-scene/window/startup/app_loop_init.h"
#include "morva-scene/window/frames/web_frame.h"

namespace morva::media {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
using scene::RunnerState;

using Pixel = std::array<int, 4>;
using scene::testing::PngImage;

Pixel pixel_at(const PngImage& image, std::uint32_t x, std::uint32_t y) {
  if (x >= image.width || y >= image.height) return {-1, -1, -1, -1};
  const std::size_t i = (std::size_t{y} * image.width + x) * 4;
  return {image.rgba[i], image.rgba[i + 1], image.rgba[i + 2], image.rgba[i + 3]};
}


// The page's answer to `expression`, or "" while the page has no runtime or the expression throws.
std::string page_value(RunnerState& state, const std::string& expression) {
  if (!state.page_runtime) return "";
  return state.page_runtime->eval_to_string("String(" + expression + ")").value_or("");
}

class MediaWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(display_.ok()) << display_.error();
    base::env_set("HOME", dir_.path().string());
    base::env_set("MORVA_WINDOW_WIDTH", "800");
    base::env_set("MORVA_WINDOW_HEIGHT", "600");
    base::env_set("MORVA_MEDIA_FAKE_DEVICES", "1");
    base::env_unset("MORVA_MEDIA_CAPTURE_CONSENT");
    js::install_media_host_factory(linux_media_host_factory());
  }

  // Runs the window over `url` until `ready` (or `give_up` passes); then one snapshot of the window's content is
  // taken and the page's `result` expression read.
  struct Outcome {
    std::string result;
    PngImage snapshot;
    bool capture_dot = false;
    // A picture the page's media element was drawn with.
    std::optional<scene::MediaFrame> picture;
  };
  Outcome run_page(const std::string& url, const std::function<bool(RunnerState&)>& ready, const std::string& result,
                   Clock::duration give_up = 12s) {
    scene::RunnerLaunch launch;
    launch.start_url = url;
    scene::testing::FakeSceneHandlerFactory factory;
    auto app = scene::app_loop_init(std::move(launch), factory);
    if (!app) {
      ADD_FAILURE() << app.error().render();
      return {};
    }
    const std::string out = (dir_.path() / "snapshot.png").string();
    Outcome outcome;
    bool asked = false;
    scene::testing::ScriptedLoopDriver driver(
        *app->state,
        [&](RunnerState& state, Clock::duration since) {
          state.request_frame();
          if (!asked && (ready(state) || since > give_up)) {
            outcome.result = page_value(state, result);
            outcome.capture_dot = state.capture_dot_shown;
            const auto& pictures = state.media_frames.cache->frames;
            if (!pictures.empty()) outcome.picture = pictures.begin()->second;
            base::env_set("MORVA_SNAPSHOT_OUT", out);
            asked = true;
          }
          return !asked || base::env_present("MORVA_SNAPSHOT_OUT");
        },
        30s);
    EXPECT_EQ(app->event_loop->run(driver), 0);
    base::env_unset("MORVA_SNAPSHOT_OUT");
    outcome.snapshot = scene::testing::read_png(out);
    return outcome;
  }

  std::string app_page(const std::string& html) {
    dir_.write("app/zuno-package.json", R"({"name": "camera app", "capabilities": ["media.camera.capture"]})");
    return base::Url::from_file_path(dir_.write("app/page.html", html).string())->href();
  }

  base::testing::XvfbDisplay display_;
  base::testing::TempDir dir_;
};

// Pictures reach the page's element: the camera's pattern is SMPTE bars, whose first bar is light grey.
constexpr std::string_view kCameraPage = R"(<!doctype html>
<body style="margin:0;background:#000">
<video id="v" autoplay muted style="display:block;width:640px;height:480px"></video>
<script>
  window.result = 'waiting';
  navigator.mediaDevices.getUserMedia({video: true}).then(function (stream) {
    var v = document.getElementById('v');
    v.srcObject = stream;
    return v.play().then(function () { window.result = 'playing ' + stream.getVideoTracks().length; });
  }, function (e) { window.result = e.name + ': ' + e.message; });
</script></body>)";

// The page has drawn pictures of its media for a few frames.
std::function<bool(RunnerState&)> pictures_shown() {
  auto passes = std::make_shared<int>(0);
  return [passes](RunnerState& state) { return !state.media_frames.cache->frames.empty() && ++*passes > 20; };
}

std::function<bool(RunnerState&)> settled() {
  return [](RunnerState& state) { return page_value(state, "window.result !== 'waiting'") == "true"; };
}

TEST_F(MediaWindowTest, WithStandingConsentTheCameraIsShownWithTheCaptureDot) {
  base::env_set("MORVA_MEDIA_CAPTURE_CONSENT", "grant");
  const Outcome outcome = run_page(app_page(std::string(kCameraPage)), pictures_shown(), "window.result");
  EXPECT_EQ(outcome.result, "playing 1");
  EXPECT_TRUE(outcome.capture_dot);
  ASSERT_GT(outcome.snapshot.width, 0u);
  // The first of the seven bars, well inside the element and below the dot: a light grey, the camera's own.
  const Pixel bar = pixel_at(outcome.snapshot, 40, 200);
  EXPECT_GT(bar[0], 150);
  EXPECT_EQ(bar[0], bar[1]);
  EXPECT_EQ(bar[1], bar[2]);
  ASSERT_TRUE(outcome.picture);
  EXPECT_NEAR(bar[0], outcome.picture->pixels[(std::size_t{200} * outcome.picture->width + 40) * 4], 3);
  // The dot: red, centred 12 px inside the content's top-right corner.
  const auto inset = static_cast<std::uint32_t>(scene::kCaptureDotInset);
  const Pixel dot = pixel_at(outcome.snapshot, outcome.snapshot.width - inset, inset);
  EXPECT_GT(dot[0], 180);
  EXPECT_LT(dot[1], 80);
  EXPECT_LT(dot[2], 80);
}

TEST_F(MediaWindowTest, WithoutAConsentTheManifestAloneGrantsNoCapture) {
  const Outcome outcome = run_page(app_page(std::string(kCameraPage)), settled(), "window.result");
  EXPECT_EQ(outcome.result, "NotAllowedError: document origin is not granted media.camera.capture");
  EXPECT_FALSE(outcome.capture_dot);
}

TEST_F(MediaWindowTest, ALocalClipPlaysIntoItsElementAtItsNaturalSize) {
  const std::string page = app_page(R"(<!doctype html><body style="margin:0;background:#fff">
        <video src="red.webm" autoplay muted style="display:block"></video></body>)");
  ASSERT_EQ(testing::make_red_webm(dir_.path() / "app" / "red.webm"), "");
  const Outcome outcome = run_page(page, pictures_shown(), "document.querySelector('video').paused");
  EXPECT_EQ(outcome.result, "false");
  ASSERT_GT(outcome.snapshot.width, 0u);
  // The 160 x 120 clip's centre is red; past its right edge, where a 300 x 150 box would still show it, the page.
  const Pixel centre = pixel_at(outcome.snapshot, 80, 60);
  EXPECT_GT(centre[0], 200);
  EXPECT_LT(centre[1], 60);
  EXPECT_LT(centre[2], 60);
  EXPECT_EQ(pixel_at(outcome.snapshot, 240, 60), (Pixel{255, 255, 255, 255}));
}

TEST_F(MediaWindowTest, ALoopbackNetworkPageMayNotCaptureEvenWithStandingConsent) {
  base::env_set("MORVA_MEDIA_CAPTURE_CONSENT", "grant");
  const std::string html(kCameraPage);
  net::testing::LoopbackServer server([&](const net::testing::SeenRequest&) {
    return net::testing::Reply{.headers = {{"Content-Type", "text/html"}}, .body = html};
  });
  const Outcome outcome = run_page(server.url("/page.html"), settled(), "window.result");
  EXPECT_EQ(outcome.result.rfind("NotAllowedError", 0), 0u) << outcome.result;
  EXPECT_FALSE(outcome.capture_dot);
}

}  // namespace
}  // namespace morva::media
