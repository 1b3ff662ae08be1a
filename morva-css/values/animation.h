// Animation and transition values. Times are seconds.
#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "morva-css/values/keywords.h"

namespace morva::css {

#define MORVA_CSS_TIMING_FUNCTION_KIND(KW)                                                      \
  KW(Ease, "ease") KW(Linear, "linear") KW(EaseIn, "ease_in") KW(EaseOut, "ease_out")           \
  KW(EaseInOut, "ease_in_out") KW(CubicBezier, "cubic_bezier") KW(Steps, "steps")

struct TimingFunction {
  MORVA_CSS_VARIANT_KIND(MORVA_CSS_TIMING_FUNCTION_KIND)

  Kind kind = Kind::Ease;
  float x1 = 0.0f;  // CubicBezier control points
  float y1 = 0.0f;
  float x2 = 0.0f;
  float y2 = 0.0f;
  std::uint32_t step_count = 1;                   // Steps
  StepPosition step_position = StepPosition::End;  // Steps

  [[nodiscard]] static constexpr TimingFunction cubic_bezier(float x1, float y1, float x2, float y2) {
    return {.kind = Kind::CubicBezier, .x1 = x1, .y1 = y1, .x2 = x2, .y2 = y2};
  }
  [[nodiscard]] static constexpr TimingFunction steps(std::uint32_t count, StepPosition position) {
    return {.kind = Kind::Steps, .step_count = count, .step_position = position};
  }

  friend constexpr bool operator==(const TimingFunction& a, const TimingFunction& b) {
    if (a.kind != b.kind) return false;
    switch (a.kind) {
      case Kind::CubicBezier: return a.x1 == b.x1 && a.y1 == b.y1 && a.x2 == b.x2 && a.y2 == b.y2;
      case Kind::Steps: return a.step_count == b.step_count && a.step_position == b.step_position;
      default: return true;
    }
  }
};

// One entry of the `animation` list.
struct AnimationSpec {
  std::string name;  // the keyframes rule that drives the animation
  float duration = 0.0f;  // seconds, one iteration
  TimingFunction timing;
  float delay = 0.0f;            // seconds
  float iteration_count = 1.0f;  // positive infinity repeats for ever (see kInfiniteIterations)
  AnimationDirection direction = AnimationDirection::Normal;
  AnimationFillMode fill_mode = AnimationFillMode::None;
  AnimationPlayState play_state = AnimationPlayState::Running;

  static constexpr float kInfiniteIterations = std::numeric_limits<float>::infinity();

  friend bool operator==(const AnimationSpec&, const AnimationSpec&) = default;
};

// One entry of the `transition` list.
struct TransitionSpec {
  std::string property;  // the property the transition watches
  float duration = 0.0f;  // seconds
  TimingFunction timing;
  float delay = 0.0f;  // seconds

  friend bool operator==(const TransitionSpec&, const TransitionSpec&) = default;
};

MORVA_CSS_VARIANT_KIND_TRAITS(TimingFunction, MORVA_CSS_TIMING_FUNCTION_KIND)

}  // namespace morva::css
