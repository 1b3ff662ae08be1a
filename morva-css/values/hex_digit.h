// One hexadecimal digit's value, as CSS escapes, hex colours and unicode ranges read it: the style value
// types' name for the morva-base routine ("0" to "9", "A" to "F", "a" to "f" give 0 to 15; any other byte
// gives nothing).
#pragma once

#include "morva-base/text.h"

namespace morva::css {

using base::hex_digit_value;

}  // namespace morva::css
