/*
 * Pushes a new viewport size or colour scheme into the page's records and script globals, then
 * tells script which media queries flipped. Both entry points write the registry's environment,
 * collect the flipped ids while it is borrowed, and release it before running any script. Script
 * errors are logged and swallowed, so later steps still run.
 */
#include "morva-scene/page/services/viewport_update.h"

#include <fmt/format.h>
#include <spdlog/logger.h>

#include <vector>

#include "morva-base/log.h"
#include "morva-js/dom_shim/core/page_dom_state.h"
#include "morva-js/dom_shim/web_data/web_data.h"
#include "morva-js/dom_shim/window/media_query_registry.h"

namespace morva::scene {

namespace {

spdlog::logger& viewport_log() {
  static spdlog::logger& logger = base::logger("morva_scene::web_page_runtime::viewport");
  return logger;
}

void set_number_global(js::EngineRealm& realm, std::string_view name, double value) {
  if (base::Result<void> set = js::set_global(realm, name, js::ScriptValue::number(value)); !set) {
    viewport_log().warn("failed to update global {} after viewport resize error={}", name, set.error().one_line());
  }
}

// `window.innerWidth` and `window.innerHeight`, for a page whose `window` is not the global object.
void set_window_size(js::EngineRealm& realm, double width, double height) {
  base::Result<js::ScriptValue> window = js::get_global(realm, "window");
  if (!window) {
    viewport_log().warn("failed to read window while applying viewport resize error={}", window.error().one_line());
    return;
  }
  // A missing window is a legitimate page state, so it is left alone without a warning.
  if (window->is_undefined() || window->is_null()) return;
  for (const auto& [name, value] : {std::pair{"innerWidth", width}, std::pair{"innerHeight", height}}) {
    if (base::Result<void> set = js::set_property(realm, *window, name, js::ScriptValue::number(value)); !set) {
      viewport_log().warn("failed to update window.{} after viewport resize error={}", name, set.error().one_line());
    }
  }
}

// The queries whose answer flipped, each told to the page with its answer now.
void fire_flipped(const ViewportTargets& targets, const std::vector<std::uint32_t>& flipped) {
  for (const std::uint32_t id : flipped) {
    // The borrow is a temporary that ends with this statement, before the listener runs on the
    // next one. The answer is read afresh for each id, because an earlier listener's script may
    // have changed the registry; a result other than 1 counts as not matching.
    const bool matches = js::media_query_matches(targets.records->media_queries.borrow()->entries, id) == 1;
    fire_media_query_change(targets.engine, id, matches);
  }
}

}  // namespace

void fire_media_query_change(js::ScriptEngine& engine, std::uint32_t id, bool matches) {
  // Id 7 turning true evaluates "__morva.fireMediaQueryChange(7, true)".
  const std::string source = fmt::format("__morva.fireMediaQueryChange({}, {})", id, matches ? "true" : "false");
  if (base::Result<void> ran = js::try_eval(engine, source); !ran) {
    viewport_log().warn("fireMediaQueryChange failed id={} error={}", id, ran.error().one_line());
  }
}

void apply_viewport_change(const ViewportTargets& targets, double width, double height) {
  js::EngineRealm& realm = targets.engine.realm();
  if (targets.records) {
    {
      auto page = targets.records->page_state.borrow_mut();
      page->viewport_width = width;
      page->viewport_height = height;
    }
    // Marked before any listener runs, so a listener that measures layout does not get rectangles
    // from the old size.
    js::mark_layout_dirty(*targets.records->layout_read.borrow_mut());
  }
  set_number_global(realm, "innerWidth", width);
  set_number_global(realm, "innerHeight", height);
  set_window_size(realm, width, height);
  if (targets.records) {
    std::vector<std::uint32_t> flipped;
    {
      // This borrow has to end before fire_flipped, which borrows the registry again and runs page
      // script. Going from 800 to 500 wide flips a "(max-width: 600px)" query to true, so its id
      // lands in the list.
      auto registry = targets.records->media_queries.borrow_mut();
      registry->environment.width = width;
      registry->environment.height = height;
      flipped = js::reevaluate_media_queries(*registry);
    }
    // Listeners run here and already see the new innerWidth and innerHeight, which were set above.
    fire_flipped(targets, flipped);
    auto intersection = targets.records->observers.intersection.borrow_mut();
    intersection->viewport_width = width;
    intersection->viewport_height = height;
  }
  if (base::Result<void> set = js::set_visual_viewport(realm, width, height); !set) {
    viewport_log().warn("failed to update window.visualViewport geometry error={}", set.error().one_line());
  }
  // An empty std::function throws when called, so targets without a queue skip the event.
  if (targets.queue_event) targets.queue_event("resize", "window");
}

void apply_color_scheme_change(const ViewportTargets& targets, web::ColorScheme scheme) {
  // The scheme is kept only in the registry, so a page without records has nothing to update.
  if (!targets.records) return;
  std::vector<std::uint32_t> flipped;
  {
    auto registry = targets.records->media_queries.borrow_mut();
    registry->environment.color_scheme = scheme;
    flipped = js::reevaluate_media_queries(*registry);
  }
  fire_flipped(targets, flipped);
}

}  // namespace morva::scene
