// The 2D context's colour styles and rectangles as natives: `__morva_canvasRectNatives(fallbacks, converted)`,
// called once by the context script, answers [fillStyle setter, strokeStyle setter, fillRect, strokeRect,
// clearRect] (null on a second call). A page that sets a colour and fills a rectangle thousands of times in its
// first turn runs the script's setter and draw in the interpreter each time, and those cost more than the drawing.
//
// The setters take a colour text of the forms the script reads itself (`#rgb`, `#rrggbb`, `rgb(r,g,b)`,
// `rgba(r,g,b)`) into the context's fields and mark it pending; the script moves a pending colour into its state
// before it next reads or changes the context. The rectangles convert their four numbers in order and, when the
// state the script last mirrored into the fields is a plain one (no clip, no effect, a colour style, for a stroke
// a plain pen), draw as the rectangle fast path draws. Anything else goes to script: a call the natives do not
// take as it stands (another receiver, a record that may be stale, too few arguments, a BigInt, any other style
// value) to the script method it replaced, its arguments untouched; a rectangle whose numbers are converted but
// whose state is not plain, or whose draw is refused, to `converted` (context, x, y, width, height, kind: 0 fill,
// 1 stroke, 2 clear), which draws it as the script's method would have after its conversions.
#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "morva-base/error.h"
#include "morva-js/dom_shim/canvas/canvas_path_natives.h"
#include "morva-js/dom_shim/canvas/canvas_realm.h"
#include "morva-js/engine/v8/realm.h"

namespace morva::js {

// A colour text the context script reads itself, as it reads it: r, g, b in 0..1 (each its byte / 255) and an
// alpha of 1; none for any other text, which the script's own parser reads.
[[nodiscard]] std::optional<std::array<double, 4>> read_quick_canvas_colour(std::string_view text);

// Registers `__morva_canvasRectNatives` for the context objects of `contexts`.
[[nodiscard]] base::Result<void> install_canvas_rect_natives(EngineRealm& realm, const CanvasRealmHandle& canvas,
                                                             CanvasContextMark contexts);

}  // namespace morva::js
