/*
 * Defines the JSON conversion of the grid track size variant.
 */
#include "morva-css/values/grid.h"

#include "morva-css/values/json_codec.h"

namespace morva::css {

MORVA_CSS_DEFINE_JSON(GridTrackSize)

}  // namespace morva::css
