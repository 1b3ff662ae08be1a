// What a renderer takes from the process environment, read once by whoever makes it. A renderer made on a worker
// is given what the main thread read: the environment may change while another thread reads it.
#pragma once

namespace zog::draw {

struct RendererSettings {
  bool image_depth_tested = true;  // false when ZOG_IMAGE_NO_DEPTH says so

  // Reads the settings from the environment now.
  [[nodiscard]] static RendererSettings from_environment();
  friend bool operator==(const RendererSettings&, const RendererSettings&) = default;
};

}  // namespace zog::draw
