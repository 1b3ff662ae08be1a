// The 2D context's path methods as natives: `__morva_canvasPathNatives(fallbacks, trouble)`, called once by the
// context script, answers [beginPath, moveTo, lineTo, closePath, arc, ellipse, rect, fill, bind, make] (null on a
// second call). Each path method writes its commands straight into the context's path run, in device coordinates
// under the transform kept beside it, as the script's own methods would: a page may add thousands of arcs before
// its script is compiled, and in the interpreter each arc's arithmetic and argument object cost more than its
// drawing. fill() of the current path sends the run to the canvas as it stands when the script has left the head
// of that very fill in it (a flag beside the path, kept or cleared by the script on every change of the drawing
// state). A call the natives do not take as it stands (another receiver, a record that may be stale, too few
// arguments, a BigInt, a run to be replaced, a fill whose head is not kept) goes to the script method it stands
// for, its arguments untouched. `trouble` (context, code, detail) is called back for room in the run (code 0,
// `detail` more numbers), for the errors the script throws (1 a negative arc radius, 2 a negative ellipse radius,
// 3 a full path) and for a fill the canvas refused (4, `detail` the DOM exception's name). `make` (prototype,
// node) makes a context object for the canvas of that node id, which holds where its path lies in internal
// fields, so a call finds it without a property lookup; `bind` (context, run, fields) is how the script tells it.
#pragma once

#include <v8.h>

#include <cstddef>
#include <memory>
#include <span>

#include "morva-base/error.h"
#include "morva-js/dom_shim/canvas/canvas_realm.h"
#include "morva-js/engine/v8/realm.h"

namespace morva::js {

// How many numbers a context's fields hold: the path's and the transform's (canvas_context.js, `newPath`), then
// the drawing state the other context natives read.
inline constexpr std::size_t kCanvasContextFields = 48;

// What a realm's context objects carry to say the path natives made them; other natives of the realm check it
// before they read a context object's fields.
using CanvasContextMark = std::shared_ptr<const void>;

// The fields of `value` when it is a context object of `mark`'s making whose path is bound, else empty.
[[nodiscard]] std::span<double> canvas_context_fields(v8::Local<v8::Value> value, const void* mark);

// Whether a context's record was up to date when the script last looked, the size write count unmoved since:
// its methods would then find the state the fields hold.
[[nodiscard]] bool canvas_record_is_fresh(std::span<const double> fields);

// Registers `__morva_canvasPathNatives`; answers the mark of the context objects it makes.
[[nodiscard]] base::Result<CanvasContextMark> install_canvas_path_natives(EngineRealm& realm,
                                                                         const CanvasRealmHandle& canvas);

}  // namespace morva::js
