// Timing functions, evaluated as CSS Easing defines them: the cubic Bézier curves (the named ones among them)
// and the step functions with their four jump positions.
#pragma once

#include "morva-ir/keyframes.h"

namespace morva::scene {

// The engine's timing function: the variants of a view document's easing, one to one.
using Easing = ir::EasingSpec;

// The eased output progress of an input progress, first clamped to [0, 1]. A step function of 0 steps is linear.
[[nodiscard]] float ease_progress(const Easing& easing, float progress);

// The curve through (0, 0), (x1, y1), (x2, y2), (1, 1) at x = `progress`: solved for its parameter by Newton's
// method (at most 8 steps from t = progress), then y at that parameter.
[[nodiscard]] float cubic_bezier_at(float x1, float y1, float x2, float y2, float progress);

}  // namespace morva::scene
