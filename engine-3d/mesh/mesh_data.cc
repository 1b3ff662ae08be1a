/*
 * Builds the box, sphere, ellipsoid, capsule, cylinder and plane as indexed triangle lists.
 * Vertices are appended in a fixed order and the indices are computed from that order, so the
 * vertex loops and the index loops must change together. Round shapes are rings joined by
 * add_ring_quads; each ring repeats its first position at its end, so the index after the last
 * slice needs no wrap-around. Segment counts are constants, so a shape's size never alters its
 * topology.
 */
#include "engine-3d/mesh/mesh_data.h"

#include <algorithm>
#include <cmath>

#include "engine-3d/math/orbit_camera.h"

namespace engine3d {
namespace {

constexpr float kTau = 2 * kPi;

void add_vertex(MeshData& mesh, float px, float py, float pz, float nx, float ny, float nz) {
  mesh.vertices.push_back(Vertex3d{{px, py, pz}, {nx, ny, nz}, {1, 1, 1, 1}});
}

void add_triangle(MeshData& mesh, std::uint32_t a, std::uint32_t b, std::uint32_t c) {
  mesh.indices.insert(mesh.indices.end(), {a, b, c});
}

// The quads between two rings of `slices + 1` vertices each: for slice j, a = upper ring + j and b = lower ring + j
// give the upper triangle (a, a+1, b) and the lower one (a+1, b+1, b). A pole leaves one of them out.
struct RingPair {
  std::uint32_t upper = 0;
  std::uint32_t lower = 0;
  // At a top pole the whole upper ring is one point, so a and a + 1 coincide and (a, a + 1, b) has
  // no area. skip_lower serves the bottom pole, where b and b + 1 coincide.
  bool skip_upper = false;
  bool skip_lower = false;
};

void add_ring_quads(MeshData& mesh, const RingPair& rings, std::uint32_t slices) {
  for (std::uint32_t j = 0; j < slices; ++j) {
    const std::uint32_t a = rings.upper + j;
    const std::uint32_t b = rings.lower + j;
    if (!rings.skip_upper) add_triangle(mesh, a, a + 1, b);
    if (!rings.skip_lower) add_triangle(mesh, a + 1, b + 1, b);
  }
}

constexpr std::uint32_t kSphereRings = 16;
constexpr std::uint32_t kSphereSlices = 32;

// The rings and slices shared by the sphere and the ellipsoid; `place` gives a vertex from (theta, phi).
template <class Place>
MeshData latitude_mesh(Place&& place) {
  // `place` must append exactly one vertex per call, since the indices below count on 33 per ring.
  // 17 rings give 561 vertices; 16 bands of 64 triangles, less 32 at each pole, give 960
  // triangles.
  MeshData mesh;
  mesh.vertices.reserve((kSphereRings + 1) * (kSphereSlices + 1));
  for (std::uint32_t i = 0; i <= kSphereRings; ++i) {
    // 0.0625 is 1 / kSphereRings and 0.03125 below is 1 / kSphereSlices, so a change to either
    // count must change its factor as well.
    const float theta = static_cast<float>(i) * kPi * 0.0625f;
    for (std::uint32_t j = 0; j <= kSphereSlices; ++j) {
      const float phi = static_cast<float>(j) * kTau * 0.03125f;
      place(mesh, theta, phi);
    }
  }
  for (std::uint32_t i = 0; i < kSphereRings; ++i) {
    // Ring i starts at vertex 33 * i: band 1 joins the rings that start at 33 and 66.
    add_ring_quads(mesh, {i * (kSphereSlices + 1), (i + 1) * (kSphereSlices + 1), i == 0, i == kSphereRings - 1},
                   kSphereSlices);
  }
  return mesh;
}

}  // namespace

// The arguments are half extents. Faces share no vertices, because a corner needs a different
// normal on each of its three faces; 8 positions therefore become 24 vertices.
MeshData box_mesh(float hx, float hy, float hz) {
  struct Face {
    float normal[3];
    float corners[4][3];
  };
  const Face faces[6] = {
      {{1, 0, 0}, {{hx, -hy, -hz}, {hx, hy, -hz}, {hx, hy, hz}, {hx, -hy, hz}}},
      {{-1, 0, 0}, {{-hx, -hy, hz}, {-hx, hy, hz}, {-hx, hy, -hz}, {-hx, -hy, -hz}}},
      {{0, 1, 0}, {{-hx, hy, -hz}, {-hx, hy, hz}, {hx, hy, hz}, {hx, hy, -hz}}},
      {{0, -1, 0}, {{-hx, -hy, -hz}, {hx, -hy, -hz}, {hx, -hy, hz}, {-hx, -hy, hz}}},
      {{0, 0, 1}, {{-hx, -hy, hz}, {hx, -hy, hz}, {hx, hy, hz}, {-hx, hy, hz}}},
      {{0, 0, -1}, {{hx, -hy, -hz}, {-hx, -hy, -hz}, {-hx, hy, -hz}, {hx, hy, -hz}}},
  };
  MeshData mesh;
  mesh.vertices.reserve(24);
  mesh.indices.reserve(36);
  for (std::uint32_t f = 0; f < 6; ++f) {
    for (const auto& corner : faces[f].corners) {
      add_vertex(mesh, corner[0], corner[1], corner[2], faces[f].normal[0], faces[f].normal[1], faces[f].normal[2]);
    }
    // Face f owns vertices 4f to 4f + 3, so face 2 (+Y) uses 8 to 11. Its corners are listed
    // counter-clockwise as seen from outside, which makes both triangles of the fan face outward.
    const std::uint32_t k = 4 * f;
    add_triangle(mesh, k, k + 1, k + 2);
    add_triangle(mesh, k, k + 2, k + 3);
  }
  return mesh;
}

MeshData sphere_mesh(float radius) {
  // The unit direction serves as the normal and, once scaled, as the position, so the normal needs
  // no normalising.
  return latitude_mesh([radius](MeshData& mesh, float theta, float phi) {
    const float x = std::cos(phi) * std::sin(theta);
    const float y = std::cos(theta);
    const float z = std::sin(phi) * std::sin(theta);
    add_vertex(mesh, radius * x, radius * y, radius * z, x, y, z);
  });
}

MeshData ellipsoid_mesh(float rx, float ry, float rz) {
  return latitude_mesh([rx, ry, rz](MeshData& mesh, float theta, float phi) {
    const float x = std::cos(phi) * std::sin(theta);
    const float y = std::cos(theta);
    const float z = std::sin(phi) * std::sin(theta);
    // The normal follows the gradient of the ellipsoid's equation, so the unit-sphere coordinates
    // are divided by the radii, not multiplied. With radii (2, 1, 1) the direction (0.6, 0.8, 0)
    // gives (0.3, 0.8, 0), leaning towards the short axis. The radii must not be zero.
    const Vec3 n{x / rx, y / ry, z / rz};
    const float len = std::max(length(n), 1e-8f);
    add_vertex(mesh, rx * x, ry * y, rz * z, n[0] / len, n[1] / len, n[2] / len);
  });
}

MeshData capsule_mesh(float radius, float half_height) {
  constexpr std::uint32_t kSlices = 24;
  constexpr std::uint32_t kRing = kSlices + 1;
  constexpr std::uint32_t kCapRings = 8;
  MeshData mesh;
  mesh.vertices.reserve(500);
  // 24 here and 0.125 below restate kSlices and 1 / kCapRings, and have to follow them.
  const auto phi_of = [](std::uint32_t j) { return static_cast<float>(j) * kTau / 24.0f; };
  const auto theta_of = [](std::uint32_t i) { return static_cast<float>(i) * (kPi / 2) * 0.125f; };
  // Top cap, from the pole down to the equator.
  for (std::uint32_t i = 0; i <= kCapRings; ++i) {
    const float theta = theta_of(i);
    for (std::uint32_t j = 0; j <= kSlices; ++j) {
      const float phi = phi_of(j);
      const float nx = std::cos(phi) * std::sin(theta), ny = std::cos(theta), nz = std::sin(phi) * std::sin(theta);
      add_vertex(mesh, radius * nx, radius * ny + half_height, radius * nz, nx, ny, nz);
    }
  }
  // The band's two rings.
  for (const float y : {half_height, -half_height}) {
    for (std::uint32_t j = 0; j <= kSlices; ++j) {
      const float phi = phi_of(j);
      add_vertex(mesh, radius * std::cos(phi), y, radius * std::sin(phi), std::cos(phi), 0, std::sin(phi));
    }
  }
  // Bottom cap, from the equator down to the pole.
  for (std::uint32_t i = 0; i <= kCapRings; ++i) {
    const float theta = theta_of(i);
    for (std::uint32_t j = 0; j <= kSlices; ++j) {
      const float phi = phi_of(j);
      // theta is measured from the equator here, so sine and cosine trade places with the top cap:
      // 0 gives a horizontal normal, a quarter turn gives (0, -1, 0).
      const float nx = std::cos(phi) * std::cos(theta), ny = -std::sin(theta), nz = std::sin(phi) * std::cos(theta);
      add_vertex(mesh, radius * nx, -radius * std::sin(theta) - half_height, radius * nz, nx, ny, nz);
    }
  }
  // The loops above leave the top cap at vertices 0 to 224, the band at 225 to 274 and the bottom
  // cap at 275 to 499; these offsets depend on that order.
  constexpr std::uint32_t kBand = (kCapRings + 1) * kRing;
  constexpr std::uint32_t kBottom = kBand + 2 * kRing;
  for (std::uint32_t i = 0; i < kCapRings; ++i) {
    add_ring_quads(mesh, {i * kRing, (i + 1) * kRing, i == 0, false}, kSlices);
  }
  add_ring_quads(mesh, {kBand, kBand + kRing, false, false}, kSlices);
  for (std::uint32_t i = 0; i < kCapRings; ++i) {
    add_ring_quads(mesh, {kBottom + i * kRing, kBottom + (i + 1) * kRing, false, i == kCapRings - 1}, kSlices);
  }
  return mesh;
}

MeshData cylinder_mesh(float radius, float half_height) {
  constexpr std::uint32_t kSlices = 32;
  constexpr std::uint32_t kRing = kSlices + 1;
  MeshData mesh;
  mesh.vertices.reserve(134);
  const auto phi_of = [](std::uint32_t j) { return static_cast<float>(j) * kTau * 0.03125f; };
  for (const float y : {half_height, -half_height}) {
    for (std::uint32_t j = 0; j <= kSlices; ++j) {
      const float phi = phi_of(j);
      add_vertex(mesh, radius * std::cos(phi), y, radius * std::sin(phi), std::cos(phi), 0, std::sin(phi));
    }
  }
  add_ring_quads(mesh, {0, kRing, false, false}, kSlices);
  // The caps: a centre and a ring of their own, so their normals are flat.
  for (const float side : {1.0f, -1.0f}) {
    // Taken before the centre is appended, so it is the centre's own index and the ring starts at
    // centre + 1.
    const auto centre = static_cast<std::uint32_t>(mesh.vertices.size());
    add_vertex(mesh, 0, side * half_height, 0, 0, side, 0);
    for (std::uint32_t j = 0; j <= kSlices; ++j) {
      const float phi = phi_of(j);
      add_vertex(mesh, radius * std::cos(phi), side * half_height, radius * std::sin(phi), 0, side, 0);
    }
    for (std::uint32_t j = 0; j < kSlices; ++j) {
      // phi turns from +X towards +Z, which is clockwise seen from above, so the top cap reverses
      // its ring order to face up.
      if (side > 0) {
        add_triangle(mesh, centre, centre + 2 + j, centre + 1 + j);
      } else {
        add_triangle(mesh, centre, centre + 1 + j, centre + 2 + j);
      }
    }
  }
  return mesh;
}

MeshData plane_mesh(float width, float depth) {
  constexpr std::uint32_t kCells = 20;
  constexpr std::uint32_t kRow = kCells + 1;
  MeshData mesh;
  mesh.vertices.reserve(kRow * kRow);
  // 20 is kCells. A width of 20 gives steps of 1 and x from -10 to 10.
  const float step_x = width / 20.0f;
  const float step_z = depth / 20.0f;
  for (std::uint32_t iz = 0; iz <= kCells; ++iz) {
    for (std::uint32_t ix = 0; ix <= kCells; ++ix) {
      add_vertex(mesh, static_cast<float>(ix) * step_x - width / 2, 0, static_cast<float>(iz) * step_z - depth / 2, 0,
                 1, 0);
    }
  }
  for (std::uint32_t r = 0; r < kCells; ++r) {
    for (std::uint32_t c = 0; c < kCells; ++c) {
      const std::uint32_t a = kRow * r + c;
      // a + kRow is the same column one step towards +Z. The first cell gives (0, 21, 1) and (1,
      // 21, 22), both facing +Y.
      add_triangle(mesh, a, a + kRow, a + 1);
      add_triangle(mesh, a + 1, a + kRow, a + kRow + 1);
    }
  }
  return mesh;
}

}  // namespace engine3d
