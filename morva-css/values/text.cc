/*
 * Expands the JSON macro for five text value types, so text.h itself includes no codec header.
 */
#include "morva-css/values/text.h"

#include "morva-css/values/json_codec.h"

namespace morva::css {

MORVA_CSS_DEFINE_JSON(TextEmphasisStyle)
MORVA_CSS_DEFINE_JSON(TextProperties)
MORVA_CSS_DEFINE_JSON(TextShadow)
MORVA_CSS_DEFINE_JSON(LineHeight)
MORVA_CSS_DEFINE_JSON(VerticalAlign)

}  // namespace morva::css
