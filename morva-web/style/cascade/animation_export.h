// The export of a document's "@keyframes" rules as the view-document animations that the keyframe animation
// runner plays, and of a node's computed `animation` as the reference that starts one on it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "morva-css/values/animation.h"
#include "morva-ir/animation_ref.h"
#include "morva-ir/keyframes.h"
#include "morva-web/style/sheet/at_rules.h"

namespace morva::web {

// One animation per rule name (a later rule of the same name replaces an earlier one), with one keyframe per
// keyframe of the rule and the declarations the runner animates converted to its JSON values: sizes, insets,
// opacity, font size, border width and radius, colours and the simple transform functions. The rule carries no
// timing: duration and delay 0, one iteration, direction normal, fill mode none, easing ease.
[[nodiscard]] ir::KeyframeAnimationMap export_ir_animations(const std::vector<KeyframesRule>& rules);

// The reference that starts the first animation of a computed `animation` list; none when the list is empty or
// its first name is empty or "none".
[[nodiscard]] std::optional<ir::AnimationRefSpec> animation_ref_from_style(
    const std::vector<css::AnimationSpec>& animations);

// A computed timing function as the keyframe runner's easing.
[[nodiscard]] ir::EasingSpec easing_from_timing(const css::TimingFunction& timing);

// A trimmed text as a number: "12px" or "12".
[[nodiscard]] std::optional<double> parse_keyframe_px(std::string_view text);

// A colour text as the runner's hex form: nine plain names, "#" texts of 4, 7 or 9 characters as they stand,
// and rgb()/rgba() with 0..255 channels ("#rrggbb", or "#rrggbbaa" with an alpha number).
[[nodiscard]] std::optional<std::string> css_color_to_hex(std::string_view text);

}  // namespace morva::web
