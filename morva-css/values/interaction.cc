/*
 * Defines the JSON reader and writer of each type below from its field description.
 */
#include "morva-css/values/interaction.h"

#include "morva-css/values/json_codec.h"

namespace morva::css {

MORVA_CSS_DEFINE_JSON(CaretColor)
MORVA_CSS_DEFINE_JSON(ScrollbarColor)
MORVA_CSS_DEFINE_JSON(ContentItem)
MORVA_CSS_DEFINE_JSON(ContentValue)

}  // namespace morva::css
