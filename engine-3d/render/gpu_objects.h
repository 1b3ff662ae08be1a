// The 3D renderer's colour formats and WGSL programs (kept as .wgsl files in shaders/,
// embedded at build time).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "zog-draw/gpu/gpu_object.h"

namespace engine3d {

enum class ShaderProgram : std::uint8_t { Flat, BlinnPhong, Pbr, Skybox };

// The program ready to compile: a mesh program behind the shared vertex stage, the skybox as stored.
[[nodiscard]] std::string shader_source(ShaderProgram program);

// The sRGB form of a colour format (Rgba8Unorm to Rgba8UnormSrgb, BC, ETC2 and ASTC unorm formats to their sRGB
// twins); every other format unchanged.
[[nodiscard]] WGPUTextureFormat srgb_variant(WGPUTextureFormat format);

}  // namespace engine3d
