// The two roads a page's 3D start takes at construction, after its DOM shim:
// - under the Babylon WebGPU profile, the profile's state, its WebGL refusals at `getContext` and the preflight
//   Babylon apps await; no WebGL layer;
// - otherwise, on a page that may have WebGPU, the WebGL layer: the bundled WebGL-over-WebGPU library, enabled,
//   and a wait of at most 5 s for the GPU to admit it, so that the page's first scripts find WebGL ready. The wait
//   runs the engine's deferred tasks and the GPU part of a pump step per turn (that is how the GPU's answers
//   arrive); the page's timers wait for its first turns, as the hosts they may need (media, sockets) are installed
//   after this step. At every turn it asks the window whether it is being closed, which also services the window's
//   events, so a window whose page is being built still answers the window system and closes at once.
#pragma once

#include "morva-base/error.h"
#include "morva-js/dom_shim/canvas/canvas_realm.h"
#include "morva-js/engine_runtime/script_engine.h"

namespace morva::scene {

[[nodiscard]] base::Result<void> install_babylon_runtime_profile(js::ScriptEngine& engine,
                                                                 const js::CanvasRealmHandle& canvas);

// Turns until `__morva_byegl_status` leaves "pending": each runs the engine's deferred tasks and a GPU pump step,
// and asks the process's stop check (the window's close), which ends the wait with the stopped text. Fails after
// 5 s.
[[nodiscard]] base::Result<void> wait_for_webgl_admission(js::ScriptEngine& engine);

// Nothing on a page whose origin may not have WebGPU, or that has no `navigator.gpu`.
[[nodiscard]] base::Result<void> install_webgl_layer(js::ScriptEngine& engine, const js::PageSecurityOrigin& origin);

}  // namespace morva::scene
