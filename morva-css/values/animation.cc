/*
 * Gives the animation values their JSON form, with an endless iteration count spelled as a word.
 */
#include "morva-css/values/animation.h"

#include <cmath>

#include "morva-css/values/json_codec.h"

namespace morva::css {

base::Result<void> IterationCountCodec::read(const Json& value, float& out) const {
  if (value.is_string() && value.get_ref<const std::string&>() == "infinite") {
    out = AnimationSpec::kInfiniteIterations;
    return {};
  }
  return read_json(value, out);
}

Json IterationCountCodec::write(float value) const {
  // JSON numbers cannot hold infinity, so the word stands in for it; negative infinity does not
  // take this branch.
  if (std::isinf(value) && value > 0) return Json("infinite");
  return write_json(value);
}

MORVA_CSS_DEFINE_JSON(TimingFunction)
MORVA_CSS_DEFINE_JSON(AnimationSpec)
MORVA_CSS_DEFINE_JSON(TransitionSpec)

}  // namespace morva::css
