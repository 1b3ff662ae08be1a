/*
 * Defines the JSON conversion of a single border side record.
 */
#include "morva-css/values/border.h"

#include "morva-css/values/json_codec.h"

namespace morva::css {

MORVA_CSS_DEFINE_JSON(Border)

}  // namespace morva::css
