#include "morva-scene/page/runtime/device_pixel_ratio.h"

#include <fmt/format.h>
#include <spdlog/logger.h>

#include <array>
#include <charconv>
#include <cmath>
#include <optional>
#include <string>

#include "morva-base/log.h"
#include "morva-js/dom_shim/core/layout_read_state.h"
#include "morva-js/engine/v8/realm.h"
#include "morva-scene/page/runtime/page_script_run.h"
#include "morva-scene/page/runtime/web_page_runtime.h"

namespace morva::scene {
namespace {

spdlog::logger& ratio_log() {
  static spdlog::logger& logger = base::logger("morva_scene::web_page_runtime::device_pixel_ratio");
  return logger;
}

std::string shortest_decimal(double value) {
  std::array<char, 32> digits{};
  const auto written = std::to_chars(digits.data(), digits.data() + digits.size(), value);
  return std::string(digits.data(), written.ptr);
}

// Whether the ratio changed the page's, or nothing when the page could not take it.
std::optional<bool> apply_ratio(WebPageRuntime& runtime, double ratio) {
  js::EngineRealm& realm = runtime.engine.realm();
  const std::string source = fmt::format("__morva_canvasSetDpr({})", shortest_decimal(ratio));
  base::Result<js::ScriptValue> changed = js::eval_script(realm, source, "morva:device-pixel-ratio");
  if (!changed) {
    ratio_log().warn("could not update devicePixelRatio error={}", changed.error().one_line());
    return std::nullopt;
  }
  if (base::Result<void> synced = js::try_eval(runtime.engine, kSyncWindowGlobalsSnippet); !synced) {
    ratio_log().warn("could not update devicePixelRatio error={}", synced.error().one_line());
  }
  if (!js::value_to_bool(realm, *changed)) return false;
  runtime.layout_changed();
  runtime.queue_event("resize", "window");
  return true;
}

}  // namespace

bool set_device_pixel_ratio(WebPageRuntime& runtime, double ratio) {
  if (!std::isfinite(ratio) || ratio <= 0.0) return false;
  return apply_ratio(runtime, ratio).value_or(false);
}

void WebPageRuntime::set_device_pixel_ratio(double ratio) {
  // The scale factor rarely changes: a runtime that holds it is not told again.
  if (told_device_pixel_ratio == ratio) return;
  if (!std::isfinite(ratio) || ratio <= 0.0) return;
  // Remembered only once the page took it, so that a failed update is tried again on the next call.
  if (apply_ratio(*this, ratio)) told_device_pixel_ratio = ratio;
}

}  // namespace morva::scene
