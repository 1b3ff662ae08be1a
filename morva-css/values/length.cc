/*
 * Expands the JSON macro for the three length types, outside their header.
 */
#include "morva-css/values/length.h"

#include "morva-css/values/json_codec.h"

namespace morva::css {

MORVA_CSS_DEFINE_JSON(Length)
MORVA_CSS_DEFINE_JSON(LengthPercentage)
MORVA_CSS_DEFINE_JSON(LengthPercentageAuto)

}  // namespace morva::css
