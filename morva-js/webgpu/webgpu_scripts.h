// The WebGPU shim's text, embedded at build time.
#pragma once

#include <string_view>

namespace morva::js {

// A function expression taking the host id.
extern const std::string_view kWebgpuShimScript;

}  // namespace morva::js
