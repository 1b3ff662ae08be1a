// The interface through which the runner drives what it shows around and over the page (the developer-tools host
// implements it), and the stateless factory that start-up uses once to build it.
#pragma once

#include <cstdint>
#include <memory>

#include "morva-base/geometry.h"

namespace morva::scene {

using base::Rect;

// Where the page and the handler's own zones sit in the window.
struct ZoneLayout {
  Rect viewport;  // the page viewport
};

class SceneHandler {
 public:
  virtual ~SceneHandler() = default;
  [[nodiscard]] virtual ZoneLayout zone_layout() const = 0;
};

class SceneHandlerFactory {
 public:
  virtual ~SceneHandlerFactory() = default;
  // Takes the window's logical size and whether the theme is light.
  [[nodiscard]] virtual std::unique_ptr<SceneHandler> create_scene_handler(uint32_t logical_width,
                                                                           uint32_t logical_height,
                                                                           bool light) const = 0;
};

}  // namespace morva::scene
