// The 3D canvas's maths: column-major 4x4 f32 matrices, the small vector operations, object rotations, and the
// orbit camera that circles a target point, with the pointer-drag and wheel rules that move it.
//
// World space is right-handed with +Y up; clip depth runs from 0 to 1 (WebGPU). A matrix holds its four columns one
// after the other: element (row r, column c) is m[c * 4 + r].
#pragma once

#include <array>
#include <numbers>

namespace engine3d {

using Vec3 = std::array<float, 3>;
using Vec4 = std::array<float, 4>;
using Mat4 = std::array<float, 16>;

inline constexpr float kPi = 3.1415927f;
// Degrees to radians as the canvas descriptions are converted.
inline constexpr float kDegreesToRadians = 0.017453292f;

inline constexpr Mat4 kIdentity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

[[nodiscard]] constexpr Vec3 operator+(const Vec3& a, const Vec3& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
[[nodiscard]] constexpr Vec3 operator-(const Vec3& a, const Vec3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
[[nodiscard]] constexpr Vec3 operator*(const Vec3& v, float s) { return {v[0] * s, v[1] * s, v[2] * s}; }
[[nodiscard]] constexpr float dot(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
[[nodiscard]] constexpr Vec3 cross(const Vec3& a, const Vec3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
[[nodiscard]] float length(const Vec3& v);

// (0, 1, 0) for a vector shorter than 1e-4; otherwise the unit vector.
[[nodiscard]] Vec3 normalize_or_up(const Vec3& v);
// The unit vector, unguarded (the view axes are never zero for a camera off its target).
[[nodiscard]] Vec3 normalize(const Vec3& v);
// The unit vector, or (0, 0, 0) when the length is zero or not finite (degenerate face normals).
[[nodiscard]] Vec3 normalize_or_zero(const Vec3& v);

// A x B, each column summed ((x + y) + z) + w.
[[nodiscard]] Mat4 mat4_mul(const Mat4& a, const Mat4& b);
[[nodiscard]] Mat4 translation(const Vec3& offset);
[[nodiscard]] Mat4 scaling(const Vec3& factors);
// Euler angles in degrees about x, y and z, composed R = Ry x Rx x Rz.
[[nodiscard]] Mat4 euler_rotation_degrees(const Vec3& degrees);
// The rotation of a unit quaternion (x, y, z, w), w last.
[[nodiscard]] Mat4 quaternion_rotation(const Vec4& q);
// Translation x rotation x scale.
[[nodiscard]] Mat4 compose_trs(const Vec3& position, const Mat4& rotation, const Vec3& scale);

// Right-handed look-at view from `eye` towards `target`.
[[nodiscard]] Mat4 look_at(const Vec3& eye, const Vec3& target, const Vec3& up);
// Right-handed perspective with depth 0 to 1; `fov` is the vertical field of view in radians.
[[nodiscard]] Mat4 perspective(float fov, float aspect, float near, float far);
// Right-handed orthographic projection with depth 0 to 1 over a view `half_height` high above and below the axis.
[[nodiscard]] Mat4 orthographic(float half_height, float aspect, float near, float far);

struct OrbitCamera {
  Vec3 target{0, 0, 0};
  float distance = 5.0f;
  float yaw = std::numbers::pi_v<float> / 4;    // radians around the up axis
  float pitch = std::numbers::pi_v<float> / 6;  // radians above the horizon
  float fov = std::numbers::pi_v<float> / 4;    // vertical, radians
  float near = 0.01f;
  float far = 1000.0f;
  Vec3 up{0, 1, 0};

  [[nodiscard]] Vec3 eye_position() const;
  [[nodiscard]] Mat4 view_matrix() const;
  // Perspective, or orthographic over the height the perspective shows at the target's distance.
  [[nodiscard]] Mat4 projection(float aspect, bool orthographic_view) const;

  // Places the camera at `position` looking at `target`: distance, yaw and pitch from the offset.
  void look_from(const Vec3& position, const Vec3& look_target);
};

// Pitch stays short of the poles by 0.01 radians, so the view never flips.
inline constexpr float kMaxPitch = std::numbers::pi_v<float> / 2 - 0.01f;
inline constexpr float kMinZoomDistance = 0.1f;
inline constexpr float kMaxZoomDistance = 500.0f;

// A pointer drag of (dx, dy) window pixels: yaw falls by dx x 0.005, pitch rises by dy x 0.005 within the poles.
void orbit_drag(OrbitCamera& camera, float dx, float dy);
// A wheel turn of `amount` (the wheel handler's vertical amount): the distance scales by exp(-0.1 x amount / 30)
// and stays within 0.1 and 500.
void wheel_zoom(OrbitCamera& camera, float amount);

}  // namespace engine3d
