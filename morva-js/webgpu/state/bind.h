// A page's bind group layouts, pipeline layouts and bind groups. Descriptor names the page may not give are its
// type errors; a reference that names nothing is refused before anything is made; an object whose dependencies
// have no native object is made without one, which fails the creation through the epilogue.
#pragma once

#include <string>
#include <string_view>

#include "morva-base/json/json.h"
#include "morva-js/webgpu/state/custody.h"

namespace morva::js {

[[nodiscard]] base::json::Json create_bind_group_layout(WebGpuHost& host, GpuToken device,
                                                        std::string_view descriptor_json);
[[nodiscard]] base::json::Json create_pipeline_layout(WebGpuHost& host, GpuToken device,
                                                      std::string_view descriptor_json);
[[nodiscard]] base::json::Json create_bind_group(WebGpuHost& host, GpuToken device, std::string_view descriptor_json);

// Registers the layout under a new token: {"result": "ok", "token", "label"}. Also answers the layouts pipelines
// hand out (label "").
[[nodiscard]] base::json::Json register_bind_group_layout(WebGpuHost& host, const std::string& label,
                                                          BindGroupLayoutRecord record);

}  // namespace morva::js
