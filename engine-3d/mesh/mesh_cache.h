// The meshes of one 3D canvas on the GPU, uploaded once and drawn by key.
#pragma once

#include <cstdint>
#include <unordered_map>

#include "engine-3d/mesh/mesh_data.h"
#include "engine-3d/mesh/mesh_key.h"
#include "zog-draw/gpu/gpu_object.h"

namespace engine3d {

// "mesh-vbo" (40 bytes a vertex) and "mesh-ibo" (32-bit indices), filled at creation and never written again.
struct GpuMesh {
  zog::draw::GpuBuffer vertices;
  zog::draw::GpuBuffer indices;
  std::uint64_t index_count = 0;
};

[[nodiscard]] GpuMesh upload_mesh(WGPUDevice device, WGPUQueue queue, const MeshData& mesh);

// The default size of each primitive kind: draws scale it through their model matrix.
[[nodiscard]] MeshData default_primitive_mesh(MeshKind kind);

class MeshCache {
 public:
  [[nodiscard]] const GpuMesh* find(const MeshKey& key) const;
  [[nodiscard]] bool contains(const MeshKey& key) const { return find(key) != nullptr; }
  [[nodiscard]] std::size_t size() const { return meshes_.size(); }

  // Uploads the mesh under Custom(id), replacing (and releasing) any mesh that key held.
  void register_custom(std::uint64_t id, WGPUDevice device, WGPUQueue queue, const MeshData& mesh);
  // Uploads under `key` unless the key is present.
  void insert_if_absent(const MeshKey& key, WGPUDevice device, WGPUQueue queue, const MeshData& mesh);

 private:
  std::unordered_map<MeshKey, GpuMesh, MeshKeyHash> meshes_;
};

// Builds and uploads the kind's default mesh unless the cache holds it. Only primitive kinds can be built: a File
// or Custom key is a programming error that stops the program.
void build_primitive_mesh(MeshCache& cache, WGPUDevice device, WGPUQueue queue, MeshKind kind);

}  // namespace engine3d
