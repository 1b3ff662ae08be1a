/*
 * Builds the matrices that place objects and the camera, and moves the orbit camera in response to
 * drags and wheel turns. The camera's state is a target, a distance and two angles; eye_position
 * turns these into a point, view_matrix passes that point to look_at, and projection adds the
 * lens. look_from goes the other way, from a point to distance and angles. Matrices are
 * column-major, so each row of numbers in the initialisers below is one column of the matrix.
 */
#include "engine-3d/math/orbit_camera.h"

#include <algorithm>
#include <cmath>

namespace engine3d {

float length(const Vec3& v) { return std::sqrt(dot(v, v)); }

// The test is on the squared length, so 1e-8 stands for a length of 1e-4, and the square root is
// skipped for vectors that fall below it.
Vec3 normalize_or_up(const Vec3& v) {
  const float squared = dot(v, v);
  if (squared < 1e-8f) return {0, 1, 0};
  return v * (1.0f / std::sqrt(squared));
}

Vec3 normalize(const Vec3& v) { return v * (1.0f / std::sqrt(dot(v, v))); }

Vec3 normalize_or_zero(const Vec3& v) {
  // A zero vector gives an infinite reciprocal and an infinitely long one gives 0; the test below
  // turns both, and NaN, into the zero vector.
  const float reciprocal = 1.0f / std::sqrt(dot(v, v));
  if (std::isfinite(reciprocal) && reciprocal > 0) return v * reciprocal;
  return {0, 0, 0};
}

Mat4 mat4_mul(const Mat4& a, const Mat4& b) {
  Mat4 out{};
  for (int c = 0; c < 4; ++c) {
    for (int r = 0; r < 4; ++r) {
      // Float addition is not associative, so regrouping these sums can change the last bits of
      // the result.
      out[c * 4 + r] = ((a[0 * 4 + r] * b[c * 4 + 0] + a[1 * 4 + r] * b[c * 4 + 1]) + a[2 * 4 + r] * b[c * 4 + 2]) +
                       a[3 * 4 + r] * b[c * 4 + 3];
    }
  }
  return out;
}

Mat4 translation(const Vec3& offset) {
  Mat4 m = kIdentity;
  m[12] = offset[0];
  m[13] = offset[1];
  m[14] = offset[2];
  return m;
}

Mat4 scaling(const Vec3& factors) {
  Mat4 m = kIdentity;
  m[0] = factors[0];
  m[5] = factors[1];
  m[10] = factors[2];
  return m;
}

Mat4 euler_rotation_degrees(const Vec3& degrees) {
  const float rx = degrees[0] * kDegreesToRadians;
  const float ry = degrees[1] * kDegreesToRadians;
  const float rz = degrees[2] * kDegreesToRadians;
  const float sx = std::sin(rx), cx = std::cos(rx);
  const float sy = std::sin(ry), cy = std::cos(ry);
  const float sz = std::sin(rz), cz = std::cos(rz);
  // A check on the signs: with only y at 90 degrees the first column is (0, 0, -1) and the third
  // (1, 0, 0), so +X turns to -Z and +Z to +X.
  return {cy * cz + sx * sy * sz, cx * sz, sx * cy * sz - sy * cz, 0,  //
          sx * sy * cz - cy * sz, cx * cz, sy * sz + sx * cy * cz, 0,  //
          sy * cx,                -sx,     cy * cx,                0,  //
          0,                      0,       0,                      1};
}

Mat4 quaternion_rotation(const Vec4& q) {
  const float x = q[0], y = q[1], z = q[2], w = q[3];
  const float xx = x * x, yy = y * y, zz = z * z;
  const float xy = x * y, xz = x * z, yz = y * z;
  const float wx = w * x, wy = w * y, wz = w * z;
  // Holds for unit quaternions; another length would bring scale into the matrix. Example: (0, 0,
  // 0.7071, 0.7071) has zz = wz = 0.5, so the first column is (0, 1, 0), a quarter turn from +X to
  // +Y.
  return {1 - 2 * (yy + zz), 2 * (xy + wz),     2 * (xz - wy),     0,  //
          2 * (xy - wz),     1 - 2 * (xx + zz), 2 * (yz + wx),     0,  //
          2 * (xz + wy),     2 * (yz - wx),     1 - 2 * (xx + yy), 0,  //
          0,                 0,                 0,                 1};
}

Mat4 compose_trs(const Vec3& position, const Mat4& rotation, const Vec3& scale) {
  return mat4_mul(mat4_mul(translation(position), rotation), scaling(scale));
}

// Needs an eye away from the target and an `up` not parallel to the line of sight; otherwise one
// of the unguarded normalisations divides by zero and fills the matrix with NaN.
Mat4 look_at(const Vec3& eye, const Vec3& target, const Vec3& up) {
  const Vec3 f = normalize(target - eye);
  const Vec3 s = normalize(cross(f, normalize_or_up(up)));
  // Already of unit length, since s and f are perpendicular unit vectors.
  const Vec3 u = cross(s, f);
  return {s[0], u[0], -f[0], 0,  //
          s[1], u[1], -f[1], 0,  //
          s[2], u[2], -f[2], 0,  //
          -dot(s, eye), -dot(u, eye), dot(f, eye), 1};
}

Mat4 perspective(float fov, float aspect, float near, float far) {
  const float h = std::cos(fov / 2) / std::sin(fov / 2);
  // Maps view z = -near to depth 0 and z = -far to r x (near - far) = far, which the division by w
  // = far makes 1.
  const float r = far / (near - far);
  return {h / aspect, 0, 0, 0,  //
          0, h, 0, 0,           //
          0, 0, r, -1,          //
          0, 0, r * near, 0};
}

Mat4 orthographic(float half_height, float aspect, float near, float far) {
  const float half_width = half_height * aspect;
  // Here w stays 1, so depth is linear: z = -near gives 0 and z = -far gives r x (near - far) = 1.
  const float r = 1.0f / (near - far);
  return {1.0f / half_width, 0, 0, 0,  //
          0, 1.0f / half_height, 0, 0,  //
          0, 0, r, 0,                   //
          0, 0, near * r, 1};
}

Vec3 OrbitCamera::eye_position() const {
  const float c = std::cos(pitch);
  const Vec3 u = normalize_or_up(up);
  if (std::fabs(u[2]) > 0.9f) {
    // A Z-up camera circles in the x-y plane.
    return target + Vec3{c * std::sin(yaw), c * std::cos(yaw), std::sin(pitch)} * distance;
  }
  return target + Vec3{c * std::sin(yaw), std::sin(pitch), c * std::cos(yaw)} * distance;
}

Mat4 OrbitCamera::view_matrix() const { return look_at(eye_position(), target, up); }

Mat4 OrbitCamera::projection(float aspect, bool orthographic_view) const {
  // At distance 5 and a 45 degree field of view the half height is 5 x 0.4142 = 2.07, so objects
  // at the target's depth keep their size when the view switches between the two projections.
  if (orthographic_view) return orthographic(distance * std::tan(fov / 2), aspect, near, far);
  return perspective(fov, aspect, near, far);
}

void OrbitCamera::look_from(const Vec3& position, const Vec3& look_target) {
  target = look_target;
  const Vec3 offset = position - look_target;
  distance = length(offset);
  // The inverse of eye_position's Y-up form: an offset of (0, 12, 20) gives distance 23.3, yaw 0
  // and pitch 0.54, which lead back to the same point.
  yaw = std::atan2(offset[0], offset[2]);
  // A camera placed on its target has no direction; it looks along the horizon rather than along NaN.
  pitch = distance > 0 ? std::asin(offset[1] / distance) : 0.0f;
}

void orbit_drag(OrbitCamera& camera, float dx, float dy) {
  // A drag of 100 pixels turns the camera by half a radian, about 29 degrees. Yaw may grow without
  // bound because it is used through sine and cosine.
  camera.yaw -= dx * 0.005f;
  camera.pitch = std::clamp(camera.pitch + dy * 0.005f, -kMaxPitch, kMaxPitch);
}

void wheel_zoom(OrbitCamera& camera, float amount) {
  // The exponential makes equal and opposite turns cancel as long as no limit is hit: an amount of
  // 30 takes distance 5 to 4.52, and -30 takes it back.
  camera.distance = std::clamp(camera.distance * std::exp(-0.1f * amount / 30.0f), kMinZoomDistance, kMaxZoomDistance);
}

}  // namespace engine3d
