// The transform family: transform, transform-origin, translate, rotate and scale (read here), perspective,
// backface visibility and motion paths. Transforms stay two-dimensional: the list holds translate, scale,
// rotate, skew and 2D matrix functions, and every other function (the 3D ones among them) is skipped.
#pragma once

#include <string_view>

#include "morva-css/computed_style.h"
#include "morva-web/style/values/lengths.h"
#include "morva-web/style/values/property_value.h"

namespace morva::web {

// Applies a `Keyword` value of one of the five properties; other kinds of value change nothing. Lengths resolve
// against `font_size` and `viewport`. A transform list with a number that is not finite (as a 32-bit float, so
// 'scale(1e39)' too) is discarded whole and the previous list kept; unreadable functions are skipped one by one.
void apply_transform_property(css::ComputedStyle& style, std::string_view name, const PropertyValue& value,
                              float font_size, Viewport viewport);

// A rotate or skew function of one angle, and a 2D matrix function.
[[nodiscard]] css::TransformFunction transform_with_angle(css::TransformFunction::Kind kind, css::AngleUnit angle);
[[nodiscard]] css::TransformFunction transform_matrix(float a, float b, float c, float d, float e, float f);

// The angle in degrees: rad × 57.29578, turn × 360.
[[nodiscard]] float angle_degrees(css::AngleUnit angle);

}  // namespace morva::web
