// What a style's `transition` list says of each property: its easing, duration and delay, read into a table
// with an entry for "all" and one per property the list names.
#pragma once

#include <optional>
#include <span>
#include <unordered_map>

#include "morva-css/values/animation.h"
#include "morva-scene/animation/animatable_property.h"
#include "morva-scene/animation/easing.h"

namespace morva::scene {

struct TransitionTiming {
  Easing easing;
  float duration_ms = 0.0f;
  float delay_ms = 0.0f;

  friend bool operator==(const TransitionTiming&, const TransitionTiming&) = default;
};

struct TransitionTimingTable {
  std::optional<TransitionTiming> all;  // for every property without an entry of its own
  std::unordered_map<AnimatableProperty, TransitionTiming> by_property;

  // The property's own entry, else "all", else none. A shorthand and its sides are separate properties:
  // "padding" does not time `PaddingTop`.
  [[nodiscard]] std::optional<TransitionTiming> timing_for(AnimatableProperty property) const;
  [[nodiscard]] bool empty() const { return !all && by_property.empty(); }
};

// The list in order: a later entry for a property (or for "all") replaces an earlier one; names the table does
// not know are skipped.
[[nodiscard]] TransitionTimingTable parse_transition_timings(std::span<const css::TransitionSpec> list);

}  // namespace morva::scene
