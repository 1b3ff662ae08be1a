// A page's textures and their views, and the queue's texture writes. A texture whose descriptor breaks a rule is
// refused with the rule's message before anything native is made; a destroyed texture keeps its token (lookups
// find it, writes refuse it, new views of it get no native view).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "morva-base/json/json.h"
#include "morva-js/webgpu/state/custody.h"

namespace morva::js {

// The device limits a texture is checked against.
struct TextureLimits {
  std::uint32_t max_1d = 8192;
  std::uint32_t max_2d = 8192;
  std::uint32_t max_3d = 2048;
  std::uint32_t max_layers = 256;
};

// The first texture rule the shape breaks, as its message; none for a valid texture. `dimension`: 0 "1d",
// 1 "2d", 2 "3d".
[[nodiscard]] std::optional<std::string> texture_validation_message(std::uint8_t dimension, std::uint32_t width,
                                                                    std::uint32_t height, std::uint32_t depth,
                                                                    std::uint32_t mip_levels, std::uint32_t samples,
                                                                    std::uint32_t usage, const TextureLimits& limits);

[[nodiscard]] base::json::Json create_texture(WebGpuHost& host, GpuToken device, std::string_view descriptor_json);
// True when the token names a texture (destroyed now or before); its native texture and its views' go.
bool destroy_texture(WebGpuHost& host, GpuToken texture);
[[nodiscard]] base::json::Json create_texture_view(WebGpuHost& host, GpuToken texture,
                                                   std::string_view descriptor_json);
[[nodiscard]] base::json::Json write_texture(WebGpuHost& host, std::string_view meta_json,
                                             const std::optional<std::vector<std::uint8_t>>& bytes);
// The same write from the destination lookup on, inside a writing scope the caller opened and finishes.
[[nodiscard]] base::json::Json write_texture_in_scope(WebGpuHost& host, const base::json::Json& meta,
                                                      const std::optional<std::vector<std::uint8_t>>& bytes);

}  // namespace morva::js
