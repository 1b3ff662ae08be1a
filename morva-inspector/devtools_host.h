// The developer tools' host object, which the runner drives as its scene handler, and the stateless factory the
// shell hands to start-up to build it.
#pragma once

#include <cstdint>
#include <memory>

#include "morva-js/engine_runtime/shell_launch_flags.h"
#include "morva-scene/window/scene_handler.h"

namespace morva::inspector {

class DevtoolsHost final : public morva::scene::SceneHandler {
 public:
  DevtoolsHost(uint32_t logical_width, uint32_t logical_height, bool light);

  // With the panel closed the page takes the whole window.
  [[nodiscard]] morva::scene::ZoneLayout zone_layout() const override;

  [[nodiscard]] const morva::js::ShellLaunchFlags& launch_flags() const { return launch_flags_; }
  [[nodiscard]] bool light() const { return light_; }

 private:
  uint32_t logical_width_;
  uint32_t logical_height_;
  bool light_;
  // A copy of the launch switches as they were when the host was built.
  morva::js::ShellLaunchFlags launch_flags_;
};

class DevtoolsHostFactory final : public morva::scene::SceneHandlerFactory {
 public:
  [[nodiscard]] std::unique_ptr<morva::scene::SceneHandler> create_scene_handler(uint32_t logical_width,
                                                                                 uint32_t logical_height,
                                                                                 bool light) const override;
};

// The factory object the shell hands to the runner.
[[nodiscard]] inline DevtoolsHostFactory devtools_host_factory() { return {}; }

}  // namespace morva::inspector
