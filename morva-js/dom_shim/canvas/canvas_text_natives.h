// The 2D context's fillText as a native: `__morva_canvasTextNatives(fallback)`, called once by the text script,
// answers the native fillText (null on a second call). A page that fills text thousands of times in its first turn
// runs the script's draw in the interpreter each time, and that cost as much as the drawing.
//
// The native draws a text that is already a string at x and y that are already numbers (and a maximum width that
// is absent, undefined or a number) when the state the script last mirrored into the context's fields still holds
// and is one the script's own plain road draws: a kept text settings index, a font that needs no face loaded, no
// clip, no effect, a colour fill, and, for an inherited language or direction, the counts they were read under
// unmoved. Every other call, and a draw the natives refuse, goes to `fallback`, the script's method, with its
// arguments untouched: it draws it as it would have, and throws what it throws.
#pragma once

#include "morva-base/error.h"
#include "morva-js/dom_shim/canvas/canvas_path_natives.h"
#include "morva-js/dom_shim/canvas/canvas_realm.h"
#include "morva-js/engine/v8/realm.h"

namespace morva::js {

// Registers `__morva_canvasTextNatives` for the context objects of `contexts`.
[[nodiscard]] base::Result<void> install_canvas_text_natives(EngineRealm& realm, const CanvasRealmHandle& canvas,
                                                             CanvasContextMark contexts);

}  // namespace morva::js
