#include "morva-css/values/font.h"

#include "morva-css/values/json_codec.h"

namespace morva::css {

// The weight is the bare number, never an object or an array.
base::Result<void> read_json(const Json& value, FontWeight& out) { return read_json(value, out.value); }
Json write_json(const FontWeight& value) { return write_json(value.value); }

MORVA_CSS_DEFINE_JSON(FontProperties)

}  // namespace morva::css
