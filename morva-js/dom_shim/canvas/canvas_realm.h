// The native canvas state of one page engine, shared by the canvas natives'
// closures, and the natives that carry its lifecycle: the device pixel ratio
// and the shutdown.
#pragma once

#include <memory>

#include "morva-base/error.h"
#include "morva-base/shared_cell.h"
#include "morva-js/engine/v8/realm.h"

namespace morva::js {

// The canvases, surfaces, patterns and links the natives keep (canvas_state.h). They live apart so that this
// header, which the shim's installation header includes, stays as it is while they grow.
struct CanvasRealmState;

struct CanvasRealm {
  // The page's `devicePixelRatio`; it outlives the shutdown.
  double device_pixel_ratio = 1.0;
  // Set by the shutdown native and never cleared: from then on the natives that
  // act on canvases refuse.
  bool disposed = false;
  // Whether the size write count was handed to the context script; page script is never handed it.
  bool size_watch_handed = false;
  // Made with the realm's first canvas work (`canvas_state`), dropped by the shutdown.
  std::shared_ptr<CanvasRealmState> state;
};

// The closures hold the realm jointly; it lives as long as the last holder.
using CanvasRealmHandle = base::SharedCell<CanvasRealm>;

// Stores `ratio` when the realm is not disposed, the ratio is finite and above
// 0 and it differs from the stored one (or the stored one is not a number);
// answers whether it stored it.
[[nodiscard]] bool set_canvas_device_pixel_ratio(CanvasRealm &realm,
                                                 double ratio);

// Empties the realm and marks it disposed; the device pixel ratio stays.
void shut_down_canvas_realm(CanvasRealm &realm);

// Registers, in this order, `__morva_canvasDpr` () -> the ratio,
// `__morva_canvasSetDpr` (ratio, 1 when it does not convert) -> whether it was
// stored, and `__morva_canvasShutdown` () -> undefined.
[[nodiscard]] base::Result<void>
install_canvas_lifecycle_natives(EngineRealm &realm,
                                 const CanvasRealmHandle &canvas);

} // namespace morva::js
