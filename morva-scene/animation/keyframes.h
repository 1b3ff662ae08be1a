// Keyframe animations as the engine runs them: a view document's or a style sheet's declared animation turned
// into typed keyframes (offsets clamped and sorted, values read per property), the timing a node's style asks
// for laid over it, and the sampling of the keyframes at a progress.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "morva-css/values/keywords.h"
#include "morva-ir/animation_ref.h"
#include "morva-ir/keyframes.h"
#include "morva-scene/animation/animatable_property.h"
#include "morva-scene/animation/animated_value.h"
#include "morva-scene/animation/easing.h"

namespace morva::scene {

using IterationCount = ir::IterationCountSpec;

struct Keyframe {
  // At most one value per property, in the order they were read.
  std::vector<std::pair<AnimatableProperty, AnimatedValue>> values;
  float offset = 0.0f;  // within 0..1
  // Governs the segment that ends at this keyframe.
  std::optional<Easing> easing;

  // A keyframe without values at `offset` clamped to 0..1.
  [[nodiscard]] static Keyframe at(float offset);
  [[nodiscard]] const AnimatedValue* find(AnimatableProperty property) const;
  // Stores `value` for the property, replacing a value stored before.
  void set(AnimatableProperty property, AnimatedValue value);
};

struct KeyframeAnimation {
  std::string name;
  std::vector<Keyframe> keyframes;  // by offset, equal offsets in declaration order
  IterationCount iteration_count;
  Easing easing;  // for segments whose end keyframe has none
  float duration = 0.0f;  // ms, one iteration
  float delay = 0.0f;     // ms
  css::AnimationDirection direction = css::AnimationDirection::Normal;
  css::AnimationFillMode fill_mode = css::AnimationFillMode::None;
};

// The declared animation as the engine runs it. Never fails: a value whose key is not one the engine animates, or
// that is not of the form its property reads, is skipped.
[[nodiscard]] KeyframeAnimation convert_keyframe_animation(const ir::KeyframeAnimationSpec& spec);

// The animation with the reference's timing written over its own: duration and delay where the reference gives
// them, then iteration count, direction, fill mode and easing.
[[nodiscard]] KeyframeAnimation apply_animation_ref(KeyframeAnimation animation, const ir::AnimationRefSpec& ref);

// Sorts the keyframes by offset, keyframes of equal offset keeping their order.
void sort_keyframes(KeyframeAnimation& animation);

// The value of the property at `progress` (clamped to 0..1): between the last keyframe at or before it and the
// first at or after it, eased by the end keyframe's easing (else the animation's). No value when there are no
// keyframes or the start keyframe lacks the property; an end keyframe that lacks it holds the start value.
[[nodiscard]] AnimatedValue sample_keyframes(const KeyframeAnimation& animation, AnimatableProperty property,
                                             float progress);

// The properties any keyframe holds, each once, in display-name order.
[[nodiscard]] std::vector<AnimatableProperty> animated_properties(const KeyframeAnimation& animation);

// Makes sure the keyframe at `offset` holds the property: the first keyframe within 1.1920929e-7 of it gains the
// value unless it has one; without such a keyframe, one holding only the value is appended (sort afterwards).
void ensure_keyframe_value(KeyframeAnimation& animation, float offset, AnimatableProperty property,
                           const AnimatedValue& value);

}  // namespace morva::scene
