// Render passes on a command encoder: the attachments checked and the pass begun natively, each "draw:" command
// checked, charged, counted against the pass's most draws and recorded at once, and the pass ended. An open pass
// occupies its encoder's render pass slot and locks the encoder.
#pragma once

#include <string_view>

#include "morva-base/json/json.h"
#include "morva-js/webgpu/state/custody.h"

namespace morva::js {

// On an encoder token; answers the pass in the object shape.
[[nodiscard]] base::json::Json begin_render_pass(WebGpuHost& host, GpuToken encoder, const base::json::Json& args);
// A render command by name on a pass token.
[[nodiscard]] base::json::Json render_pass_command(WebGpuHost& host, GpuToken pass, std::string_view name,
                                                   const base::json::Json& args);
[[nodiscard]] base::json::Json end_render_pass(WebGpuHost& host, GpuToken pass);

}  // namespace morva::js
