// `__morva_wgpu_readTextureNative` (texture token) -> a new ArrayBuffer of the texture's RGBA rows, top row first;
// the WebGPU shim's `__morva_wgpu_readTextureSync` calls it for the WebGL layer. Registered by page construction
// for pages that get the WebGL layer.
#pragma once

#include "morva-base/error.h"
#include "morva-base/shared_cell.h"
#include "morva-js/engine/v8/realm.h"
#include "morva-js/webgpu/state/custody.h"

namespace morva::js {

[[nodiscard]] base::Result<void> register_webgl_readback_native(EngineRealm& realm,
                                                                const base::SharedCell<WebGpuHost>& host);

}  // namespace morva::js
