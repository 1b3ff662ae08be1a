/*
 * Uploads CPU meshes into GPU vertex and index buffers and keeps them in a map under their keys.
 * Registering a custom mesh replaces what its key held, while building a primitive tessellates and
 * uploads only when its key is absent. Lookups never upload, so a mesh has to be put in before
 * find can return it.
 */
#include "engine-3d/mesh/mesh_cache.h"

#include <span>

#include "morva-base/error.h"
#include "zog-draw/gpu/resource_pool.h"

namespace engine3d {
namespace {

zog::draw::GpuBuffer upload(WGPUDevice device, WGPUQueue queue, std::string_view label,
                            std::span<const std::uint8_t> bytes, WGPUBufferUsage usage) {
  // Vertex and index data are whole multiples of 4 bytes, so the write cannot be refused.
  auto buffer = zog::draw::create_buffer_with_contents(device, queue, label, bytes, usage);
  if (!buffer) morva::base::invariant_failed("mesh upload refused: " + buffer.error().message());
  return std::move(*buffer);
}

template <class T>
std::span<const std::uint8_t> bytes_of(const std::vector<T>& items) {
  return {reinterpret_cast<const std::uint8_t*>(items.data()), items.size() * sizeof(T)};
}

}  // namespace

GpuMesh upload_mesh(WGPUDevice device, WGPUQueue queue, const MeshData& mesh) {
  GpuMesh out;
  out.vertices = upload(device, queue, "mesh-vbo", bytes_of(mesh.vertices), WGPUBufferUsage_Vertex);
  out.indices = upload(device, queue, "mesh-ibo", bytes_of(mesh.indices), WGPUBufferUsage_Index);
  out.index_count = mesh.indices.size();
  return out;
}

MeshData default_primitive_mesh(MeshKind kind) {
  // A cube of half extent 0.5 has edges of length 1; a capsule of radius 0.25 and half height 0.5
  // is 2 * (0.5 + 0.25) = 1.5 tall, caps included.
  switch (kind) {
    case MeshKind::Cube: return box_mesh(0.5f, 0.5f, 0.5f);
    case MeshKind::Sphere: return sphere_mesh(0.5f);
    case MeshKind::Capsule: return capsule_mesh(0.25f, 0.5f);
    case MeshKind::Cylinder: return cylinder_mesh(0.5f, 0.5f);
    case MeshKind::Plane: return plane_mesh(20.0f);
    case MeshKind::Ellipsoid: return ellipsoid_mesh(0.5f, 0.35f, 0.25f);
    case MeshKind::File:
    case MeshKind::Custom: break;
  }
  morva::base::invariant_failed(
      "build_primitive_mesh builds primitive shapes only; load glTF models with load_gltf and register other meshes "
      "with MeshCache::register_custom");
}

const GpuMesh* MeshCache::find(const MeshKey& key) const {
  // Growing an unordered_map leaves its elements in place, so the pointer survives later inserts;
  // registering the same key again changes the mesh it points to.
  const auto found = meshes_.find(key);
  return found == meshes_.end() ? nullptr : &found->second;
}

void MeshCache::register_custom(std::uint64_t id, WGPUDevice device, WGPUQueue queue, const MeshData& mesh) {
  // The new mesh is uploaded before the old one is replaced, so for a moment both exist.
  meshes_.insert_or_assign(MeshKey::custom(id), upload_mesh(device, queue, mesh));
}

void MeshCache::insert_if_absent(const MeshKey& key, WGPUDevice device, WGPUQueue queue, const MeshData& mesh) {
  // The arguments of emplace are evaluated even when the key is taken, so without this check a
  // duplicate would still be uploaded.
  if (!contains(key)) meshes_.emplace(key, upload_mesh(device, queue, mesh));
}

void build_primitive_mesh(MeshCache& cache, WGPUDevice device, WGPUQueue queue, MeshKind kind) {
  const MeshKey key{kind, 0};
  // insert_if_absent checks too, but by then its mesh argument would already have been
  // tessellated.
  if (cache.contains(key)) return;
  cache.insert_if_absent(key, device, queue, default_primitive_mesh(kind));
}

}  // namespace engine3d
