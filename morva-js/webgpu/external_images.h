// The page's way from its other pictures into WebGPU: the native behind `GPUQueue.copyExternalImageToTexture`,
// and the reader of WebGPU canvases that the asset state asks when a WebGPU canvas is drawn, turned into a bitmap
// or copied.
#pragma once

#include "morva-base/error.h"
#include "morva-base/shared_cell.h"
#include "morva-js/assets/asset_state.h"
#include "morva-js/engine/v8/realm.h"
#include "morva-js/webgpu/state/custody.h"

namespace morva::js {

inline constexpr std::string_view kCopyExternalImageNative = "__morva_wgpu_copyExternalImage";

// Registers the copy native over both states and installs the canvas reader into the asset state.
[[nodiscard]] base::Result<void> install_external_images(EngineRealm& realm, const base::SharedCell<AssetState>& assets,
                                                         const base::SharedCell<WebGpuHost>& host);

}  // namespace morva::js
