/*
 * Connects a page's pointer input to its script runtime: attaching installs hooks and callbacks
 * that evaluate script in the runtime's engine, and detaching puts plain PointerHooks and empty
 * callbacks back. The callbacks hold the runtime by reference, so an input that outlives the
 * runtime must be detached first. In between, the hooks consult the page's pointer capture to
 * redirect a hit to another target.
 */
#include "morva-scene/page/runtime/pointer_capture.h"

#include <utility>
#include <vector>

#include "morva-js/engine/v8/native.h"
#include "morva-js/engine_runtime/script_engine.h"
#include "morva-scene/page/runtime/page_lifecycle.h"
#include "morva-scene/page/runtime/web_page_runtime.h"

namespace morva::scene {

// Does nothing when the page has no `__morva_dom` or no `pointerCapture`, so it may be called at
// any time.
void release_pointer_capture(WebPageRuntime& runtime) {
  (void)js::try_eval(runtime.engine,
                     "(function() { var dom = globalThis.__morva_dom; if (dom && dom.pointerCapture) delete "
                     "dom.pointerCapture[1]; })()");
}

void RuntimePointerHooks::reset_capture() { release_pointer_capture(runtime_); }

std::optional<std::pair<std::string, PointerPoint>> RuntimePointerHooks::capture_target(const std::string& hit_target,
                                                                                        const PointerPoint& point) {
  std::optional<RetargetedPointer> retargeted =
      pointer_capture_retarget(runtime_, hit_target, point.client_x, point.client_y);
  // Without a retarget there is no answer. Otherwise only the offsets change, and the client
  // coordinates stay those of the hit.
  if (!retargeted) return std::nullopt;
  PointerPoint at = point;
  at.offset_x = retargeted->x;
  at.offset_y = retargeted->y;
  return std::pair{std::move(retargeted->target), at};
}

void attach_runtime_pointer_input(WebPageRuntime& runtime) {
  if (!runtime.input) return;
  PageInput& input = *runtime.input;
  input.pointer_hooks = std::make_shared<RuntimePointerHooks>(runtime);
  input.script_eval = [&runtime](const std::string& script) { (void)js::try_eval(runtime.engine, script); };
  input.script_text = [&runtime](const std::string& script) -> std::optional<std::string> {
    base::Result<std::string> text = js::eval_to_string(runtime.engine, script);
    if (!text) return std::nullopt;
    return std::move(*text);
  };
  input.offer_file_bytes = [&runtime](std::vector<std::vector<std::uint8_t>> files) {
    return js::register_byte_slots(runtime.engine.realm(), "__morva_drop_file_bytes", std::move(files)).has_value();
  };
}

void detach_runtime_pointer_input(WebPageRuntime& runtime) {
  if (!runtime.input) return;
  PageInput& input = *runtime.input;
  // A default object rather than null, so code that calls through the hooks still finds one.
  input.pointer_hooks = std::make_shared<PointerHooks>();
  input.script_eval = nullptr;
  input.script_text = nullptr;
  input.offer_file_bytes = nullptr;
}

}  // namespace morva::scene
