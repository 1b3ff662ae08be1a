// The render commands a pass or a bundle encoder records, decoded from a page's arguments into the recorded form
// the device service executes or keeps, and the colour attachments of a render pass.
#pragma once

#include <optional>
#include <string_view>

#include "morva-base/json/json.h"
#include "morva-gpu-service/logical_device/render_resources.h"
#include "morva-js/webgpu/state/commands.h"

namespace morva::js {

// One command by its exact name; `device` is the device of the pass or bundle encoder that records it.
[[nodiscard]] Checked<gpu::RenderCommand> decode_render_command(WebGpuHost& host, GpuToken device,
                                                                std::string_view name, const base::json::Json& args);

struct ColorAttachment {
  gpu::ResourceHandle view;
  std::optional<gpu::ResourceHandle> resolve_target;
  std::optional<std::uint32_t> depth_slice;
  WGPUColor clear_value{};
  WGPULoadOp load_op = WGPULoadOp_Load;
  WGPUStoreOp store_op = WGPUStoreOp_Store;
};
// One element of a pass's colour attachments: none for a null element (an empty slot).
[[nodiscard]] Checked<std::optional<ColorAttachment>> read_color_attachment(WebGpuHost& host,
                                                                            const base::json::Json& element,
                                                                            GpuToken device);

[[nodiscard]] Checked<WGPULoadOp> read_load_op(const base::json::Json& value);
[[nodiscard]] Checked<WGPUStoreOp> read_store_op(const base::json::Json& value);

}  // namespace morva::js
