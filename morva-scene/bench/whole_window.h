// A scene handler whose page viewport is the whole window, for the benchmarks that drive the window runner.
#pragma once

#include <cstdint>
#include <memory>

#include "morva-base/geometry.h"
#include "morva-scene/window/startup/app_loop_init.h"
#include "morva-scene/window/frames/scene_handler.h"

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

}  // namespace morva::scene::bench
