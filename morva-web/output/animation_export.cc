/*
 * Turns keyframes rules into a map keyed by rule name, building each animation afresh, so two
 * rules of one name never merge their offsets.
 */
#include "morva-web/output/animation_export.h"

namespace morva::web {

ir::KeyframeAnimationMap export_ir_animations(const std::vector<KeyframesRule>& rules) {
  ir::KeyframeAnimationMap out;
  for (const KeyframesRule& rule : rules) {
    ir::KeyframeAnimationSpec animation;
    animation.name = rule.name;
    for (const Keyframe& keyframe : rule.keyframes) animation.keyframes.push_back(ir::KeyframeSpec{.offset = keyframe.offset});
    out.insert_or_assign(rule.name, std::move(animation));
  }
  return out;
}

}  // namespace morva::web
