// The JSON form of the style values: declarations only, so that a header can name the readers and
// writers without pulling in the JSON library. Code that reads or writes style values includes
// "morva-css/values/json_codec.h", which adds the generic forms (keywords, optional values, lists,
// pairs, Sides, Corners) and `deserialize<T>` / `serialize`.
//
// A reader takes an already parsed JSON value and either fills `out` or fails with the message of
// the first failure met in document order; on failure `out` holds no meaningful value. A writer
// returns the one form its reader accepts that the computed-style writer settles on: records as
// objects with every field in declaration order, keywords as their names, lower-case colour digits.
// A 32-bit float is written as its exact 64-bit widening, and as null when it is NaN or infinite.
#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "morva-base/error.h"

namespace morva::css {

using Json = nlohmann::ordered_json;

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

// Scalars. Integers must be JSON integers within the width ("invalid type: floating point `2.5`,
// expected i32", "invalid value: integer `4294967296`, expected u32"); a 32-bit float takes any
// JSON number, the nearest float, beyond the range an infinity of its sign.
[[nodiscard]] base::Result<void> read_json(const Json& value, float& out);
[[nodiscard]] base::Result<void> read_json(const Json& value, std::int32_t& out);
[[nodiscard]] base::Result<void> read_json(const Json& value, std::uint32_t& out);
[[nodiscard]] base::Result<void> read_json(const Json& value, std::int16_t& out);
[[nodiscard]] base::Result<void> read_json(const Json& value, std::uint16_t& out);
[[nodiscard]] base::Result<void> read_json(const Json& value, bool& out);
[[nodiscard]] base::Result<void> read_json(const Json& value, std::string& out);
// A string of exactly one Unicode scalar value.
[[nodiscard]] base::Result<void> read_json(const Json& value, char32_t& out);

[[nodiscard]] Json write_json(float value);
[[nodiscard]] Json write_json(std::int32_t value);
[[nodiscard]] Json write_json(std::uint32_t value);
[[nodiscard]] Json write_json(std::int16_t value);
[[nodiscard]] Json write_json(std::uint16_t value);
[[nodiscard]] Json write_json(bool value);
[[nodiscard]] Json write_json(const std::string& value);
[[nodiscard]] Json write_json(char32_t value);

// Named scalar readers for the record's plain fields.
[[nodiscard]] base::Result<float> read_f32(const Json& value);
[[nodiscard]] base::Result<std::int32_t> read_i32(const Json& value);
[[nodiscard]] base::Result<std::uint32_t> read_u32(const Json& value);
[[nodiscard]] base::Result<std::int16_t> read_i16(const Json& value);
[[nodiscard]] base::Result<std::uint16_t> read_u16(const Json& value);
[[nodiscard]] base::Result<bool> read_bool(const Json& value);
[[nodiscard]] base::Result<std::string> read_string(const Json& value);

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
