/*
 * Gives each 3D canvas key a stable image id and passes a frame's requests to the engine,
 * correcting the scale factor in a copy of the frame.
 */
#include "morva-scene/paint/canvas3d_pass.h"

#include <spdlog/logger.h>

#include <cmath>
#include <utility>

#include "morva-base/log.h"
#include "morva-base/siphash.h"

namespace morva::scene {

std::uint64_t canvas3d_image_id(std::string_view key) {
  std::string bytes = "canvas3d_";
  bytes += key;
  bytes.push_back(static_cast<char>(0xFF));
  return base::siphash13(bytes) & 0x0FFF'FFFF'FFFF'FFFFull;
}

void run_canvas3d_pass(Canvas3dService* service, const Canvas3dFrame& frame, std::vector<Canvas3dRequest> requests) {
  if (requests.empty()) return;
  if (service == nullptr) {
    static bool told = false;
    // exchange sets the flag while reading it, so the message is logged once, not every frame.
    if (!std::exchange(told, true)) {
      base::logger("morva_scene::canvas3d").debug("no 3D engine is installed: 3D canvases stay empty");
    }
    return;
  }
  Canvas3dFrame sane = frame;
  // isfinite is needed because infinity would pass the comparison alone.
  if (!(std::isfinite(sane.scale_factor) && sane.scale_factor > 0)) sane.scale_factor = 1.0f;
  service->render_requests(sane, std::move(requests));
}

}  // namespace morva::scene
