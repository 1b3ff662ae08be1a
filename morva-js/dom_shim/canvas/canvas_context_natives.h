// The natives of canvas elements and their 2D contexts: `__morva_canvasState` (which elements are canvases, their
// size and revision, the context mode chosen for each) and `__morva_canvas2d` (a 2D context's "init", "reset" and
// the rectangle fast path "draw").
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "morva-base/error.h"
#include "morva-js/dom_shim/canvas/canvas_rect_request.h"
#include "morva-js/dom_shim/canvas/canvas_state.h"
#include "morva-js/engine/v8/realm.h"

namespace morva::js {

// `__morva_canvasState` (node, action, context id): "resize", "select" or any other text for a snapshot. Answers
// the canvas's state as JSON ({"id", "width", "height", "revision", "mode", "selected", "diagnostic"}),
// {"policyError": message}, or "null" when the node is not a canvas element or the realm is disposed.
[[nodiscard]] std::string canvas_state_answer(CanvasRealm& realm, std::string_view node, std::string_view action,
                                              std::string_view context_id);

// The canvas element's entry brought up to date with its width and height attributes, as a snapshot of
// `__morva_canvasState` does; null when the node is not a canvas element of the live document.
[[nodiscard]] CanvasEntry* sync_canvas_element(CanvasRealmState& state, std::string_view node);

// What the script checks before every use of a context, in place of the snapshot's text: a number that changes
// whenever the node's snapshot does (its size, revision or mode), or -1 when there is no snapshot (the node is not
// a canvas element, or the realm is disposed). `__morva_canvasState` answers it for the action "serial".
[[nodiscard]] double canvas_state_serial(CanvasRealm& realm, std::string_view node);

// `__morva_canvas2d` (node, action, json[, numbers]): the empty text, or a DOM exception name. A "draw" given a
// Float64Array reads its rectangle from those numbers (`read_canvas_rect_numbers`), not from the JSON. An "init"
// that made the surface may answer `kCrowded` instead of the empty text: the realm's surfaces are filling up, and
// the script should have the objects of removed elements let go (the native asks for a collection between tasks).
inline constexpr std::string_view kCrowded = "crowded";
[[nodiscard]] std::string canvas_2d_answer(CanvasRealm& realm, std::string_view node, std::string_view action,
                                           std::string_view json,
                                           const std::optional<std::vector<double>>& numbers = std::nullopt);

// A rectangle of the fast path, drawn as "draw" draws it: the empty text, or a DOM exception name.
[[nodiscard]] std::string canvas_2d_draw_rect(CanvasRealm& realm, std::string_view node,
                                              const CanvasRectRequest& request);

// Registers `__morva_canvasState`.
[[nodiscard]] base::Result<void> install_canvas_state_native(EngineRealm& realm, const CanvasRealmHandle& canvas);
// Registers `__morva_canvasSizeWatch` () -> the size, language and computed-style counts
// (`web::watched_write_counts`) in place, as an ArrayBuffer of 24 bytes, once per realm: null after the first call
// and after the shutdown.
[[nodiscard]] base::Result<void> install_canvas_size_watch_native(EngineRealm& realm, const CanvasRealmHandle& canvas);
// Registers `__morva_canvas2d`.
[[nodiscard]] base::Result<void> install_canvas_2d_native(EngineRealm& realm, const CanvasRealmHandle& canvas);

}  // namespace morva::js
