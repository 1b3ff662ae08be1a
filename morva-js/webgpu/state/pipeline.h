// A page's pipelines and the readers both pipeline kinds share: a stage's entry point, and the shader module and
// pipeline layout a request names by token.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "morva-base/json/json.h"
#include "morva-js/webgpu/state/custody.h"

namespace morva::js {

// The stage's `entryPoint` when it is a text; none lets the device pick the module's only entry point of the
// stage.
[[nodiscard]] std::optional<std::string> stage_entry_point(const base::json::Json& stage);
// The module record a stage's `module` token names (a negative or fractional number names none).
[[nodiscard]] const ShaderModuleRecord* custody_shader_module(WebGpuHost& host, const base::json::Json& stage);
// The layout record a request's token names; none for anything else.
[[nodiscard]] const PipelineLayoutRecord* custody_pipeline_layout(WebGpuHost& host, const base::json::Json& layout);

// {"result": "ok", "token", "label"}; {"ok": false, "error"} for a layout that is neither "auto" nor a pipeline
// layout of the device. A pipeline whose module has no native module fails through the epilogue.
[[nodiscard]] base::json::Json create_compute_pipeline(WebGpuHost& host, GpuToken device,
                                                       std::string_view request_json);

// The same for a render pipeline request: {"result": "type-error", "error"} for a name it may not give, in the
// order the request is read.
[[nodiscard]] base::json::Json create_render_pipeline(WebGpuHost& host, GpuToken device,
                                                      std::string_view request_json);

}  // namespace morva::js
