/*
 * Gives script a global function that reads a texture by its token and returns the pixels as a new
 * array buffer, or fails with the read's own error.
 */
#include "morva-js/webgpu/webgl_readback.h"

#include <limits>

#include "morva-js/engine/v8/native.h"
#include "morva-js/webgpu/state/webgl_readback.h"

namespace morva::js {

base::Result<void> register_webgl_readback_native(EngineRealm& realm, const base::SharedCell<WebGpuHost>& host) {
  return register_global_fn(realm, "__morva_wgpu_readTextureNative",
                            [host](const NativeArgs& args) -> base::Result<ScriptValue> {
                              // A missing argument becomes NaN, which the read refuses as an
                              // invalid texture instead of taking it for token 0.
                              const double token = native_arg_f64(args, 0, std::numeric_limits<double>::quiet_NaN());
                              // The borrow ends before the buffer reaches script.
                              base::Result<std::vector<std::uint8_t>> pixels =
                                  read_webgl_texture(*host.borrow_mut(), token);
                              if (!pixels) return base::fail(pixels.error());
                              return native_array_buffer(args, *std::move(pixels));
                            });
}

}  // namespace morva::js
