/*
 * Builds tagged animation values and gives them equality and interpolation. The factories set the
 * kind and fill the fields that kind reads, leaving the rest at their defaults. numbers_used and
 * uses_color map a kind to the components that count, and both operator== and
 * interpolate_animated_value loop over exactly those, so a new kind has to be entered there before
 * its components compare or blend.
 */
#include "morva-scene/animation/animated_value.h"

#include "morva-scene/animation/transform_interpolation.h"

namespace morva::scene {
namespace {

// How many of the seven number components a kind uses.
std::size_t numbers_used(AnimatedValueKind kind) {
  switch (kind) {
    case AnimatedValueKind::Number: return 1;
    case AnimatedValueKind::LengthPercent: return 2;
    case AnimatedValueKind::Sides: return 4;
    case AnimatedValueKind::Transform: return 7;
    case AnimatedValueKind::Shadow: return 3;
    // Color, Keyword, TransformList and None keep nothing in numbers, so loops bounded by this
    // count do not run for them.
    default: return 0;
  }
}

bool uses_color(AnimatedValueKind kind) {
  return kind == AnimatedValueKind::Color || kind == AnimatedValueKind::Shadow;
}

}  // namespace

AnimatedValue AnimatedValue::number(double value) {
  AnimatedValue out;
  out.kind = AnimatedValueKind::Number;
  out.numbers[0] = value;
  return out;
}

AnimatedValue AnimatedValue::length(double px, double percent) {
  AnimatedValue out;
  out.kind = AnimatedValueKind::LengthPercent;
  out.numbers[0] = px;
  out.numbers[1] = percent;
  return out;
}

AnimatedValue AnimatedValue::rgba(float r, float g, float b, float a) {
  AnimatedValue out;
  out.kind = AnimatedValueKind::Color;
  out.color = {r, g, b, a};
  return out;
}

AnimatedValue AnimatedValue::sides(double top, double right, double bottom, double left) {
  AnimatedValue out;
  out.kind = AnimatedValueKind::Sides;
  out.numbers[0] = top;
  out.numbers[1] = right;
  out.numbers[2] = bottom;
  out.numbers[3] = left;
  return out;
}

AnimatedValue AnimatedValue::transform(std::array<double, 7> components) {
  AnimatedValue out;
  out.kind = AnimatedValueKind::Transform;
  out.numbers = components;
  return out;
}

AnimatedValue AnimatedValue::shadow(std::array<float, 4> color, double offset_x, double offset_y, double blur) {
  AnimatedValue out;
  out.kind = AnimatedValueKind::Shadow;
  out.color = color;
  out.numbers[0] = offset_x;
  out.numbers[1] = offset_y;
  out.numbers[2] = blur;
  return out;
}

AnimatedValue AnimatedValue::keyword_value(std::uint8_t index) {
  AnimatedValue out;
  out.kind = AnimatedValueKind::Keyword;
  out.keyword = index;
  return out;
}

AnimatedValue AnimatedValue::transform_list(TransformSteps steps) {
  AnimatedValue out;
  out.kind = AnimatedValueKind::TransformList;
  // The list sits behind a pointer to const, so copies of the value can share it: no holder can
  // alter the steps under another.
  out.steps = std::make_shared<const TransformSteps>(std::move(steps));
  return out;
}

bool operator==(const AnimatedValue& a, const AnimatedValue& b) {
  if (a.kind != b.kind) return false;
  for (std::size_t i = 0; i < numbers_used(a.kind); ++i) {
    // A NaN component makes a value unequal even to itself.
    if (!(a.numbers[i] == b.numbers[i])) return false;
  }
  if (uses_color(a.kind) && a.color != b.color) return false;
  if (a.kind == AnimatedValueKind::Keyword) return a.keyword == b.keyword;
  if (a.kind == AnimatedValueKind::TransformList) {
    // One shared list, or two null pointers, is settled here without comparing steps. Below, a
    // null list counts as an empty one.
    if (a.steps == b.steps) return true;
    static const TransformSteps kNone;
    return (a.steps ? *a.steps : kNone) == (b.steps ? *b.steps : kNone);
  }
  return true;
}

AnimatedValue interpolate_animated_value(const AnimatedValue& from, const AnimatedValue& to, float eased) {
  if (from.kind != to.kind) return from;
  // Starting from a copy keeps what is not blended below: the keyword index, and the whole of a
  // value of kind None.
  AnimatedValue out = from;
  const double e = eased;
  for (std::size_t i = 0; i < numbers_used(from.kind); ++i) {
    // eased is not clamped here, so a curve that overshoots extrapolates: from 10 to 20 at 1.2
    // gives 10 + 10 × 1.2 = 22.
    out.numbers[i] = from.numbers[i] + (to.numbers[i] - from.numbers[i]) * e;
  }
  if (uses_color(from.kind)) {
    for (std::size_t i = 0; i < 4; ++i) out.color[i] = from.color[i] + (to.color[i] - from.color[i]) * eased;
  }
  if (from.kind == AnimatedValueKind::TransformList) {
    static const TransformSteps kNone;
    // out still shares its list with from at this point, so the blended steps go into a new list.
    out.steps = std::make_shared<const TransformSteps>(
        interpolate_transform_steps(from.steps ? *from.steps : kNone, to.steps ? *to.steps : kNone, e));
  }
  return out;
}

}  // namespace morva::scene
