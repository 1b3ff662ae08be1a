#include "morva-scene/animation/easing.h"

#include <algorithm>
#include <cmath>
#include <variant>

#include "morva-base/overloaded.h"

namespace morva::scene {
namespace {

// CSS Easing's step function: the current step is floor(p × steps), one further on for the positions that jump at
// the start, held within the number of jumps; the output is that step over the jumps.
float step_output(std::uint32_t steps, ir::StepPositionSpec position, float p) {
  using Position = ir::StepPositionSpec;
  const double n = steps;
  double jumps = n;
  if (position == Position::Both) jumps = n + 1;
  if (position == Position::None) jumps = n - 1;
  // jump-none needs two steps; with one there is nothing to jump between, and the output stays half way.
  if (!(jumps > 0)) return 0.5f;
  double step = std::floor(static_cast<double>(p) * n);
  if (position == Position::Start || position == Position::Both) step += 1;
  step = std::clamp(step, 0.0, jumps);
  return static_cast<float>(step / jumps);
}

}  // namespace

float cubic_bezier_at(float x1, float y1, float x2, float y2, float progress) {
  if (progress <= 0.0f) return 0.0f;
  if (progress >= 1.0f) return 1.0f;
  const auto x_at = [&](float t) {
    const float u = 1.0f - t;
    return 3 * u * u * t * x1 + 3 * u * t * t * x2 + t * t * t;
  };
  const auto dx_at = [&](float t) {
    const float u = 1.0f - t;
    return 3 * u * u * x1 + 6 * u * t * (x2 - x1) + 3 * t * t * (1 - x2);
  };
  float t = progress;
  for (int i = 0; i < 8; ++i) {
    const float error = x_at(t) - progress;
    const float slope = dx_at(t);
    if (std::fabs(error) < 1e-6f || std::fabs(slope) < 1e-6f) break;
    t = std::clamp(t - error / slope, 0.0f, 1.0f);
  }
  const float u = 1.0f - t;
  return 3 * u * u * t * y1 + 3 * u * t * t * y2 + t * t * t;
}

float ease_progress(const Easing& easing, float progress) {
  // NaN compares false both ways: it is taken as the start.
  const float p = progress > 0.0f ? std::min(progress, 1.0f) : 0.0f;
  return std::visit(base::Overloaded{
                        [&](const Easing::Linear&) { return p; },
                        [&](const Easing::Ease&) { return cubic_bezier_at(0.25f, 0.1f, 0.25f, 1.0f, p); },
                        [&](const Easing::EaseIn&) { return cubic_bezier_at(0.42f, 0.0f, 1.0f, 1.0f, p); },
                        [&](const Easing::EaseOut&) { return cubic_bezier_at(0.0f, 0.0f, 0.58f, 1.0f, p); },
                        [&](const Easing::EaseInOut&) { return cubic_bezier_at(0.42f, 0.0f, 0.58f, 1.0f, p); },
                        [&](const Easing::CubicBezier& c) { return cubic_bezier_at(c.x1, c.y1, c.x2, c.y2, p); },
                        [&](const Easing::Steps& s) { return s.count == 0 ? p : step_output(s.count, s.position, p); },
                    },
                    easing.value);
}

}  // namespace morva::scene
