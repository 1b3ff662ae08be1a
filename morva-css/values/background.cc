/*
 * Defines the JSON conversions of the background values; the gradient types come before
 * BackgroundImage, which holds one of each.
 */
#include "morva-css/values/background.h"

#include "morva-css/values/json_codec.h"

namespace morva::css {

MORVA_CSS_DEFINE_JSON(GradientStop)
MORVA_CSS_DEFINE_JSON(LinearGradient)
MORVA_CSS_DEFINE_JSON(RadialGradient)
MORVA_CSS_DEFINE_JSON(ConicGradient)
MORVA_CSS_DEFINE_JSON(BackgroundImage)
MORVA_CSS_DEFINE_JSON(BackgroundSize)
MORVA_CSS_DEFINE_JSON(BackgroundPosition)

}  // namespace morva::css
