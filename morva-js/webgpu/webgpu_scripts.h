// The WebGPU texts embedded at build time.
#pragma once

#include <string_view>

namespace morva::js {

// A function expression taking the host id.
extern const std::string_view kWebgpuShimScript;
// The Babylon profile's diagnostic contract, a JSON document.
extern const std::string_view kBabylonWebgpuContractScript;

}  // namespace morva::js
