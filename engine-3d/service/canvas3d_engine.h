// The 3D engine behind the window runner's Canvas3dService: one viewport per canvas id and one data source per
// canvas that names a scene server, rendered on the 2D renderer's device.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine-3d/scene/viewport.h"
#include "engine-3d/source/data_source.h"
#include "morva-scene/paint/canvas3d_pass.h"

namespace engine3d {

// The description a request gives: its JSON texts read (one that fails to read gives an empty list or no
// environment, silently), its other values as they stand.
[[nodiscard]] CanvasDescription describe_request(const morva::scene::Canvas3dRequest& request);

class Canvas3dEngine final : public morva::scene::Canvas3dService {
 public:
  // `wake` wakes the UI event loop; data-source workers call it after queuing a message.
  explicit Canvas3dEngine(std::function<void()> wake);

  void render_requests(const morva::scene::Canvas3dFrame& frame,
                       std::vector<morva::scene::Canvas3dRequest> requests) override;
  bool apply_pending_messages() override;
  void send_command(morva::scene::Canvas3dCommand command, double speed = 0.0) override;
  [[nodiscard]] bool has_canvases() const override { return !viewports_.empty(); }
  [[nodiscard]] bool has_viewport(std::string_view key) const override;
  [[nodiscard]] bool animating() const override;
  [[nodiscard]] bool has_data_sources() const override { return sources_.size() > 0; }
  bool orbit(std::string_view key, float dx, float dy) override;
  bool zoom(std::string_view key, float wheel_amount) override;
  void reset() override;

  [[nodiscard]] Canvas3dViewport* viewport(std::string_view key);
  [[nodiscard]] DataSourceRegistry& sources() { return sources_; }

 private:
  std::unordered_map<std::string, std::unique_ptr<Canvas3dViewport>> viewports_;
  DataSourceRegistry sources_;
};

}  // namespace engine3d
