// Between computed styles and animated values: what a style gives each property (as a web document's change
// detection compares it, and as the base of keyframes an animation leaves open), and the current animated
// values of a node laid over its style: the paint values onto a copy of the style, the layout values into the
// style stage's per-node record.
#pragma once

#include <array>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "morva-css/computed_style.h"
#include "morva-scene/animation/animatable_property.h"
#include "morva-scene/animation/animated_value.h"
#include "morva-web/dom/view_document.h"
#include "morva-web/style/cascade/animated_layout.h"

namespace morva::scene {

class TransitionEngine;

// The style the cascade computed for a live node, before running animations laid their layout values over it.
[[nodiscard]] const css::ComputedStyle& unanimated_style(const web::ViewDocument& document, const web::ViewNode& node);

// The node's `translate`, `rotate` and `scale`, then its `transform` functions, with percentages resolved against
// the box and angles in radians.
[[nodiscard]] TransformSteps resolved_transform_steps(const css::ComputedStyle& style, float box_width,
                                                      float box_height);

// The value a web document's change detection compares and a transition moves between: lengths with their
// percentages, colours, the transform list, the first shadow (none counts as a transparent one). No value where
// the style holds nothing to move between (an `auto` size, a side in another unit) and for the properties that
// only keyframes give.
[[nodiscard]] AnimatedValue web_style_value(const css::ComputedStyle& style, AnimatableProperty property,
                                            float box_width, float box_height);

// The node's own value of a property, for the keyframes an animation leaves open: only what differs from the
// initial value or is a px length (opacity other than 1, a visible colour, a size in px, ...), and the transform
// list folded into one translate, scale, rotate and skew (a later function of a kind replacing an earlier one).
[[nodiscard]] AnimatedValue base_animation_value(const css::ComputedStyle& style, AnimatableProperty property);
[[nodiscard]] std::vector<std::pair<AnimatableProperty, AnimatedValue>> base_animation_values(
    const css::ComputedStyle& style);

// The current value of every property of one node.
struct AnimatedStyleValues {
  std::array<AnimatedValue, kAnimatablePropertyCount> values;
  bool any = false;

  [[nodiscard]] const AnimatedValue& operator[](AnimatableProperty property) const {
    return values[static_cast<std::size_t>(property)];
  }
  [[nodiscard]] bool has_layout_values() const;
  [[nodiscard]] bool has_paint_values() const;
};
[[nodiscard]] AnimatedStyleValues animated_values_for(const TransitionEngine& engine, std::string_view key);

// Lays the paint values (opacity, colours, corner radius, visibility, shadow, transform) over `style`. A colour
// goes back to 8-bit channels rounded to the nearest; a transform list replaces `transform` and clears
// `translate`, `rotate` and `scale`, which it holds already.
void apply_paint_values(css::ComputedStyle& style, const AnimatedStyleValues& values);

// The layout values as the style stage's record holds them. A length with a percentage stays one (px plus a
// percentage of what the property's percentages refer to), for layout to resolve; given the basis of its axis
// (the width for widths, left and right insets, padding and margins; the height for heights, top and bottom),
// it is resolved to px against it.
[[nodiscard]] web::AnimatedLayoutValues layout_values_of(const AnimatedStyleValues& values,
                                                         std::optional<float> width_basis = std::nullopt,
                                                         std::optional<float> height_basis = std::nullopt);

// The style with every current value of the node laid over it, percentages resolved against the basis width
// (widths, left and right insets, horizontal sides) or height. A node the engine holds nothing for keeps its
// style as it stands.
[[nodiscard]] css::ComputedStyle apply_animated_style(const css::ComputedStyle& style, std::string_view key,
                                                      const TransitionEngine& engine, float basis_width,
                                                      float basis_height);

}  // namespace morva::scene
