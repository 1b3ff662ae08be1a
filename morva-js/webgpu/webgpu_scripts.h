// The WebGPU texts embedded at build time.
#pragma once

#include <string_view>

namespace morva::js {

// Runs once per realm with the host id in `__morva_wgpu_installingHostId`, which it removes.
extern const std::string_view kWebgpuShimScript;
// The Babylon profile's diagnostic contract, a JSON document.
extern const std::string_view kBabylonWebgpuContractScript;

}  // namespace morva::js
