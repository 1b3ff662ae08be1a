/*
 * Passes a broker callback from the raising thread to the page through an atomic flag.
 */
#include "morva-scene/page/runtime/broker_callback.h"

#include <spdlog/logger.h>

#include "morva-base/log.h"
#include "morva-js/engine_runtime/script_engine.h"
#include "morva-scene/page/runtime/web_page_runtime.h"

namespace morva::scene {

std::atomic<bool>& broker_callback_flag() {
  static std::atomic<bool> flag{false};
  return flag;
}

void raise_broker_callback() { broker_callback_flag().store(true); }

void deliver_broker_callback(WebPageRuntime& runtime) {
  // The top_level test must come first: exchange lowers the flag, so a frame's runtime must not
  // reach it. A dispatch that fails below is not retried.
  if (!runtime.top_level || !broker_callback_flag().exchange(false)) return;
  if (base::Result<void> ran = js::try_eval(runtime.engine, "window.dispatchEvent(new Event('zunobrokercallback'));");
      !ran) {
    base::logger("morva_scene::web_page_runtime::sockets")
        .warn("failed to dispatch broker callback event: {}", ran.error().one_line());
  }
}

}  // namespace morva::scene
