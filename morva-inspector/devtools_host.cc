#include "morva-inspector/devtools_host.h"

namespace morva::inspector {

DevtoolsHost::DevtoolsHost(uint32_t logical_width, uint32_t logical_height, bool light)
    : logical_width_(logical_width),
      logical_height_(logical_height),
      light_(light),
      launch_flags_(morva::js::stored_shell_launch_flags().value_or(morva::js::kDefaultShellLaunchFlags)) {}

morva::scene::ZoneLayout DevtoolsHost::zone_layout() const {
  return {morva::scene::Rect{0, 0, static_cast<float>(logical_width_), static_cast<float>(logical_height_)}};
}

std::unique_ptr<morva::scene::SceneHandler> DevtoolsHostFactory::create_scene_handler(uint32_t logical_width,
                                                                                      uint32_t logical_height,
                                                                                      bool light) const {
  return std::make_unique<DevtoolsHost>(logical_width, logical_height, light);
}

}  // namespace morva::inspector
