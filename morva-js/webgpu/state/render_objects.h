// The render objects a device makes through the command native: query sets, used by query resolution, occlusion
// queries and timestamp writes, and render bundles, whose commands are checked and kept as they come and replayed
// into a native bundle when it is finished.
#pragma once

#include <string_view>

#include "morva-base/json/json.h"
#include "morva-js/webgpu/state/custody.h"

namespace morva::js {

// "query:create" on a device token: the set in the object shape.
[[nodiscard]] base::json::Json create_query_set(WebGpuHost& host, GpuToken device, const base::json::Json& args);
// "query:destroy": {"ok": true} whatever the token names; a live set's native set goes.
[[nodiscard]] base::json::Json destroy_query_set(WebGpuHost& host, GpuToken token);

// "bundle:create" on a device token: the bundle encoder in the object shape, or {"typeError": true, "error"} for a
// format that does not parse (nothing is made then).
[[nodiscard]] base::json::Json create_bundle_encoder(WebGpuHost& host, GpuToken device, const base::json::Json& args);
// A render command by name on a bundle encoder token.
[[nodiscard]] base::json::Json bundle_command(WebGpuHost& host, GpuToken encoder, std::string_view name,
                                              const base::json::Json& args);
// "bundle:finish": the bundle under a token of its own, in the object shape.
[[nodiscard]] base::json::Json finish_bundle(WebGpuHost& host, GpuToken encoder, const base::json::Json& args);

}  // namespace morva::js
