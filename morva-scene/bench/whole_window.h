// A scene handler whose page viewport is the whole window, and a page shown in such a window, for the benchmarks
// that drive the window runner.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "morva-base/env.h"
#include "morva-base/geometry.h"
#include "morva-base/testing/xvfb_fixture.h"
#include "morva-scene/window/frames/scene_handler.h"
#include "morva-scene/window/runner/runner_state.h"
#include "morva-scene/window/startup/app_loop_init.h"

namespace morva::scene::bench {

class WholeWindowHandler final : public SceneHandler {
 public:
  WholeWindowHandler(uint32_t width, uint32_t height) : width_(width), height_(height) {}
  ZoneLayout zone_layout() const override {
    return ZoneLayout{morva::base::Rect{0, 0, static_cast<float>(width_), static_cast<float>(height_)}};
  }

 private:
  uint32_t width_;
  uint32_t height_;
};

class WholeWindowFactory final : public SceneHandlerFactory {
 public:
  std::unique_ptr<SceneHandler> create_scene_handler(uint32_t width, uint32_t height, bool) const override {
    return std::make_unique<WholeWindowHandler>(width, height);
  }
};

// A page shown in an 800 × 600 window under a private Xvfb, with its script runtime; `error` says why not.
struct ShownPage {
  std::optional<morva::base::testing::XvfbDisplay> display;
  std::optional<AppLoop> loop;
  std::string error;
};

inline std::unique_ptr<ShownPage> show_in_window(std::string html, const char* url) {
  auto shown = std::make_unique<ShownPage>();
  shown->display.emplace();
  if (!shown->display->ok()) {
    shown->error = shown->display->error();
    return shown;
  }
  morva::base::env_set("MORVA_WINDOW_WIDTH", "800");
  morva::base::env_set("MORVA_WINDOW_HEIGHT", "600");
  auto loop = app_loop_init(RunnerLaunch{}, WholeWindowFactory{});
  if (!loop) {
    shown->error = loop.error().render();
    return shown;
  }
  shown->loop.emplace(std::move(*loop));
  RunnerState& runner = *shown->loop->state;
  // Frames are drawn once the GPU, brought up behind start-up, is ready.
  while (!runner.renderer().ready()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  PageLoadResult result;
  result.html = std::make_shared<const std::string>(std::move(html));
  runner.pending_web_url = url;
  (void)runner.page_load_sender().send(PageLoadMessage{url, std::move(result)});
  runner.apply_page_load_result();
  if (!runner.page || !runner.page_runtime) shown->error = std::string("the page at ") + url + " got no script runtime";
  return shown;
}

}  // namespace morva::scene::bench
