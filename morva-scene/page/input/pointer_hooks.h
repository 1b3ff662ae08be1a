// Where a pointer event lands, and the pointer capture and drag state the page's script side keeps, which the
// input calls through `PointerHooks` and the runtime, which comes later, fills in.
#pragma once

#include <optional>
#include <string>
#include <utility>

namespace morva::scene {

class PageInput;

// Where a pointer event lands: the viewport (client) point, the document (page) point and the point within the
// target (offset), CSS px.
struct PointerPoint {
  float client_x = 0, client_y = 0;
  float page_x = 0, page_y = 0;
  float offset_x = 0, offset_y = 0;
};

// The page's pointer capture and drag state, which its script side keeps: a page without a script runtime has
// neither, so the defaults do nothing.
class PointerHooks {
 public:
  virtual ~PointerHooks() = default;
  // The first button went down: the primary pointer's capture is forgotten.
  virtual void reset_capture() {}
  // The element other than `hit_target` that holds the primary pointer's capture, if any, and the point made
  // relative to it.
  [[nodiscard]] virtual std::optional<std::pair<std::string, PointerPoint>> capture_target(
      const std::string& /*hit_target*/, const PointerPoint&) {
    return std::nullopt;
  }
  // A primary press: a drag recorded before ends, and the press may start a new drag candidate.
  virtual void primary_press(const std::string& /*target*/, const PointerPoint&) {}
  // A release: the capture is released and a drag in progress drops and ends.
  virtual void release(PageInput& /*page*/) {}
};

}  // namespace morva::scene
