// Choosing how the window's surface is configured from what it can do, and writing RGBA rows into a texture.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/webgpu/webgpu.h"

namespace zog::draw {

// The error of GPU set-up. Start-up reports adapter and device failures with their own texts; the variants with a
// payload are the ones the configuration choice stops with.
struct GpuInitError {
  enum class Kind { UnsupportedPlatform, CreateSurface, AdapterUnavailable, RequestDevice, MissingCapability, ZeroSize };
  Kind kind = Kind::UnsupportedPlatform;
  std::string detail;  // the implementation's message, or the name of the empty capability list
  std::uint32_t width = 0;
  std::uint32_t height = 0;

  // "ZeroSize { width: 1280, height: 0 }", "MissingCapability(\"formats\")", "UnsupportedPlatform".
  [[nodiscard]] std::string debug_form() const;
};

// What a surface offers, each list in the order the surface reports it.
struct SurfaceCapabilityLists {
  std::vector<WGPUTextureFormat> formats;
  std::vector<WGPUPresentMode> present_modes;
  std::vector<WGPUCompositeAlphaMode> alpha_modes;
};

struct SurfaceConfig {
  WGPUTextureFormat format = WGPUTextureFormat_Undefined;
  WGPUTextureUsage usage = WGPUTextureUsage_RenderAttachment;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  WGPUPresentMode present_mode = WGPUPresentMode_Fifo;
  // The library configures the latency itself; kept so the choice reads as a whole.
  std::uint32_t desired_maximum_frame_latency = 1;
  WGPUCompositeAlphaMode alpha_mode = WGPUCompositeAlphaMode_Opaque;

  [[nodiscard]] WGPUSurfaceConfiguration to_wgpu(WGPUDevice device) const;
};

// Whether the format stores sRGB-encoded values (differs from its form without the sRGB suffix).
[[nodiscard]] bool is_srgb_format(WGPUTextureFormat format);

// The choice over capability lists already queried: `first` picks the present and alpha modes, `second` (the
// surface asked again) the final format, non-sRGB whenever one is offered, so the renderer applies its own transfer
// function. Stops the program on a zero size or an empty list.
[[nodiscard]] SurfaceConfig choose_surface_config_from(const SurfaceCapabilityLists& first,
                                                       const SurfaceCapabilityLists& second, std::uint32_t width,
                                                       std::uint32_t height);

// The same, asking the surface for its capabilities with this adapter.
[[nodiscard]] SurfaceConfig choose_surface_config(WGPUAdapter adapter, WGPUSurface surface, std::uint32_t width,
                                                  std::uint32_t height);

// Writes `data` into mip level 0 of `texture` at the origin, `bytes_per_row` apart, over width x height.
void write_texture_rgba(WGPUQueue queue, std::span<const std::uint8_t> data, WGPUTexture texture,
                        std::uint32_t bytes_per_row, std::uint32_t width, std::uint32_t height);

}  // namespace zog::draw
