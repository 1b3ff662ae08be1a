// The reference that starts a named keyframe animation on a node, with the timing the node gives it.
#pragma once

#include <optional>
#include <string>

#include "morva-css/values/keywords.h"
#include "morva-ir/keyframes.h"

namespace morva::ir {

// `playing` is false for a paused animation, which the hydration binding leaves unstarted.
struct AnimationRefSpec {
  std::string name;
  std::optional<float> duration_ms;
  std::optional<float> delay_ms;
  IterationCountSpec iteration_count;
  css::AnimationDirection direction = css::AnimationDirection::Normal;
  css::AnimationFillMode fill_mode = css::AnimationFillMode::None;
  EasingSpec easing;
  bool playing = true;

  friend bool operator==(const AnimationRefSpec&, const AnimationRefSpec&) = default;
};

}  // namespace morva::ir
