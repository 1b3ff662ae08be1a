// The export of a document's "@keyframes" rules as the animation tracks that the live document carries.
#pragma once

#include <vector>

#include "morva-ir/keyframes.h"
#include "morva-web/pipeline/stylesheet/at_rules.h"

namespace morva::web {

// One animation per rule name (a later rule of the same name replaces an earlier one) with its keyframe
// offsets in order. The keyframes' property values are not exported yet: the tracks carry timing only.
[[nodiscard]] ir::KeyframeAnimationMap export_ir_animations(const std::vector<KeyframesRule>& rules);

}  // namespace morva::web
