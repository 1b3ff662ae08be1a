// Compute passes on a command encoder, and the bind group layouts pipelines hand out. A pass occupies its
// encoder's compute slot and locks the encoder until it ends; every command is checked here and then recorded in
// the native pass at once.
#pragma once

#include <string_view>

#include "morva-base/json/json.h"
#include "morva-js/webgpu/state/custody.h"

namespace morva::js {

// "begin" (an encoder token), "layout" (a compute pipeline token) or a pass command (a compute pass token).
[[nodiscard]] base::json::Json compute_action(WebGpuHost& host, GpuToken token, std::string_view name,
                                              const base::json::Json& args);
// A render pipeline's bind group layout at `index`, in the creation shape.
[[nodiscard]] base::json::Json render_pipeline_layout(WebGpuHost& host, GpuToken token, const base::json::Json& args);

}  // namespace morva::js
