// The render objects a device makes through the command native: query sets, used by query resolution, occlusion
// queries and timestamp writes.
#pragma once

#include "morva-base/json/json.h"
#include "morva-js/webgpu/state/custody.h"

namespace morva::js {

// "query:create" on a device token: the set in the object shape.
[[nodiscard]] base::json::Json create_query_set(WebGpuHost& host, GpuToken device, const base::json::Json& args);
// "query:destroy": {"ok": true} whatever the token names; a live set's native set goes.
[[nodiscard]] base::json::Json destroy_query_set(WebGpuHost& host, GpuToken token);

}  // namespace morva::js
