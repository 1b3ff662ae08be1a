// Transform, filter, clip and shadow values. Angles carry their unit; filter amounts are fractions
// (1 stands for 100 %).
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "morva-css/values/color.h"
#include "morva-css/values/keywords.h"
#include "morva-css/values/length.h"
#include "morva-css/values/sides.h"

namespace morva::css {

// A pair of numbers (x, y), in JSON a two-element array.
using FloatPair = std::pair<float, float>;

#define MORVA_CSS_ANGLE_UNIT_KIND(KW) KW(Deg, "deg") KW(Rad, "rad") KW(Turn, "turn")

// An angle: every alternative carries its amount in the unit it names.
struct AngleUnit {
  MORVA_CSS_VARIANT_KIND(MORVA_CSS_ANGLE_UNIT_KIND)

  Kind kind = Kind::Deg;
  float value = 0.0f;

  [[nodiscard]] static constexpr AngleUnit deg(float v) { return {Kind::Deg, v}; }
  [[nodiscard]] static constexpr AngleUnit rad(float v) { return {Kind::Rad, v}; }
  [[nodiscard]] static constexpr AngleUnit turn(float v) { return {Kind::Turn, v}; }

  friend constexpr bool operator==(const AngleUnit&, const AngleUnit&) = default;
};

#define MORVA_CSS_TRANSFORM_FUNCTION_KIND(KW)                                                   \
  KW(Translate, "translate") KW(Scale, "scale") KW(Rotate, "rotate") KW(SkewX, "skew_x")        \
  KW(SkewY, "skew_y") KW(Matrix, "matrix")

// One step of a transform list.
struct TransformFunction {
  MORVA_CSS_VARIANT_KIND(MORVA_CSS_TRANSFORM_FUNCTION_KIND)

  Kind kind = Kind::Translate;
  LengthPercentage translate_x;  // Translate
  LengthPercentage translate_y;
  float scale_x = 1.0f;  // Scale
  float scale_y = 1.0f;
  AngleUnit angle;                                           // Rotate, SkewX, SkewY
  std::array<float, 6> matrix{1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f};  // Matrix: a, b, c, d, e, f

  [[nodiscard]] static TransformFunction translate(LengthPercentage x, LengthPercentage y) {
    TransformFunction f;
    f.kind = Kind::Translate;
    f.translate_x = x;
    f.translate_y = y;
    return f;
  }
  [[nodiscard]] static TransformFunction scale(float sx, float sy) {
    TransformFunction f;
    f.kind = Kind::Scale;
    f.scale_x = sx;
    f.scale_y = sy;
    return f;
  }
  [[nodiscard]] static TransformFunction rotate(AngleUnit a) {
    TransformFunction f;
    f.kind = Kind::Rotate;
    f.angle = a;
    return f;
  }

  friend constexpr bool operator==(const TransformFunction& a, const TransformFunction& b) {
    if (a.kind != b.kind) return false;
    switch (a.kind) {
      case Kind::Translate: return a.translate_x == b.translate_x && a.translate_y == b.translate_y;
      case Kind::Scale: return a.scale_x == b.scale_x && a.scale_y == b.scale_y;
      case Kind::Rotate:
      case Kind::SkewX:
      case Kind::SkewY: return a.angle == b.angle;
      case Kind::Matrix: return a.matrix == b.matrix;
    }
    return false;
  }
};

// Held by `transform_origin` and `perspective_origin`.
struct TransformOrigin {
  LengthPercentage x = LengthPercentage::percent(50);
  LengthPercentage y = LengthPercentage::percent(50);

  friend constexpr bool operator==(const TransformOrigin&, const TransformOrigin&) = default;
};

struct BoxShadow {
  float offset_x = 0.0f;  // CSS pixels
  float offset_y = 0.0f;
  float blur = 0.0f;
  float spread = 0.0f;
  Color color;
  bool inset = false;  // an inner shadow

  friend constexpr bool operator==(const BoxShadow&, const BoxShadow&) = default;
};

#define MORVA_CSS_FILTER_FUNCTION_KIND(KW)                                                              \
  KW(Blur, "blur") KW(Brightness, "brightness") KW(Contrast, "contrast") KW(Grayscale, "grayscale")     \
  KW(HueRotate, "hue_rotate") KW(Invert, "invert") KW(Opacity, "opacity") KW(Saturate, "saturate")      \
  KW(Sepia, "sepia") KW(DropShadow, "drop_shadow")

// One step of a filter list.
struct FilterFunction {
  MORVA_CSS_VARIANT_KIND(MORVA_CSS_FILTER_FUNCTION_KIND)

  Kind kind = Kind::Blur;
  float amount = 0.0f;  // Blur: radius in CSS pixels; Brightness..Sepia (not HueRotate): a fraction
  AngleUnit angle;      // HueRotate
  BoxShadow shadow;     // DropShadow

  [[nodiscard]] static constexpr FilterFunction of(Kind kind, float amount) {
    return {.kind = kind, .amount = amount};
  }

  friend constexpr bool operator==(const FilterFunction& a, const FilterFunction& b) {
    if (a.kind != b.kind) return false;
    switch (a.kind) {
      case Kind::HueRotate: return a.angle == b.angle;
      case Kind::DropShadow: return a.shadow == b.shadow;
      default: return a.amount == b.amount;
    }
  }
};

#define MORVA_CSS_CLIP_PATH_KIND(KW) \
  KW(None, "none") KW(Inset, "inset") KW(Circle, "circle") KW(Ellipse, "ellipse") KW(Polygon, "polygon") KW(Url, "url")

// A clipping shape. The painter that applies it sets the unit of its numbers.
struct ClipPath {
  MORVA_CSS_VARIANT_KIND(MORVA_CSS_CLIP_PATH_KIND)

  Kind kind = Kind::None;
  Sides<LengthPercentage> inset;  // Inset
  float rx = 0.0f;                // Circle: the radius; Ellipse: the horizontal radius
  float ry = 0.0f;                // Ellipse: the vertical radius
  FloatPair center{0.0f, 0.0f};   // Circle, Ellipse
  std::vector<FloatPair> points;  // Polygon
  std::string url;                // Url: the reference of the clipping element

  friend bool operator==(const ClipPath& a, const ClipPath& b) {
    if (a.kind != b.kind) return false;
    switch (a.kind) {
      case Kind::None: return true;
      case Kind::Inset: return a.inset == b.inset;
      case Kind::Circle: return a.rx == b.rx && a.center == b.center;
      case Kind::Ellipse: return a.rx == b.rx && a.ry == b.ry && a.center == b.center;
      case Kind::Polygon: return a.points == b.points;
      case Kind::Url: return a.url == b.url;
    }
    return false;
  }
};

MORVA_CSS_VARIANT_KIND_TRAITS(AngleUnit, MORVA_CSS_ANGLE_UNIT_KIND)
MORVA_CSS_VARIANT_KIND_TRAITS(TransformFunction, MORVA_CSS_TRANSFORM_FUNCTION_KIND)
MORVA_CSS_VARIANT_KIND_TRAITS(FilterFunction, MORVA_CSS_FILTER_FUNCTION_KIND)
MORVA_CSS_VARIANT_KIND_TRAITS(ClipPath, MORVA_CSS_CLIP_PATH_KIND)

}  // namespace morva::css
