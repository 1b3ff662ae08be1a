// Texture read-back into memory and the canvas colour conversion, both charged to the page's budget like any page
// work. Neither reports text: every failure, budget refusals included, gives nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "morva-gpu-service/logical_device/logical_device.h"

namespace morva::gpu {

inline constexpr uint64_t kMaxReadbackBytes = 134217728;  // 128 MiB

// `height × depth` rows of `bytes_per_row` bytes of mip level 0 of a Texture or a CanvasTexture. Blocks the UI
// thread for up to 5 s; a copy the device refuses gives nothing, never the zeroed staging buffer.
[[nodiscard]] std::optional<std::vector<uint8_t>> read_texture(LogicalDevice& device, const ResourceHandle& texture,
                                                               WGPUExtent3D extent, uint32_t bytes_per_row);

// Draws the source Texture into a CanvasTexture ("rgba16float", premultiplied linear sRGB), made here when no
// target is given; the target's handle, or nothing (and no new target left behind).
[[nodiscard]] std::optional<ResourceHandle> convert_canvas_colors(LogicalDevice& device,
                                                                  const ResourceHandle& source,
                                                                  std::optional<ResourceHandle> target, bool opaque,
                                                                  bool display_p3);

struct CanvasTextureSnapshot {
  NativeTexture texture;
  WGPUTextureFormat format = WGPUTextureFormat_Undefined;
  uint32_t width = 0;
  uint32_t height = 0;
  GpuBudgetLease lease;
};
[[nodiscard]] std::optional<CanvasTextureSnapshot> canvas_texture_snapshot(LogicalDevice& device,
                                                                          const ResourceHandle& texture);

}  // namespace morva::gpu
