// The JSON form of the style values: declarations only, so that a header can name the readers and
// writers without pulling in the JSON library. Code that reads or writes style values includes
// "morva-css/values/json_codec.h", which adds the generic forms (keywords, optional values, lists,
// pairs, records, tagged values) and `deserialize<T>` / `serialize`. The fields of each value type
// are described once, in "morva-css/values/json_fields.h".
//
// A reader takes an already parsed JSON value and either fills `out` or fails with the message of
// the first failure met in document order; on failure `out` holds no meaningful value. A writer
// returns the one form its reader accepts that the computed-style writer settles on: records as
// objects with every field in declaration order, keywords as their names, lower-case colour digits.
// A 32-bit float is written as its exact 64-bit widening, and as null when it is NaN or infinite.
#pragma once

#include <cstdint>
#include <string>

#include "morva-base/error.h"
#include "morva-base/json/json.h"

namespace morva::css {

using Json = base::json::Json;

struct Color;
struct Length;
struct LengthPercentage;
struct LengthPercentageAuto;
struct CaretColor;
struct ScrollbarColor;
struct ContentItem;
struct ContentValue;
struct TextEmphasisStyle;
struct TimingFunction;
struct AnimationSpec;
struct TransitionSpec;
struct AngleUnit;
struct TransformFunction;
struct TransformOrigin;
struct BoxShadow;
struct FilterFunction;
struct ClipPath;
struct Overflow2D;
struct ObjectPosition;
struct WillChange;
struct FontWeight;
struct FontProperties;
struct TextProperties;
struct LineHeight;
struct VerticalAlign;
struct TextShadow;
struct GridTrackSize;
struct Border;
struct GradientStop;
struct LinearGradient;
struct RadialGradient;
struct ConicGradient;
struct BackgroundImage;
struct BackgroundSize;
struct BackgroundPosition;

// The scalars (floats, integers, booleans, texts, characters) are read and written by the
// project's JSON codec itself; its overloads take part in every read_json and write_json call here.
using base::json::read_json;
using base::json::write_json;

// Value types: one reader and one writer each.
#define MORVA_CSS_JSON_VALUE_TYPES(X)                                                                 \
  X(Color) X(Length) X(LengthPercentage) X(LengthPercentageAuto) X(CaretColor) X(ScrollbarColor)      \
  X(ContentItem) X(ContentValue) X(TextEmphasisStyle) X(TimingFunction) X(AnimationSpec)              \
  X(TransitionSpec) X(AngleUnit) X(TransformFunction) X(TransformOrigin) X(BoxShadow)                 \
  X(FilterFunction) X(ClipPath) X(Overflow2D) X(ObjectPosition) X(WillChange) X(FontWeight)           \
  X(FontProperties) X(TextProperties) X(LineHeight) X(VerticalAlign) X(TextShadow) X(GridTrackSize)   \
  X(Border) X(GradientStop) X(LinearGradient) X(RadialGradient) X(ConicGradient) X(BackgroundImage)   \
  X(BackgroundSize) X(BackgroundPosition)

#define MORVA_CSS_DECLARE_JSON(Type)                                            \
  [[nodiscard]] base::Result<void> read_json(const Json& value, Type& out); \
  [[nodiscard]] Json write_json(const Type& value);
MORVA_CSS_JSON_VALUE_TYPES(MORVA_CSS_DECLARE_JSON)
#undef MORVA_CSS_DECLARE_JSON

}  // namespace morva::css
