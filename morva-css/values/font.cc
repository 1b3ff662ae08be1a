#include "morva-css/values/font.h"

#include "morva-css/values/json_codec.h"

namespace morva::css {

using namespace json_rules;

namespace {
using F = FontProperties;
constexpr auto D = Missing::Default;
// No key is required: every field left out takes its value from FontProperties::default_value().
constexpr auto kFontProperties = record<F>(
    "FontProperties", field("family", &F::family, D), field("size", &F::size, D), field("weight", &F::weight, D),
    field("style", &F::style, D), field("stretch", &F::stretch, D), field("variant", &F::variant, D),
    field("kerning", &F::kerning, D), field("size_adjust", &F::size_adjust, D),
    field("feature_settings", &F::feature_settings, D), field("variation_settings", &F::variation_settings, D));
}  // namespace

// The weight is the bare number, never an object or an array.
base::Result<void> read_json(const Json& value, FontWeight& out) { return read_json(value, out.value); }
Json write_json(const FontWeight& value) { return write_json(value.value); }

base::Result<void> read_json(const Json& value, FontProperties& out) { return read_record(value, out, kFontProperties); }
Json write_json(const FontProperties& value) { return write_record(value, kFontProperties); }

}  // namespace morva::css
