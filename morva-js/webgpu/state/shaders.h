// A page's shader modules: the WGSL source charged to the page's budget, compiled by making the module, and the
// compiler's one finding answered as the module's compilation messages.
#pragma once

#include <string_view>

#include "morva-base/json/json.h"
#include "morva-js/webgpu/state/custody.h"

namespace morva::js {

// {"result": "ok", "token", "label", "messages"}; "invalid-device" alone for a token that names no device;
// "invalid" with `error` and no token for a source the budget refuses. A module that did not compile answers its
// message and fails through the creation epilogue.
[[nodiscard]] base::json::Json create_shader_module(WebGpuHost& host, GpuToken device, std::string_view descriptor_json);

}  // namespace morva::js
