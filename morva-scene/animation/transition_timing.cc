/*
 * Turns a style's `transition` entries into a table of timings and answers lookups from it.
 * Durations and delays are multiplied by 1000 on the way in, so 0.3 becomes 300 ms.
 */
#include "morva-scene/animation/transition_timing.h"

#include "morva-web/style/cascade/animation_export.h"

namespace morva::scene {

std::optional<TransitionTiming> TransitionTimingTable::timing_for(AnimatableProperty property) const {
  if (const auto own = by_property.find(property); own != by_property.end()) return own->second;
  return all;
}

TransitionTimingTable parse_transition_timings(std::span<const css::TransitionSpec> list) {
  TransitionTimingTable table;
  for (const css::TransitionSpec& entry : list) {
    const TransitionTiming timing{.easing = web::easing_from_timing(entry.timing),
                                  .duration_ms = entry.duration * 1000.0f,
                                  .delay_ms = entry.delay * 1000.0f};
    // "all" is stored apart from the named entries, so their order does not matter: with opacity
    // at 1 s followed by all at 2 s, opacity still gets 1000 ms.
    if (entry.property == "all") {
      table.all = timing;
    } else if (const std::optional<AnimatableProperty> property = transition_property_named(entry.property)) {
      table.by_property.insert_or_assign(*property, timing);
    }
  }
  return table;
}

}  // namespace morva::scene
