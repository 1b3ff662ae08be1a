// The orbit camera's maths and the built-in meshes' tessellation.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "engine-3d/math/orbit_camera.h"
#include "engine-3d/mesh/mesh_data.h"

namespace engine3d {
namespace {

void expect_vec3_near(const Vec3& actual, const Vec3& expected, float tolerance) {
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(actual[i], expected[i], tolerance) << "component " << i;
}

// Matrices are column-major: column c starts at m[4 * c], so row 0 uses elements 0, 4, 8 and 12,
// and the translation sits in 12 to 14.
Vec4 transform(const Mat4& m, const Vec4& v) {
  Vec4 out{};
  for (int r = 0; r < 4; ++r) out[r] = m[r] * v[0] + m[4 + r] * v[1] + m[8 + r] * v[2] + m[12 + r] * v[3];
  return out;
}

TEST(OrbitCameraTest, DefaultEyeAndCameraFromPosition) {
  const OrbitCamera camera;
  // Distance 5, pitch 30 and yaw 45 degrees: the height is 5 x 0.5 = 2.5, and x and z are each 5 x
  // 0.866 x 0.707 = 3.0619.
  expect_vec3_near(camera.eye_position(), {3.0619f, 2.5f, 3.0619f}, 1e-4f);

  OrbitCamera placed;
  placed.look_from({0, 5, 10}, {0, 0, 0});
  // The offset (0, 5, 10) has length sqrt(125), and the sine of the pitch is 5 / sqrt(125) = 1 /
  // sqrt(5). It has no x part, so the yaw is 0. Reading the eye position back closes the round
  // trip.
  EXPECT_NEAR(placed.distance, std::sqrt(125.0f), 1e-5f);
  EXPECT_NEAR(placed.yaw, 0.0f, 1e-6f);
  EXPECT_NEAR(placed.pitch, std::asin(1.0f / std::sqrt(5.0f)), 1e-6f);
  expect_vec3_near(placed.eye_position(), {0, 5, 10}, 1e-4f);

  // A camera on its target looks along the horizon instead of producing NaN.
  OrbitCamera on_target;
  // The distance is zero here, so computing the pitch from height / distance would be 0 / 0.
  on_target.look_from({1, 2, 3}, {1, 2, 3});
  EXPECT_EQ(on_target.pitch, 0.0f);
}

TEST(OrbitCameraTest, UpVectorChoosesTheOrbitPlane) {
  OrbitCamera camera;
  camera.up = {0, 0, 0};  // behaves as +Y
  const OrbitCamera y_up;
  expect_vec3_near(camera.eye_position(), y_up.eye_position(), 1e-6f);
  camera.up = {0, 0, 1};
  const float c = std::cos(camera.pitch);
  // With +Z up the height moves to z, while x keeps the sine of the yaw and y takes its cosine.
  // The 5 is the default distance.
  expect_vec3_near(camera.eye_position(),
                   {5 * c * std::sin(camera.yaw), 5 * c * std::cos(camera.yaw), 5 * std::sin(camera.pitch)}, 1e-5f);
}

TEST(OrbitCameraTest, DragAndZoomStayInRange) {
  OrbitCamera camera;
  const float yaw = camera.yaw;
  orbit_drag(camera, 100, 0);
  // 100 pixels to the right lower the yaw by 0.5, which is 0.005 radians per pixel.
  EXPECT_NEAR(camera.yaw, yaw - 0.5f, 1e-6f);
  orbit_drag(camera, 0, 100000);
  // The limit is pi / 2 - 0.01. At the pole itself the view direction would be parallel to the up
  // vector and leave the camera's sideways axis undefined.
  EXPECT_FLOAT_EQ(camera.pitch, 1.5607964f);
  orbit_drag(camera, 0, -100000);
  EXPECT_FLOAT_EQ(camera.pitch, -1.5607964f);

  for (int i = 0; i < 1000; ++i) wheel_zoom(camera, 300);
  EXPECT_FLOAT_EQ(camera.distance, 0.1f);
  for (int i = 0; i < 1000; ++i) wheel_zoom(camera, -300);
  EXPECT_FLOAT_EQ(camera.distance, 500.0f);
  // A description farther than the range is brought back on the first zoom step.
  camera.distance = 900;
  // A zero wheel step doesn't zoom by itself, so the change from 900 to 500 comes from the clamp
  // alone.
  wheel_zoom(camera, 0);
  EXPECT_FLOAT_EQ(camera.distance, 500.0f);
}

TEST(MatrixTest, ProductsProjectionsAndRotations) {
  const Mat4 m = compose_trs({1, 2, 3}, euler_rotation_degrees({10, 20, 30}), {2, 3, 4});
  // Exact comparison works here: the identity only multiplies by 0 and 1 and adds zeros, so
  // nothing is rounded.
  EXPECT_EQ(mat4_mul(kIdentity, m), m);
  EXPECT_EQ(mat4_mul(m, kIdentity), m);

  // Euler angles compose as Ry x Rx x Rz.
  const Mat4 composed = mat4_mul(mat4_mul(euler_rotation_degrees({0, 20, 0}), euler_rotation_degrees({10, 0, 0})),
                                 euler_rotation_degrees({0, 0, 30}));
  const Mat4 direct = euler_rotation_degrees({10, 20, 30});
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(composed[i], direct[i], 1e-6f);

  // A quarter turn about y takes +x to -z.
  const Mat4 turn =
      quaternion_rotation({0, std::sin(std::numbers::pi_v<float> / 4), 0, std::cos(std::numbers::pi_v<float> / 4)});
  // The quaternion is given as x, y, z, w and holds half the angle, so a turn of pi / 2 uses the
  // sine and cosine of pi / 4.
  const Vec4 turned = transform(turn, {1, 0, 0, 1});
  EXPECT_NEAR(turned[0], 0, 1e-6f);
  EXPECT_NEAR(turned[2], -1, 1e-6f);

  // Depth runs from 0 at the near plane to 1 at the far plane, for both projections.
  for (const bool ortho : {false, true}) {
    OrbitCamera camera;
    camera.near = 0.5f;
    camera.far = 50.0f;
    const Mat4 projection = camera.projection(1.0f, ortho);
    // The camera looks down -z, so the near plane at 0.5 is z = -0.5. Dividing by w below gives
    // the final depth for either projection.
    const Vec4 near_point = transform(projection, {0, 0, -0.5f, 1});
    const Vec4 far_point = transform(projection, {0, 0, -50.0f, 1});
    EXPECT_NEAR(near_point[2] / near_point[3], 0.0f, 1e-5f) << ortho;
    EXPECT_NEAR(far_point[2] / far_point[3], 1.0f, 1e-5f) << ortho;
  }
  // The orthographic view shows the height the perspective shows at the target's distance.
  OrbitCamera camera;
  // Half the height visible at the target's distance. A point there must land on the upper edge of
  // the orthographic view, y = 1, so switching projections keeps the target's size.
  const float half_height = camera.distance * std::tan(camera.fov / 2);
  const Vec4 top = transform(camera.projection(1.0f, true), {0, half_height, -camera.distance, 1});
  EXPECT_NEAR(top[1] / top[3], 1.0f, 1e-5f);
}

struct ShapeCase {
  std::string name;
  MeshData mesh;
  std::size_t vertices;
  std::size_t indices;
};

// Every triangle winds counter-clockwise seen from the side its vertex normals point to, and normals are unit.
void expect_outward_and_unit(const ShapeCase& shape) {
  const auto& v = shape.mesh.vertices;
  for (const Vertex3d& vertex : v) {
    const Vec3 n{vertex.normal[0], vertex.normal[1], vertex.normal[2]};
    ASSERT_NEAR(length(n), 1.0f, 1e-4f) << shape.name;
  }
  // The bound t + 2 keeps an incomplete last triangle from being read, and at() below throws on an
  // index past the vertices instead of reading beyond them.
  for (std::size_t t = 0; t + 2 < shape.mesh.indices.size(); t += 3) {
    const auto p = [&](std::size_t k) {
      const auto& vertex = v.at(shape.mesh.indices[t + k]);
      return Vec3{vertex.position[0], vertex.position[1], vertex.position[2]};
    };
    const auto n = [&](std::size_t k) {
      const auto& vertex = v.at(shape.mesh.indices[t + k]);
      return Vec3{vertex.normal[0], vertex.normal[1], vertex.normal[2]};
    };
    const Vec3 face = cross(p(1) - p(0), p(2) - p(0));
    // The three normals are summed because on a curved surface none of them equals the face's. The
    // strict comparison also fails a triangle without area, whose cross product is zero.
    const Vec3 normal = n(0) + n(1) + n(2);
    ASSERT_GT(dot(face, normal), 0.0f) << shape.name << " triangle " << t / 3;
  }
}

TEST(MeshTest, BuiltInShapesHaveTheirCountsAndFaceOutwards) {
  // The box has 6 faces x 4 vertices, since corners can't share normals, and 6 x 6 indices. The
  // plane's 441 vertices form a 21 x 21 grid, whose 20 x 20 squares take six indices each, 2400 in
  // all.
  const std::vector<ShapeCase> shapes{
      {"box", box_mesh(0.5f, 1.0f, 2.0f), 24, 36},       {"sphere", sphere_mesh(0.5f), 561, 2880},
      {"capsule", capsule_mesh(0.25f, 0.5f), 500, 2304}, {"cylinder", cylinder_mesh(0.5f, 0.5f), 134, 384},
      {"plane", plane_mesh(20.0f), 441, 2400},           {"ellipsoid", ellipsoid_mesh(0.5f, 0.35f, 0.25f), 561, 2880},
  };
  for (const ShapeCase& shape : shapes) {
    EXPECT_EQ(shape.mesh.vertices.size(), shape.vertices) << shape.name;
    EXPECT_EQ(shape.mesh.indices.size(), shape.indices) << shape.name;
    for (const Vertex3d& vertex : shape.mesh.vertices) {
      // Opaque white gives 1 in each of the four channels, hence the sum of 4.
      ASSERT_EQ(vertex.color[0] + vertex.color[1] + vertex.color[2] + vertex.color[3], 4.0f) << shape.name;
    }
    expect_outward_and_unit(shape);
  }
}

TEST(MeshTest, ShapesHaveTheirDimensions) {
  const auto extent = [](const MeshData& mesh, int axis) {
    // Start values far outside these meshes, so the first vertex replaces both.
    float low = 1e9f, high = -1e9f;
    for (const Vertex3d& v : mesh.vertices) {
      low = std::min(low, v.position[axis]);
      high = std::max(high, v.position[axis]);
    }
    return std::pair{low, high};
  };
  const auto expect_extent = [&](const MeshData& mesh, int axis, float low, float high) {
    const auto [l, h] = extent(mesh, axis);
    EXPECT_NEAR(l, low, 1e-5f) << axis;
    EXPECT_NEAR(h, high, 1e-5f) << axis;
  };
  expect_extent(capsule_mesh(0.25f, 0.5f), 1, -0.75f, 0.75f);  // 2h + 2r tall
  // The plane takes full side lengths, 4 giving -2 to 2, whereas the cylinder below takes half its
  // height, 1.5 giving -1.5 to 1.5.
  expect_extent(plane_mesh(4.0f, 2.0f), 0, -2.0f, 2.0f);
  expect_extent(plane_mesh(4.0f, 2.0f), 2, -1.0f, 1.0f);
  expect_extent(cylinder_mesh(0.5f, 1.5f), 1, -1.5f, 1.5f);
  const auto [low, high] = extent(ellipsoid_mesh(3, 2, 1), 0);
  EXPECT_NEAR(low, -3.0f, 1e-5f);
  EXPECT_NEAR(high, 3.0f, 1e-5f);
}

}  // namespace
}  // namespace engine3d
