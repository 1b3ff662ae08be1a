// glTF 2.0 import: a model file (JSON with its buffers and images, or the binary form) turned into meshes of the
// canvas's vertex format, material factors and the world matrices of the nodes that draw them.
//
// Every file the import reads (the model, its buffers, its images) must lie inside a given root folder once its
// path is made canonical, so a model named by a scene server cannot read the rest of the disk; data: URIs are
// read from the document itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "engine-3d/math/orbit_camera.h"
#include "engine-3d/mesh/mesh_data.h"
#include "morva-base/error.h"

namespace engine3d {

// A material's factors, with the glTF defaults when the file leaves them out.
struct GltfMaterial {
  Vec4 base_color{1, 1, 1, 1};
  float metallic = 1.0f;
  float roughness = 1.0f;
  Vec3 emissive{0, 0, 0};
};

// A glTF mesh's primitives within GltfImport::meshes.
struct PrimitiveRange {
  std::size_t first = 0;
  std::size_t count = 0;
};

// A node that draws a mesh: where, which primitives, and each primitive's material (0 when it names none).
struct NodeInstance {
  Mat4 world = kIdentity;
  std::size_t first_primitive = 0;
  std::size_t primitive_count = 0;
  std::vector<std::uint32_t> material_indices;
};

struct GltfImport {
  std::vector<MeshData> meshes;                  // one per primitive, meshes in order, each mesh's primitives in order
  std::vector<PrimitiveRange> primitive_ranges;  // one per glTF mesh
  std::vector<GltfMaterial> materials;
  std::vector<NodeInstance> node_instances;  // depth-first from the roots
};

// The most node instances one import yields; a file whose hierarchy reaches more is refused.
inline constexpr std::size_t kMaxNodeInstances = 65536;

// Whether `path` is `root` or lies below it, both taken as they stand (make them canonical first).
[[nodiscard]] bool path_within(const std::filesystem::path& path, const std::filesystem::path& root);

// Imports the model at `path`, reading nothing outside `root`. Failures: "model path escapes the package root";
// "glTF import: " and the reader's message (a file that does not parse, a buffer or image outside the root, an
// image that is neither PNG nor JPEG); "glTF primitive missing POSITION attribute", "glTF primitive missing
// indices", "glTF primitive index out of range"; "glTF node hierarchy has a cycle".
[[nodiscard]] morva::base::Result<GltfImport> load_gltf(const std::filesystem::path& path,
                                                        const std::filesystem::path& root);

}  // namespace engine3d
