// The key a mesh is cached and drawn under: one mesh per primitive kind (sizes come from a draw's model matrix),
// and any number of meshes of the Custom kind told apart by a 64-bit id.
#pragma once

#include <cstddef>
#include <cstdint>

namespace engine3d {

// File is kept for meshes read from mesh files; nothing makes one yet.
enum class MeshKind : std::uint8_t { Cube, Sphere, Capsule, Cylinder, Plane, Ellipsoid, File, Custom };

[[nodiscard]] constexpr bool is_primitive(MeshKind kind) { return kind != MeshKind::File && kind != MeshKind::Custom; }

struct MeshKey {
  MeshKind kind = MeshKind::Cube;
  std::uint64_t id = 0;  // meaningful for File and Custom only

  [[nodiscard]] static constexpr MeshKey custom(std::uint64_t id) { return {MeshKind::Custom, id}; }

  friend constexpr bool operator==(const MeshKey& a, const MeshKey& b) {
    return a.kind == b.kind && (is_primitive(a.kind) || a.id == b.id);
  }
};

struct MeshKeyHash {
  [[nodiscard]] std::size_t operator()(const MeshKey& key) const {
    const auto kind = static_cast<std::size_t>(key.kind);
    if (is_primitive(key.kind)) return kind;
    return static_cast<std::size_t>(key.id * 0x9E3779B97F4A7C15ull) ^ kind;
  }
};

}  // namespace engine3d
