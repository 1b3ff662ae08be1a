/*
 * Blends two transform lists at a given progress by pairing functions of the same kind from the
 * front and turning whatever follows the first mismatch into one matrix per side. Paired functions
 * are interpolated by their own numbers; matrices are split into translation, rotation, skew and
 * scale, interpolated part by part and composed again. The shorter list is filled up with identity
 * functions first, so an empty list blends with any other. Nothing here clamps the progress, so a
 * value outside 0 to 1 extrapolates.
 */
#include "morva-scene/animation/transform_interpolation.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace morva::scene {
namespace {

using Kind = TransformStep::Kind;

// In the product p · q a point goes through q first and then p, so swapping the arguments changes
// the result as soon as a rotation or an uneven scale meets a translation.
Matrix2D multiply(const Matrix2D& p, const Matrix2D& q) {
  return {p[0] * q[0] + p[2] * q[1],        p[1] * q[0] + p[3] * q[1],
          p[0] * q[2] + p[2] * q[3],        p[1] * q[2] + p[3] * q[3],
          p[0] * q[4] + p[2] * q[5] + p[4], p[1] * q[4] + p[3] * q[5] + p[5]};
}

Matrix2D step_matrix(const TransformStep& step) {
  const auto& v = step.v;
  switch (step.kind) {
    case Kind::Translate: return {1, 0, 0, 1, v[0], v[1]};
    case Kind::Scale: return {v[0], 0, 0, v[1], 0, 0};
    case Kind::Rotate: return {std::cos(v[0]), std::sin(v[0]), -std::sin(v[0]), std::cos(v[0]), 0, 0};
    case Kind::Skew: return {1, std::tan(v[1]), std::tan(v[0]), 1, 0, 0};
    case Kind::Matrix: return {v[0], v[1], v[2], v[3], v[4], v[5]};
  }
  return {1, 0, 0, 1, 0, 0};
}

// The identity function of a kind: what a missing list stands for.
TransformStep identity_of(Kind kind) {
  // Zeros are the identity for translate, rotate and skew. Scale and matrix need ones on the
  // diagonal, or the missing side would shrink the box to nothing.
  TransformStep step{.kind = kind};
  if (kind == Kind::Scale) step.v = {1, 1, 0, 0, 0, 0};
  if (kind == Kind::Matrix) step.v = {1, 0, 0, 1, 0, 0};
  return step;
}

double lerp(double a, double b, double t) { return a + (b - a) * t; }

Matrix2D interpolate_matrices(const Matrix2D& from, const Matrix2D& to, double t) {
  // Only `a` may be changed, because its angle is moved by a full turn when the two lie more than
  // half a turn apart. From 170° to -170° the gap is 340°, so `a` becomes -190° and the midpoint
  // is -180° rather than 0°.
  DecomposedMatrix a = decompose_matrix(from);
  const DecomposedMatrix b = decompose_matrix(to);
  // The rotation takes the shorter way round.
  if (a.rotation - b.rotation > std::numbers::pi) a.rotation -= 2 * std::numbers::pi;
  if (b.rotation - a.rotation > std::numbers::pi) a.rotation += 2 * std::numbers::pi;
  return compose_matrix({.translate_x = lerp(a.translate_x, b.translate_x, t),
                         .translate_y = lerp(a.translate_y, b.translate_y, t),
                         .rotation = lerp(a.rotation, b.rotation, t),
                         .skew = lerp(a.skew, b.skew, t),
                         .scale_x = lerp(a.scale_x, b.scale_x, t),
                         .scale_y = lerp(a.scale_y, b.scale_y, t)});
}

// Both steps must be of the same kind, since the result takes the kind of `from`. Angles are
// interpolated as plain numbers, so a rotation from 0 to 4π makes both turns; only matrices take
// the shorter way.
TransformStep interpolate_step(const TransformStep& from, const TransformStep& to, double t) {
  TransformStep out{.kind = from.kind};
  if (from.kind == Kind::Matrix) {
    const Matrix2D m = interpolate_matrices(step_matrix(from), step_matrix(to), t);
    std::copy(m.begin(), m.end(), out.v.begin());
    return out;
  }
  for (std::size_t i = 0; i < out.v.size(); ++i) out.v[i] = lerp(from.v[i], to.v[i], t);
  return out;
}

TransformStep matrix_step(const Matrix2D& m) {
  TransformStep step{.kind = Kind::Matrix};
  std::copy(m.begin(), m.end(), step.v.begin());
  return step;
}

}  // namespace

Matrix2D transform_steps_matrix(const TransformSteps& steps) {
  Matrix2D m{1, 0, 0, 1, 0, 0};
  for (const TransformStep& step : steps) m = multiply(m, step_matrix(step));
  return m;
}

DecomposedMatrix decompose_matrix(const Matrix2D& m) {
  DecomposedMatrix out{.translate_x = m[4], .translate_y = m[5]};
  // The x scale is never negative, so a mirroring shows up as a negative y scale. For (0, 2, -3,
  // 0, 0, 0) this gives scale x 2, rotation π/2, scale y 3 and skew 0.
  out.scale_x = std::hypot(m[0], m[1]);
  out.rotation = out.scale_x > 0 ? std::atan2(m[1], m[0]) : 0.0;
  const double cos = std::cos(out.rotation);
  const double sin = std::sin(out.rotation);
  // With the rotation taken off, the linear part is upper triangular: (scale x, skew · scale y; 0, scale y).
  out.scale_y = -sin * m[2] + cos * m[3];
  out.skew = out.scale_y != 0 ? (cos * m[2] + sin * m[3]) / out.scale_y : 0.0;
  return out;
}

Matrix2D compose_matrix(const DecomposedMatrix& p) {
  const double cos = std::cos(p.rotation);
  const double sin = std::sin(p.rotation);
  return {cos * p.scale_x,
          sin * p.scale_x,
          (cos * p.skew - sin) * p.scale_y,
          (sin * p.skew + cos) * p.scale_y,
          p.translate_x,
          p.translate_y};
}

TransformSteps interpolate_transform_steps(const TransformSteps& from, const TransformSteps& to, double progress) {
  // The shorter list is extended with the identity functions of the longer list's kinds at those places (a missing
  // list is all identity functions).
  const std::size_t length = std::max(from.size(), to.size());
  // `other[i]` is read only past the end of `list`; as i stays below the longer length, `other` is
  // then the longer list.
  const auto at = [&](const TransformSteps& list, const TransformSteps& other, std::size_t i) {
    return i < list.size() ? list[i] : identity_of(other[i].kind);
  };
  // Functions of the same kind pair up from the start; what follows the first pair that does not is
  // interpolated as one matrix on each side.
  std::size_t paired = 0;
  while (paired < length && at(from, to, paired).kind == at(to, from, paired).kind) ++paired;
  TransformSteps out;
  out.reserve(paired + 1);
  for (std::size_t i = 0; i < paired; ++i) out.push_back(interpolate_step(at(from, to, i), at(to, from, i), progress));
  if (paired < length) {
    TransformSteps rest_from;
    TransformSteps rest_to;
    // Example: translate, rotate against translate, scale, rotate pairs only the translate. The
    // rest is rotate and an identity rotate against scale and rotate, so the result is a translate
    // followed by one matrix.
    for (std::size_t i = paired; i < length; ++i) {
      rest_from.push_back(at(from, to, i));
      rest_to.push_back(at(to, from, i));
    }
    out.push_back(matrix_step(
        interpolate_matrices(transform_steps_matrix(rest_from), transform_steps_matrix(rest_to), progress)));
  }
  return out;
}

}  // namespace morva::scene
