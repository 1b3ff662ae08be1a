/*
 * Stores the device pixel ratio and retires the realm, exposing both to script through closures
 * that share one realm cell. After a shutdown the ratio can still be read, but changes to it are
 * refused.
 */
#include "morva-js/dom_shim/canvas/canvas_realm.h"

#include <cmath>

#include "morva-js/engine/v8/native.h"
#include "morva-web/dom/size_write_count.h"

namespace morva::js {

bool set_canvas_device_pixel_ratio(CanvasRealm &realm, double ratio) {
  // NaN compares false with 0, so the finite test is what keeps it out.
  if (realm.disposed || !std::isfinite(ratio) || ratio <= 0.0)
    return false;
  if (ratio == realm.device_pixel_ratio)
    return false;
  realm.device_pixel_ratio = ratio;
  return true;
}

void shut_down_canvas_realm(CanvasRealm &realm) {
  // The right side is built before the assignment, so the old ratio survives; `state`, left
  // unnamed, becomes null and drops the realm's reference.
  realm = CanvasRealm{.device_pixel_ratio = realm.device_pixel_ratio,
                      .disposed = true,
                      .size_watch_handed = true};
  // Contexts that watch the count ask again, and learn the realm is gone.
  web::advance_size_write_count();
}

base::Result<void>
install_canvas_lifecycle_natives(EngineRealm &realm,
                                 const CanvasRealmHandle &canvas) {
  MORVA_TRY(register_global_fn(
      realm, "__morva_canvasDpr",
      [canvas](const NativeArgs &) -> base::Result<ScriptValue> {
        return ScriptValue::number(canvas.borrow()->device_pixel_ratio);
      }));
  MORVA_TRY(register_global_fn(
      realm, "__morva_canvasSetDpr",
      [canvas](const NativeArgs &args) -> base::Result<ScriptValue> {
        // The fallback of 1 passes the setter's checks, so it resets a stored 2 and answers true.
        const double ratio = native_arg_f64(args, 0, 1.0);
        return ScriptValue::boolean(
            set_canvas_device_pixel_ratio(*canvas.borrow_mut(), ratio));
      }));
  return register_global_fn(
      realm, "__morva_canvasShutdown",
      [canvas](const NativeArgs &) -> base::Result<ScriptValue> {
        shut_down_canvas_realm(*canvas.borrow_mut());
        return ScriptValue::undefined();
      });
}

} // namespace morva::js
