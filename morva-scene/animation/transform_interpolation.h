// Interpolation of transform lists as CSS Transforms (levels 1 and 2) defines it: two lists whose functions pair
// up (a missing list counts as identity functions of the other's kinds) are interpolated function by function;
// any other pair as matrices, each decomposed into translation, rotation, skew and scale, which are interpolated
// and composed again.
#pragma once

#include <array>

#include "morva-scene/animation/animated_value.h"

namespace morva::scene {

// A 2D affine matrix (a, b, c, d, e, f): x' = a·x + c·y + e, y' = b·x + d·y + f.
using Matrix2D = std::array<double, 6>;

// The product of the list's functions in order (the first function applies last to a point).
[[nodiscard]] Matrix2D transform_steps_matrix(const TransformSteps& steps);

// The interpolated list at `progress`: function by function where the lists pair up, else one matrix.
[[nodiscard]] TransformSteps interpolate_transform_steps(const TransformSteps& from, const TransformSteps& to,
                                                         double progress);

// A matrix decomposed into translation, rotation, skew (the tangent of the x skew) and scale: M = T · R · K · S.
struct DecomposedMatrix {
  double translate_x = 0, translate_y = 0;
  double rotation = 0;  // radians
  double skew = 0;      // tangent of the skew along x
  double scale_x = 1, scale_y = 1;
};
[[nodiscard]] DecomposedMatrix decompose_matrix(const Matrix2D& m);
[[nodiscard]] Matrix2D compose_matrix(const DecomposedMatrix& parts);

}  // namespace morva::scene
