/*
 * Expands the JSON macro for the transform, filter, clip and shadow types; FloatPair, a std::pair
 * alias, has no entry.
 */
#include "morva-css/values/transform.h"

#include "morva-css/values/json_codec.h"

namespace morva::css {

MORVA_CSS_DEFINE_JSON(AngleUnit)
MORVA_CSS_DEFINE_JSON(TransformFunction)
MORVA_CSS_DEFINE_JSON(TransformOrigin)
MORVA_CSS_DEFINE_JSON(BoxShadow)
MORVA_CSS_DEFINE_JSON(FilterFunction)
MORVA_CSS_DEFINE_JSON(ClipPath)

}  // namespace morva::css
