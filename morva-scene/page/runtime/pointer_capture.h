// A page's pointer input over its script runtime: the mouse's pointer capture (the element a page claimed with
// `setPointerCapture` receives the moves and the release wherever the pointer is, with points made relative to
// it) and the scripts the page's drag and drop evaluates. Attached when the runtime adopts the page's input,
// detached when the runtime shuts down, so that the window's input never calls into a gone engine.
#pragma once

#include <optional>
#include <string>
#include <utility>

#include "morva-scene/page/input/pointer_hooks.h"

namespace morva::scene {

class WebPageRuntime;

class RuntimePointerHooks final : public PointerHooks {
 public:
  explicit RuntimePointerHooks(WebPageRuntime& runtime) : runtime_(runtime) {}
  // The mouse's pending capture request is deleted (the first button of a new press went down).
  void reset_capture() override;
  // The element other than `hit_target` that captures the mouse, with the client point made relative to its
  // cached layout box as the offsets; none without a capture or when the hit target holds it.
  [[nodiscard]] std::optional<std::pair<std::string, PointerPoint>> capture_target(const std::string& hit_target,
                                                                                   const PointerPoint& point) override;

 private:
  WebPageRuntime& runtime_;
};

// Deletes the mouse's pending capture request in the page; errors ignored.
void release_pointer_capture(WebPageRuntime& runtime);

// Gives the runtime's page input its capture hooks and script evaluation; nothing without a page input.
void attach_runtime_pointer_input(WebPageRuntime& runtime);
// Takes them back: the page input keeps working without script side.
void detach_runtime_pointer_input(WebPageRuntime& runtime);

}  // namespace morva::scene
