/*
 * Looks up shader text and texture formats for the 3D pipelines. Both functions are plain switches
 * without state or GPU calls. A value that matches no case gives an empty string from the shader
 * lookup and comes back unchanged from the format lookup.
 */
#include "engine-3d/render/gpu_objects.h"

namespace engine3d {

// Defined in the source generated from shaders/*.wgsl.
extern const std::string_view kWgslMeshVertex;
extern const std::string_view kWgslFlat3d;
extern const std::string_view kWgslBlinnPhong3d;
extern const std::string_view kWgslPbr3d;
extern const std::string_view kWgslSkybox;

std::string shader_source(ShaderProgram program) {
  // Both stages end up in one module, so a mesh pipeline can take vs_main and fs_main from the
  // same source. The newline keeps the fragment's first line from joining the last vertex line.
  const auto behind_vertex_stage = [](std::string_view fragment) {
    std::string source(kWgslMeshVertex);
    source += '\n';
    source += fragment;
    return source;
  };
  switch (program) {
    case ShaderProgram::Flat: return behind_vertex_stage(kWgslFlat3d);
    case ShaderProgram::BlinnPhong: return behind_vertex_stage(kWgslBlinnPhong3d);
    case ShaderProgram::Pbr: return behind_vertex_stage(kWgslPbr3d);
    case ShaderProgram::Skybox: return std::string(kWgslSkybox);
  }
  return {};
}

WGPUTextureFormat srgb_variant(WGPUTextureFormat format) {
  switch (format) {
    case WGPUTextureFormat_RGBA8Unorm: return WGPUTextureFormat_RGBA8UnormSrgb;
    case WGPUTextureFormat_BGRA8Unorm: return WGPUTextureFormat_BGRA8UnormSrgb;
    case WGPUTextureFormat_BC1RGBAUnorm: return WGPUTextureFormat_BC1RGBAUnormSrgb;
    case WGPUTextureFormat_BC2RGBAUnorm: return WGPUTextureFormat_BC2RGBAUnormSrgb;
    case WGPUTextureFormat_BC3RGBAUnorm: return WGPUTextureFormat_BC3RGBAUnormSrgb;
    case WGPUTextureFormat_BC7RGBAUnorm: return WGPUTextureFormat_BC7RGBAUnormSrgb;
    case WGPUTextureFormat_ETC2RGB8Unorm: return WGPUTextureFormat_ETC2RGB8UnormSrgb;
    case WGPUTextureFormat_ETC2RGB8A1Unorm: return WGPUTextureFormat_ETC2RGB8A1UnormSrgb;
    case WGPUTextureFormat_ETC2RGBA8Unorm: return WGPUTextureFormat_ETC2RGBA8UnormSrgb;
    default: break;
  }
  // Every ASTC unorm format is followed by its sRGB twin.
  if (format >= WGPUTextureFormat_ASTC4x4Unorm && format <= WGPUTextureFormat_ASTC12x12UnormSrgb &&
      (format - WGPUTextureFormat_ASTC4x4Unorm) % 2 == 0) {
    // An even offset is a unorm format: offset 0, ASTC4x4Unorm, becomes offset 1, its sRGB twin.
    // Odd offsets are sRGB already and stay as they are.
    return static_cast<WGPUTextureFormat>(format + 1);
  }
  return format;
}

}  // namespace engine3d
