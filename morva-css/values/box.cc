/*
 * Defines the JSON conversions of the overflow, object-position and will-change records.
 */
#include "morva-css/values/box.h"

#include "morva-css/values/json_codec.h"

namespace morva::css {

MORVA_CSS_DEFINE_JSON(Overflow2D)
MORVA_CSS_DEFINE_JSON(ObjectPosition)
MORVA_CSS_DEFINE_JSON(WillChange)

}  // namespace morva::css
