// background-size, background-repeat and background-position. Their lists run parallel to the background image
// layers, but each declaration stores exactly one entry: one declared value, one layer. A value that cannot be
// read leaves the whole list as it was.
#pragma once

#include "morva-css/computed_style.h"
#include "morva-web/style/values/lengths.h"
#include "morva-web/style/values/property_value.h"

namespace morva::web {

// Auto, "cover", "contain", two sizes in text (each "auto" or a length, percentage or calc()), or one length,
// percentage or calc() value as the width with an auto height.
void apply_background_size(css::ComputedStyle& style, const PropertyValue& value, float font_size,
                           Viewport viewport);

// One of "repeat", "no-repeat", "repeat-x", "repeat-y"; two-value forms, "space" and "round" are not read.
void apply_background_repeat(css::ComputedStyle& style, const PropertyValue& value);

// One to four components: the side keywords and center, with length-percentage offsets. Two components may come
// in either axis order when both are keywords; a length keeps the axis of its place. With three or four, an
// offset follows the side it is measured from ('right 10px bottom 20%' is calc(100% - 10px) 80%). A single
// length, percentage or calc() value is the horizontal position, centred vertically.
void apply_background_position(css::ComputedStyle& style, const PropertyValue& value, float font_size,
                               Viewport viewport);

}  // namespace morva::web
