// A page's samplers: the descriptor's enumerations checked as the page's type errors, the anisotropy rounded as
// the page rounds it, and a native sampler only for a nonzero anisotropy.
#pragma once

#include <string_view>

#include "morva-base/json/json.h"
#include "morva-js/webgpu/state/custody.h"

namespace morva::js {

// {"result": "ok", "token", "label"}; "invalid-device" alone for a token that names no device; "type-error" with
// `error` for an address mode, filter or comparison the page may not name.
[[nodiscard]] base::json::Json create_sampler(WebGpuHost& host, GpuToken device, std::string_view descriptor_json);

}  // namespace morva::js
