// The WebGPU texts embedded at build time.
#pragma once

#include <string_view>

namespace morva::js {

// Runs once per realm with the host id in `__morva_wgpu_installingHostId`, which it removes.
extern const std::string_view kWebgpuShimScript;
// Runs at installation with the same global and the shim's loader in `__morva_wgpu_loadShim`: stands in for the
// shim's globals until one of them is touched.
extern const std::string_view kWebgpuOnDemandScript;
// The Babylon profile's diagnostic contract, a JSON document.
extern const std::string_view kBabylonWebgpuContractScript;
// Defines `__morva_babylon_webgpu_preflight` over `__morva_bwg_preflightError`.
extern const std::string_view kBabylonPreflightScript;

}  // namespace morva::js
