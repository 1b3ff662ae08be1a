// A page's viewport changing size (the window resized, an iframe's box resized, the shell's hand-over) and its
// colour scheme changing with the runner's theme: every holder of the viewport is brought up to date, the page's
// matchMedia queries are evaluated again, and those whose answer flipped tell their listeners.
//
// `apply_viewport_change`, in order: the bridge's window state; a new layout epoch (the next layout read
// flushes); the globals `innerWidth` and `innerHeight`, then the same properties of the script's `window` when it
// is an object (a page that deleted `window` still gets the globals, without a warning); the media-query
// registry's size, each flipped query fired; the intersection observers' viewport; the visual viewport (offsets
// 0, scale 1); and a "resize" event queued for the window, which its listeners receive at the next tick. No step's
// failure stops the others: each is a warning.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "morva-base/error.h"
#include "morva-js/dom_shim/install/dom_bridge.h"
#include "morva-js/engine_runtime/script_engine.h"

namespace morva::scene {

// What a viewport change reaches: the page's engine, its DOM-bridge records (none: a page without the bridge)
// and the page's event queue.
struct ViewportTargets {
  js::ScriptEngine& engine;
  const js::DomBridgeRecords* records = nullptr;
  std::function<void(std::string_view type, std::string_view target)> queue_event;
};

// The page's viewport becomes `width` by `height` CSS pixels.
void apply_viewport_change(const ViewportTargets& targets, double width, double height);

// The runner's theme changed: `prefers-color-scheme` queries are evaluated again, as after a resize.
void apply_color_scheme_change(const ViewportTargets& targets, web::ColorScheme scheme);

// Tells the page's script half that query `id` now matches or not ("__morva.fireMediaQueryChange(id, m)");
// a failure is the warning "fireMediaQueryChange failed".
void fire_media_query_change(js::ScriptEngine& engine, std::uint32_t id, bool matches);

}  // namespace morva::scene
