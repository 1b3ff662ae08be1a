// The values the animation engine moves between: a tagged value of a number, a length with a percentage, a
// colour, four sides, a folded transform, a shadow, a keyword or a transform list, and their interpolation.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace morva::scene {

enum class AnimatedValueKind : std::uint8_t {
  Number = 0,
  LengthPercent = 1,  // px + percent of a basis that the place the value is applied supplies
  Color = 2,          // r, g, b, a in 0..1, not premultiplied, in the colour's own sRGB space
  Sides = 3,          // four px lengths: top, right, bottom, left
  Transform = 4,      // translate x, y (px), scale x, y, rotation, skew x, skew y (radians)
  Shadow = 5,         // a colour, then offset x, offset y and blur (px)
  Keyword = 6,        // a keyword's variant index
  TransformList = 7,  // a transform list resolved to px and radians, interpolated as CSS Transforms says
  None = 255,         // no value: what lookups that find nothing give
};

// One function of a resolved transform list. Translate and Scale use (x, y), Rotate (angle), Skew (x angle,
// y angle), Matrix (a, b, c, d, e, f); angles in radians, lengths in px.
struct TransformStep {
  enum class Kind : std::uint8_t { Translate, Scale, Rotate, Skew, Matrix };
  Kind kind = Kind::Translate;
  std::array<double, 6> v{};

  friend bool operator==(const TransformStep&, const TransformStep&) = default;
};
using TransformSteps = std::vector<TransformStep>;

struct AnimatedValue {
  AnimatedValueKind kind = AnimatedValueKind::None;
  // Number: [0]; LengthPercent: px, percent; Sides: four; Transform: seven; Shadow: offset x, offset y, blur.
  std::array<double, 7> numbers{};
  std::array<float, 4> color{};  // Color and Shadow
  std::uint8_t keyword = 0;
  // TransformList; shared, since a running transition hands its lists to every frame's value.
  std::shared_ptr<const TransformSteps> steps;

  [[nodiscard]] static AnimatedValue number(double value);
  [[nodiscard]] static AnimatedValue length(double px, double percent = 0.0);
  [[nodiscard]] static AnimatedValue rgba(float r, float g, float b, float a);
  [[nodiscard]] static AnimatedValue sides(double top, double right, double bottom, double left);
  // Translate x, y, scale x, y, rotation, skew x, skew y.
  [[nodiscard]] static AnimatedValue transform(std::array<double, 7> components);
  [[nodiscard]] static AnimatedValue identity_transform() { return transform({0, 0, 1, 1, 0, 0, 0}); }
  [[nodiscard]] static AnimatedValue shadow(std::array<float, 4> color, double offset_x, double offset_y,
                                            double blur);
  [[nodiscard]] static AnimatedValue keyword_value(std::uint8_t index);
  [[nodiscard]] static AnimatedValue transform_list(TransformSteps steps);

  [[nodiscard]] bool has_value() const { return kind != AnimatedValueKind::None; }
  [[nodiscard]] double number_value() const { return numbers[0]; }

  // Kinds and the components the kind uses; transform lists by their steps.
  friend bool operator==(const AnimatedValue& a, const AnimatedValue& b);
};

// `from` + (`to` − `from`) × `eased`, component by component (colours in f32). A keyword, or two values of
// different kinds, hold `from`; transform lists follow CSS Transforms (transform_interpolation.h).
[[nodiscard]] AnimatedValue interpolate_animated_value(const AnimatedValue& from, const AnimatedValue& to,
                                                       float eased);

}  // namespace morva::scene
