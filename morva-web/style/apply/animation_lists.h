// The animation and transition longhands, applied into the style's `animation` and `transition` lists: one entry
// per comma-separated item, written by position. Each longhand writes only its own field of its items' entries;
// the lists grow to hold every item and never shrink, so a later longhand with fewer items leaves the trailing
// entries as earlier ones left them.
#pragma once

#include <cstddef>
#include <string_view>

#include "morva-css/computed_style.h"
#include "morva-web/style/values/property_value.h"

namespace morva::web {

// Applies a `Keyword` value of animation-name, -duration, -timing-function, -delay, -iteration-count,
// -direction, -fill-mode, -play-state, transition-property, -duration, -timing-function or -delay. Any other
// name (the shorthands, animation-composition, the timeline and range longhands, transition-behavior) and any
// other kind of value change nothing.
void apply_animation_longhand(css::ComputedStyle& style, std::string_view name, const PropertyValue& value);

// The number of items of a list value: its untrimmed split_top_level_commas parts, at least 1.
[[nodiscard]] std::size_t count_list_items(std::string_view text);

// One easing item, trimmed: "linear", "ease-in", "ease-out", "ease-in-out", cubic-bezier() with exactly four
// readable numbers, steps() (the count an unsigned integer, 1 when unreadable; the position start for "start"
// or "jump-start", else end); anything else ease.
[[nodiscard]] css::TimingFunction read_timing_function(std::string_view text);

}  // namespace morva::web
