// The path and paint native `__morva_canvasPaths` (action, json): fills and strokes of paths with every effect,
// point-in-path and point-in-stroke tests, Path2D from SVG path data, the pattern store's release and assignment,
// and context-lost queries. Answers {"value": v} or {"error": DOM exception name}. A "draw" may carry its path as
// a third argument, a Float64Array of its commands one after another (records.h, `read_flat_path`), in place of
// the path in its JSON, which is then empty: a path's numbers are many, and as text each costs a conversion both
// ways.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "morva-base/error.h"
#include "morva-js/dom_shim/canvas/canvas_state.h"
#include "morva-js/engine/v8/realm.h"
#include "zog-draw/canvas2d/records.h"

namespace morva::js {

// Longer JSON arguments are refused before they are parsed.
inline constexpr std::size_t kMaxCanvasPathsJson = 4194304;

// A "textNumbers" call gives the text itself in place of the JSON and the canvas's node id as `node`.
[[nodiscard]] std::string canvas_paths_answer(CanvasRealm& realm, std::string_view action, std::string_view json,
                                              const std::optional<std::vector<double>>& flat_path = std::nullopt,
                                              std::string_view node = {});

// A fill or stroke in a solid colour without clips or effects, as a "drawNumbers" call gives it (records.h,
// `read_draw_numbers`), onto the canvas of `node`: none when it was drawn, else the name of the DOM exception the
// call answers.
[[nodiscard]] std::optional<std::string_view> draw_canvas_numbers(CanvasRealm& realm, std::span<const double> numbers,
                                                                  std::string_view node);

// A fill of text with kept settings (their index), at (x, y), squeezed to a maximum width (NaN for none), drawn
// as `plain` draws (a solid colour, no path, no pen), onto the canvas of `node`: none when it was drawn (or had
// nothing to draw), else the name of the DOM exception a "textNumbers" call would answer.
[[nodiscard]] std::optional<std::string_view> fill_canvas_kept_text(CanvasRealm& realm, std::string_view text,
                                                                    std::size_t style, double x, double y,
                                                                    double max_width,
                                                                    zog::draw::canvas2d::Draw plain,
                                                                    std::string_view node);

// Registers `__morva_canvasPaths`.
[[nodiscard]] base::Result<void> install_canvas_paths_native(EngineRealm& realm, const CanvasRealmHandle& canvas);

}  // namespace morva::js
