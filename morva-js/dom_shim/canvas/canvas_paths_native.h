// The path and paint native `__morva_canvasPaths` (action, json): fills and strokes of paths with every effect,
// point-in-path and point-in-stroke tests, Path2D from SVG path data, the pattern store's release and assignment,
// and context-lost queries. Answers {"value": v} or {"error": DOM exception name}.
#pragma once

#include <string>
#include <string_view>

#include "morva-base/error.h"
#include "morva-js/dom_shim/canvas/canvas_state.h"
#include "morva-js/engine/v8/realm.h"

namespace morva::js {

// Longer JSON arguments are refused before they are parsed.
inline constexpr std::size_t kMaxCanvasPathsJson = 4194304;

[[nodiscard]] std::string canvas_paths_answer(CanvasRealm& realm, std::string_view action, std::string_view json);

// Registers `__morva_canvasPaths`.
[[nodiscard]] base::Result<void> install_canvas_paths_native(EngineRealm& realm, const CanvasRealmHandle& canvas);

}  // namespace morva::js
