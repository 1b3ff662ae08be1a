// Triangle meshes of the 3D canvas on the CPU: the one vertex format and the six built-in primitive shapes, each
// tessellated exactly the same way every time (the counts are part of the format: a sphere has 561 vertices and
// 960 triangles whatever its radius).
#pragma once

#include <cstdint>
#include <vector>

namespace engine3d {

// 40 bytes, tightly packed: position, unit normal, colour. Built meshes are white, so that the per-instance colour
// decides what a draw looks like.
struct Vertex3d {
  float position[3];
  float normal[3];
  float color[4];
};
static_assert(sizeof(Vertex3d) == 40);

// Three indices a triangle, counter-clockwise as seen from the side the normals point to.
struct MeshData {
  std::vector<Vertex3d> vertices;
  std::vector<std::uint32_t> indices;
};

// Six faces (+X, -X, +Y, -Y, +Z, -Z), four vertices each.
[[nodiscard]] MeshData box_mesh(float hx, float hy, float hz);
// 17 rings of 33 vertices from the top pole down.
[[nodiscard]] MeshData sphere_mesh(float radius);
// Two hemispheres of radius `radius` whose centres lie `half_height` above and below the origin, joined by a band.
[[nodiscard]] MeshData capsule_mesh(float radius, float half_height);
// A 32-sided side, top and bottom caps.
[[nodiscard]] MeshData cylinder_mesh(float radius, float half_height);
// A 20 x 20 grid in the x-z plane facing +Y, centred on the origin.
[[nodiscard]] MeshData plane_mesh(float width, float depth);
[[nodiscard]] inline MeshData plane_mesh(float side) { return plane_mesh(side, side); }
// The sphere's tessellation stretched to three radii, with normals of the stretched surface.
[[nodiscard]] MeshData ellipsoid_mesh(float rx, float ry, float rz);

}  // namespace engine3d
