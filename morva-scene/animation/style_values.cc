/*
 * Translates between computed styles and the engine's typed values, in both directions. On the way
 * in, `web_style_value` and `base_animation_value` read one property of a style, the second
 * passing over defaults such as full opacity. On the way out, `animated_values_for` gathers what
 * the engine holds for a key, `layout_values_of` turns the layout part into a record for the style
 * stage, and `apply_paint_values` writes paint values into a style; `apply_animated_style` runs
 * the three in turn. An empty `AnimatedValue` stands for no value, and the writers then leave the
 * matching field alone.
 */
#include "morva-scene/animation/style_values.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "morva-scene/animation/transition_engine.h"
#include "morva-scene/paint/painter_helpers.h"
#include "morva-web/style/cascade/style_table.h"

namespace morva::scene {
namespace {

using P = AnimatableProperty;
using Kind = AnimatedValueKind;

constexpr float kEpsilon = 1.1920929e-7f;

// Half a turn and 180 degrees both give pi. Transform steps and folded transforms hold their
// angles in this unit.
double radians(const css::AngleUnit& angle) {
  switch (angle.kind) {
    case css::AngleUnit::Kind::Deg: return angle.value * std::numbers::pi / 180.0;
    case css::AngleUnit::Kind::Rad: return angle.value;
    case css::AngleUnit::Kind::Turn: return angle.value * 2.0 * std::numbers::pi;
  }
  return 0.0;
}

// A length as px and a percentage; none for a unit that is not resolved to px yet.
std::optional<AnimatedValue> length_of(const css::Length& length) {
  if (length.unit == css::LengthUnit::Px) return AnimatedValue::length(length.value);
  if (length.unit == css::LengthUnit::Zero) return AnimatedValue::length(0);
  return std::nullopt;
}

// A length in an unresolved unit becomes no value rather than 0, so it is not mistaken for a real
// zero. A sum keeps both parts: 50% plus 10px is stored as (10, 50).
AnimatedValue value_of(const css::LengthPercentage& value) {
  using K = css::LengthPercentage::Kind;
  switch (value.kind) {
    case K::Length: return length_of(value.length).value_or(AnimatedValue{});
    case K::Percentage: return AnimatedValue::length(0, value.percentage);
    case K::Calc: return AnimatedValue::length(value.length_px, value.percentage);
  }
  return {};
}

AnimatedValue value_of(const css::LengthPercentageAuto& value) {
  using K = css::LengthPercentageAuto::Kind;
  switch (value.kind) {
    case K::Length: return length_of(value.length).value_or(AnimatedValue{});
    case K::Percentage: return AnimatedValue::length(0, value.percentage);
    case K::Calc: return AnimatedValue::length(value.length_px, value.percentage);
    // `auto`, like any other kind not listed above, has no number to interpolate from.
    default: return {};
  }
}

AnimatedValue value_of(const std::optional<css::LengthPercentageAuto>& value) {
  return value ? value_of(*value) : AnimatedValue{};
}

// A px length alone (no percentage), as a number.
std::optional<double> px_of(const AnimatedValue& value) {
  // Slot 0 holds the px part and slot 1 the percentage. 10px gives 10 and 0% gives 0, but 10px
  // plus 5% gives none, since without a box the percentage cannot be turned into px.
  if (value.kind != Kind::LengthPercent || value.numbers[1] != 0.0) return std::nullopt;
  return value.numbers[0];
}

// All four sides or nothing: a single `auto` or percentage side leaves the shorthand without a
// value. The sides can still be read one by one through their own properties.
template <class T>
AnimatedValue sides_value(const css::Sides<T>& sides) {
  const auto top = px_of(value_of(sides.top));
  const auto right = px_of(value_of(sides.right));
  const auto bottom = px_of(value_of(sides.bottom));
  const auto left = px_of(value_of(sides.left));
  if (!top || !right || !bottom || !left) return {};
  return AnimatedValue::sides(*top, *right, *bottom, *left);
}

AnimatedValue color_value(const css::Color& color) {
  return AnimatedValue::rgba(color.r / 255.0f, color.g / 255.0f, color.b / 255.0f, color.a / 255.0f);
}

// Clamping comes before the cast, so a value outside 0..1 cannot wrap around in eight bits.
// Rounding to nearest undoes the division in `color_value`: 51 is stored as 0.2 and comes back as
// 51.
std::uint8_t channel(float c) { return static_cast<std::uint8_t>(std::lround(std::clamp(c, 0.0f, 1.0f) * 255.0f)); }

css::Color color_from(const std::array<float, 4>& c) {
  return css::Color::rgba(channel(c[0]), channel(c[1]), channel(c[2]), channel(c[3]));
}

// Carries only the colour, the offsets and the blur; whatever else a shadow has is taken from the
// style again in `apply_paint_values`.
AnimatedValue shadow_value(const css::BoxShadow& shadow) {
  const AnimatedValue color = color_value(shadow.color);
  return AnimatedValue::shadow(color.color, shadow.offset_x, shadow.offset_y, shadow.blur);
}

// The px and percentage as a length of the style (`css::LengthPercentage` or `css::LengthPercentageAuto`): a plain
// length, a plain percentage, or their sum.
template <class Length>
Length length_from(double px, double percent) {
  // The percentage is tested first, so a value of zero in both parts comes out as 0px and not as
  // 0%. Only when both parts are non-zero, as in (10, 50), is a sum built.
  if (percent == 0.0) return Length::px(static_cast<float>(px));
  if (px == 0.0) return Length::percent(static_cast<float>(percent));
  Length out;
  out.kind = Length::Kind::Calc;
  out.percentage = static_cast<float>(percent);
  out.length_px = static_cast<float>(px);
  return out;
}

// The value's length with its percentage kept, or resolved against `basis` when one is given.
template <class Length>
std::optional<Length> length_of(const AnimatedValue& value, std::optional<float> basis) {
  // A bare number is read as px, so a length property also accepts values given without a unit.
  if (value.kind == Kind::Number) return Length::px(static_cast<float>(value.numbers[0]));
  if (value.kind != Kind::LengthPercent) return std::nullopt;
  // With a basis of 200, 10px plus 50% becomes 10 + 50 * 200 / 100 = 110px.
  if (basis) return Length::px(static_cast<float>(value.numbers[0] + value.numbers[1] * *basis / 100));
  return length_from<Length>(value.numbers[0], value.numbers[1]);
}

std::optional<css::LengthPercentageAuto> auto_length(const AnimatedValue& value, std::optional<float> basis) {
  return length_of<css::LengthPercentageAuto>(value, basis);
}
std::optional<css::LengthPercentage> plain_length(const AnimatedValue& value, std::optional<float> basis) {
  return length_of<css::LengthPercentage>(value, basis);
}
css::LengthPercentageAuto auto_length_from(double px, double percent) {
  return length_from<css::LengthPercentageAuto>(px, percent);
}

// A length does not count as a number, not even a px one. Corner radius, border width and font
// size are therefore written only from plain numbers, the form in which the readers below produce
// them.
std::optional<float> number_of(const AnimatedValue& value) {
  if (value.kind != Kind::Number) return std::nullopt;
  return static_cast<float>(value.numbers[0]);
}

// Expects steps whose lengths are px and whose angles are radians, as `resolved_transform_steps`
// makes them; no box is needed any more.
css::TransformFunction function_of(const TransformStep& step) {
  using Step = TransformStep::Kind;
  const auto& v = step.v;
  switch (step.kind) {
    case Step::Translate:
      return css::TransformFunction::translate(css::LengthPercentage::px(static_cast<float>(v[0])),
                                               css::LengthPercentage::px(static_cast<float>(v[1])));
    case Step::Scale: return css::TransformFunction::scale(static_cast<float>(v[0]), static_cast<float>(v[1]));
    case Step::Rotate: return css::TransformFunction::rotate(css::AngleUnit::rad(static_cast<float>(v[0])));
    case Step::Skew:
    case Step::Matrix: break;
  }
  css::TransformFunction matrix;
  matrix.kind = css::TransformFunction::Kind::Matrix;
  // A skew is written as the matrix it amounts to, with the x angle in `v[0]` and the y angle in
  // `v[1]`. An x skew of 45 degrees gives {1, 0, 1, 1, 0, 0}: each point moves right by its own y.
  if (step.kind == Step::Skew) {
    matrix.matrix = {1.0f, static_cast<float>(std::tan(v[1])), static_cast<float>(std::tan(v[0])), 1.0f, 0, 0};
  } else {
    for (std::size_t i = 0; i < 6; ++i) matrix.matrix[i] = static_cast<float>(v[i]);
  }
  return matrix;
}

// The folded transform of `transform` (keyframes' base values).
AnimatedValue folded_transform(const css::ComputedStyle& style) {
  // Slots: translation x and y, scale x and y, rotation, skew x and y, starting from the identity.
  // Each function overwrites the slots of its kind, so of two translations the later one stands. A
  // translation that is not plain px leaves its slot as it was, and matrices add nothing.
  std::array<double, 7> c{0, 0, 1, 1, 0, 0, 0};
  for (const css::TransformFunction& f : style.transform) {
    switch (f.kind) {
      case css::TransformFunction::Kind::Translate:
        if (const auto x = px_of(value_of(f.translate_x))) c[0] = *x;
        if (const auto y = px_of(value_of(f.translate_y))) c[1] = *y;
        break;
      case css::TransformFunction::Kind::Scale:
        c[2] = f.scale_x;
        c[3] = f.scale_y;
        break;
      case css::TransformFunction::Kind::Rotate: c[4] = radians(f.angle); break;
      case css::TransformFunction::Kind::SkewX: c[5] = radians(f.angle); break;
      case css::TransformFunction::Kind::SkewY: c[6] = radians(f.angle); break;
      case css::TransformFunction::Kind::Matrix: break;
    }
  }
  return AnimatedValue::transform(c);
}

// Takes the transform from the first source that applies: a step list, a folded transform, or the
// stand-alone translate, scale and rotate properties. Whichever it is replaces the style's whole
// `transform` and clears its separate `translate`, `rotate` and `scale`, which would otherwise be
// applied on top of the animated value.
void apply_transform(css::ComputedStyle& style, const AnimatedStyleValues& values) {
  const AnimatedValue& transform = values[P::Transform];
  if (transform.kind == Kind::TransformList) {
    style.transform.clear();
    // A list without steps leaves the transform empty, which is the identity.
    if (transform.steps) {
      for (const TransformStep& step : *transform.steps) style.transform.push_back(function_of(step));
    }
    style.translate.reset();
    style.rotate.reset();
    style.scale.reset();
    return;
  }
  double tx = 0, ty = 0, sx = 1, sy = 1, r = 0;
  if (transform.kind == Kind::Transform) {
    tx = transform.numbers[0];
    ty = transform.numbers[1];
    sx = transform.numbers[2];
    sy = transform.numbers[3];
    // Folded rotations are in radians while the function pushed below takes degrees: pi / 2
    // becomes 90.
    r = transform.numbers[4] * 57.29577951308232;
  } else {
    // A missing stand-alone property falls back to its identity, so animating `ScaleX` alone
    // leaves the other four neutral.
    const auto number = [&](P property, double fallback) {
      const auto n = number_of(values[property]);
      return n ? static_cast<double>(*n) : fallback;
    };
    tx = number(P::TranslateX, 0);
    ty = number(P::TranslateY, 0);
    sx = number(P::ScaleX, 1);
    sy = number(P::ScaleY, 1);
    r = number(P::Rotate, 0);  // a stand-alone rotation is in degrees already
    // Nothing stand-alone is in effect, so the style keeps its own transform. This exit is for
    // stand-alone values only: a folded transform that is the identity goes on and clears the
    // style's transform.
    if (tx == 0 && ty == 0 && sx == 1 && sy == 1 && r == 0) return;
  }
  style.transform.clear();
  // A NaN counts as different from the identity.
  if (!(tx == 0) || !(ty == 0)) {
    style.transform.push_back(css::TransformFunction::translate(css::LengthPercentage::px(static_cast<float>(tx)),
                                                                css::LengthPercentage::px(static_cast<float>(ty))));
  }
  if (!(sx == 1) || !(sy == 1)) {
    style.transform.push_back(css::TransformFunction::scale(static_cast<float>(sx), static_cast<float>(sy)));
  }
  if (!(r == 0)) style.transform.push_back(css::TransformFunction::rotate(css::AngleUnit::deg(static_cast<float>(r))));
  style.translate.reset();
  style.rotate.reset();
  style.scale.reset();
}

}  // namespace

// While a node has a record of animated layout values, the style to read is the record's base and
// not the node's computed style. The result refers into the style table or the node, so it must
// not be held across a change to either.
const css::ComputedStyle& unanimated_style(const web::ViewDocument& document, const web::ViewNode& node) {
  if (const web::AnimatedLayoutRow* row = web::style_table(document).animated_layout(node.node_id)) return *row->base;
  return node.computed_style;
}

TransformSteps resolved_transform_steps(const css::ComputedStyle& style, float box_width, float box_height) {
  TransformSteps steps;
  // Room for the three separate properties in front of the `transform` functions.
  steps.reserve(style.transform.size() + 3);
  using Step = TransformStep::Kind;
  // The order is the one CSS applies: `translate`, `rotate`, `scale`, then the `transform`
  // functions. Because the separate properties are folded in here, `apply_transform` can write the
  // list to `transform` alone and reset them. Percentages refer to the box: 50% across a width of
  // 200 is 100px.
  if (style.translate) {
    steps.push_back({Step::Translate,
                     {resolve_length_percentage((*style.translate)[0], box_width),
                      resolve_length_percentage((*style.translate)[1], box_height)}});
  }
  if (style.rotate) steps.push_back({Step::Rotate, {radians(*style.rotate)}});
  if (style.scale) steps.push_back({Step::Scale, {(*style.scale)[0], (*style.scale)[1]}});
  for (const css::TransformFunction& f : style.transform) {
    switch (f.kind) {
      case css::TransformFunction::Kind::Translate:
        steps.push_back({Step::Translate,
                         {resolve_length_percentage(f.translate_x, box_width),
                          resolve_length_percentage(f.translate_y, box_height)}});
        break;
      case css::TransformFunction::Kind::Scale: steps.push_back({Step::Scale, {f.scale_x, f.scale_y}}); break;
      case css::TransformFunction::Kind::Rotate: steps.push_back({Step::Rotate, {radians(f.angle)}}); break;
      // Both skew kinds share one step. The axis not named gets angle 0, whose tangent is 0, so it
      // stays unsheared.
      case css::TransformFunction::Kind::SkewX: steps.push_back({Step::Skew, {radians(f.angle), 0}}); break;
      case css::TransformFunction::Kind::SkewY: steps.push_back({Step::Skew, {0, radians(f.angle)}}); break;
      case css::TransformFunction::Kind::Matrix: {
        TransformStep step{.kind = Step::Matrix};
        for (std::size_t i = 0; i < 6; ++i) step.v[i] = f.matrix[i];
        steps.push_back(step);
        break;
      }
    }
  }
  return steps;
}

// Unlike `base_animation_value`, gives a value for defaults too, such as opacity 1, so that there
// is something to interpolate from or to. The box size matters only for `Transform`, whose
// percentages are resolved against it.
AnimatedValue web_style_value(const css::ComputedStyle& s, AnimatableProperty property, float box_width,
                              float box_height) {
  switch (property) {
    case P::Width: return value_of(s.width);
    case P::Height: return value_of(s.height);
    case P::MinWidth: return value_of(s.min_width);
    case P::MinHeight: return value_of(s.min_height);
    case P::MaxWidth: return value_of(s.max_width);
    case P::MaxHeight: return value_of(s.max_height);
    case P::Left: return value_of(s.left);
    case P::Top: return value_of(s.top);
    case P::Right: return value_of(s.right);
    case P::Bottom: return value_of(s.bottom);
    case P::PaddingTop: return value_of(s.padding.top);
    case P::PaddingRight: return value_of(s.padding.right);
    case P::PaddingBottom: return value_of(s.padding.bottom);
    case P::PaddingLeft: return value_of(s.padding.left);
    case P::MarginTop: return value_of(s.margin.top);
    case P::MarginRight: return value_of(s.margin.right);
    case P::MarginBottom: return value_of(s.margin.bottom);
    case P::MarginLeft: return value_of(s.margin.left);
    // The shorthands have a value only when every side is plain px.
    case P::Padding: return sides_value(s.padding);
    case P::Margin: return sides_value(s.margin);
    case P::Opacity: return AnimatedValue::number(s.opacity);
    case P::Visibility: return AnimatedValue::keyword_value(static_cast<std::uint8_t>(s.visibility));
    // The top left corner speaks for all four, as the top edge does for border width and colour
    // below; the write side sets all corners and edges alike.
    case P::CornerRadius:
      if (const auto px = px_of(value_of(s.border_radius.top_left))) return AnimatedValue::number(*px);
      return {};
    case P::BorderWidth: return AnimatedValue::number(s.border.top.width);
    case P::BorderColor: return color_value(s.border.top.color);
    case P::BackgroundColor: return color_value(s.background_color);
    case P::FontSize: return AnimatedValue::number(s.font.size);
    case P::TextColor: return color_value(s.color);
    case P::Transform: return AnimatedValue::transform_list(resolved_transform_steps(s, box_width, box_height));
    case P::BoxShadow:
      // No shadow reads as a fully transparent one without offset or blur, so a shadow can fade in
      // from nothing. Of several shadows only the first is read.
      return s.box_shadow.empty() ? AnimatedValue::shadow({0, 0, 0, 0}, 0, 0, 0) : shadow_value(s.box_shadow.front());
    // Stand-alone properties such as `TranslateX` end up here: a style's translation is read as
    // part of `Transform`.
    default: return {};
  }
}

// A style's own value as a base for keyframes. Values equal to a default give none: opacity 1,
// font size 16, a visible node, a zero border or radius, and any colour with alpha 0. `Padding`
// and `Margin`, and their sides, are not read at all.
AnimatedValue base_animation_value(const css::ComputedStyle& s, AnimatableProperty property) {
  const auto px_length = [](const std::optional<css::LengthPercentageAuto>& value) -> AnimatedValue {
    // Stricter than `value_of`: only the px unit passes, so percentages, sums and even a unitless
    // zero give no value.
    if (!value || value->kind != css::LengthPercentageAuto::Kind::Length || value->length.unit != css::LengthUnit::Px) {
      return {};
    }
    return AnimatedValue::length(value->length.value);
  };
  switch (property) {
    case P::Opacity:
      // Compared with a tolerance, so that rounding in the last digit of 1 does not count as a
      // value of its own.
      return std::fabs(s.opacity - 1.0f) > kEpsilon ? AnimatedValue::number(s.opacity) : AnimatedValue{};
    case P::BackgroundColor: return s.background_color.a != 0 ? color_value(s.background_color) : AnimatedValue{};
    case P::TextColor: return s.color.a != 0 ? color_value(s.color) : AnimatedValue{};
    case P::FontSize:
      return std::fabs(s.font.size - 16.0f) > kEpsilon ? AnimatedValue::number(s.font.size) : AnimatedValue{};
    case P::BorderWidth: return s.border.top.width > 0 ? AnimatedValue::number(s.border.top.width) : AnimatedValue{};
    case P::BorderColor: return s.border.top.color.a != 0 ? color_value(s.border.top.color) : AnimatedValue{};
    case P::CornerRadius: {
      const css::LengthPercentage& corner = s.border_radius.top_left;
      const bool px = corner.kind == css::LengthPercentage::Kind::Length && corner.length.unit == css::LengthUnit::Px;
      return px && corner.length.value > 0 ? AnimatedValue::number(corner.length.value) : AnimatedValue{};
    }
    case P::Visibility:
      return s.visibility != css::Visibility::Visible
                 ? AnimatedValue::keyword_value(static_cast<std::uint8_t>(s.visibility))
                 : AnimatedValue{};
    case P::BoxShadow: return s.box_shadow.empty() ? AnimatedValue{} : shadow_value(s.box_shadow.front());
    case P::Width: return px_length(s.width);
    case P::Height: return px_length(s.height);
    case P::MinWidth: return px_length(s.min_width);
    case P::MinHeight: return px_length(s.min_height);
    case P::MaxWidth: return px_length(s.max_width);
    case P::MaxHeight: return px_length(s.max_height);
    case P::Left: return px_length(s.left);
    case P::Top: return px_length(s.top);
    case P::Right: return px_length(s.right);
    case P::Bottom: return px_length(s.bottom);
    // The exception to leaving out defaults: a style without any transform still gives the
    // identity.
    case P::Transform: return folded_transform(s);
    default: return {};
  }
}

// Keeps the order of `kAnimatableProperties`, with each property at most once provided that table
// has no repeats.
std::vector<std::pair<AnimatableProperty, AnimatedValue>> base_animation_values(const css::ComputedStyle& style) {
  std::vector<std::pair<AnimatableProperty, AnimatedValue>> out;
  for (const AnimatableProperty property : kAnimatableProperties) {
    if (AnimatedValue value = base_animation_value(style, property); value.has_value()) {
      out.emplace_back(property, std::move(value));
    }
  }
  return out;
}

// `is_layout_property` alone draws the line between this and `has_paint_values`, so each value
// held counts for exactly one of them. A property moved across that line must also move between
// `layout_values_of` and `apply_paint_values`, or its value is no longer written.
bool AnimatedStyleValues::has_layout_values() const {
  for (const AnimatableProperty property : kAnimatableProperties) {
    if (is_layout_property(property) && (*this)[property].has_value()) return true;
  }
  return false;
}

bool AnimatedStyleValues::has_paint_values() const {
  for (const AnimatableProperty property : kAnimatableProperties) {
    if (!is_layout_property(property) && (*this)[property].has_value()) return true;
  }
  return false;
}

AnimatedStyleValues animated_values_for(const TransitionEngine& engine, std::string_view key) {
  AnimatedStyleValues out;
  // For a key the engine does not animate, `any` stays false and callers can stop there.
  if (!engine.animates(key)) return out;
  for (const AnimatableProperty property : kAnimatableProperties) {
    AnimatedValue value = engine.current_animated_value(key, property);
    if (value.has_value()) out.any = true;
    // The enumerator's number is the index, so the array needs a slot for the highest property in
    // the table.
    out.values[static_cast<std::size_t>(property)] = std::move(value);
  }
  return out;
}

// Each field is touched only when its value has the expected kind; a value of another kind is
// ignored and the style's own stays.
void apply_paint_values(css::ComputedStyle& s, const AnimatedStyleValues& values) {
  // An opacity of 1.2 is held at 1 and one of -0.1 at 0.
  if (const auto opacity = number_of(values[P::Opacity])) s.opacity = std::clamp(*opacity, 0.0f, 1.0f);
  if (const AnimatedValue& c = values[P::BackgroundColor]; c.kind == Kind::Color) {
    s.background_color = color_from(c.color);
  }
  if (const AnimatedValue& c = values[P::TextColor]; c.kind == Kind::Color) s.color = color_from(c.color);
  if (const AnimatedValue& c = values[P::BorderColor]; c.kind == Kind::Color) {
    const css::Color color = color_from(c.color);
    s.border.top.color = s.border.right.color = s.border.bottom.color = s.border.left.color = color;
  }
  if (const auto radius = number_of(values[P::CornerRadius])) {
    s.border_radius = css::Corners<css::LengthPercentage>::all(css::LengthPercentage::px(std::max(*radius, 0.0f)));
  }
  if (const AnimatedValue& v = values[P::Visibility]; v.kind == Kind::Keyword) {
    // The keyword is the enumerator's number, stored by the same cast in the readers above.
    s.visibility = static_cast<css::Visibility>(v.keyword);
  }
  if (const AnimatedValue& shadow = values[P::BoxShadow]; shadow.kind == Kind::Shadow) {
    // Starting from the style's first shadow keeps the parts of it that are not animated.
    css::BoxShadow one = s.box_shadow.empty() ? css::BoxShadow{} : s.box_shadow.front();
    one.offset_x = static_cast<float>(shadow.numbers[0]);
    one.offset_y = static_cast<float>(shadow.numbers[1]);
    one.blur = std::max(static_cast<float>(shadow.numbers[2]), 0.0f);
    one.color = color_from(shadow.color);
    // One shadow replaces the whole list, so a style with several shows just this one while the
    // value is laid over it.
    s.box_shadow.assign(1, one);
  }
  apply_transform(s, values);
}

// Without a basis, percentages stay percentages and are left for layout to resolve; with one, they
// become px here. Each axis has its own basis, and leaving out one keeps the percentages of that
// axis only.
web::AnimatedLayoutValues layout_values_of(const AnimatedStyleValues& values, std::optional<float> width_basis,
                                           std::optional<float> height_basis) {
  web::AnimatedLayoutValues out;
  // A size field holds an optional length (none is `auto`): only a value given sets it.
  const auto size = [&](std::optional<std::optional<css::LengthPercentageAuto>>& field, P property,
                        std::optional<float> basis) {
    if (auto length = auto_length(values[property], basis)) field.emplace(*length);
  };
  size(out.width, P::Width, width_basis);
  size(out.height, P::Height, height_basis);
  size(out.min_width, P::MinWidth, width_basis);
  size(out.min_height, P::MinHeight, height_basis);
  size(out.max_width, P::MaxWidth, width_basis);
  size(out.max_height, P::MaxHeight, height_basis);
  // Horizontal offsets refer to the width and vertical ones to the height.
  size(out.left, P::Left, width_basis);
  size(out.right, P::Right, width_basis);
  size(out.top, P::Top, height_basis);
  size(out.bottom, P::Bottom, height_basis);
  // The shorthands' four sides first; a side of its own goes over them. Percentages of padding and margin refer
  // to the width on every side.
  if (const AnimatedValue& padding = values[P::Padding]; padding.kind == Kind::Sides) {
    const auto& n = padding.numbers;
    // Shorthand sides are px only, hence the percentage of 0.
    out.padding_top = length_from<css::LengthPercentage>(n[0], 0);
    out.padding_right = length_from<css::LengthPercentage>(n[1], 0);
    out.padding_bottom = length_from<css::LengthPercentage>(n[2], 0);
    out.padding_left = length_from<css::LengthPercentage>(n[3], 0);
  }
  if (const AnimatedValue& margin = values[P::Margin]; margin.kind == Kind::Sides) {
    const auto& n = margin.numbers;
    out.margin_top = auto_length_from(n[0], 0);
    out.margin_right = auto_length_from(n[1], 0);
    out.margin_bottom = auto_length_from(n[2], 0);
    out.margin_left = auto_length_from(n[3], 0);
  }
  // Must run after the shorthand. With a shorthand of 10 on every side and `PaddingTop` at 4, the
  // result is 4, 10, 10, 10; a side without a value keeps what the shorthand gave it.
  const auto padding_side = [&](std::optional<css::LengthPercentage>& field, P property) {
    if (auto length = plain_length(values[property], width_basis)) field = *length;
  };
  padding_side(out.padding_top, P::PaddingTop);
  padding_side(out.padding_right, P::PaddingRight);
  padding_side(out.padding_bottom, P::PaddingBottom);
  padding_side(out.padding_left, P::PaddingLeft);
  const auto margin_side = [&](std::optional<css::LengthPercentageAuto>& field, P property) {
    if (auto length = auto_length(values[property], width_basis)) field = *length;
  };
  margin_side(out.margin_top, P::MarginTop);
  margin_side(out.margin_right, P::MarginRight);
  margin_side(out.margin_bottom, P::MarginBottom);
  margin_side(out.margin_left, P::MarginLeft);
  if (const auto width = number_of(values[P::BorderWidth])) {
    // Negative widths are raised to 0, and so is a negative font size below.
    const float w = std::max(*width, 0.0f);
    out.border_top_width = out.border_right_width = out.border_bottom_width = out.border_left_width = w;
  }
  if (const auto font_size = number_of(values[P::FontSize])) out.font_size = std::max(*font_size, 0.0f);
  return out;
}

css::ComputedStyle apply_animated_style(const css::ComputedStyle& style, std::string_view key,
                                        const TransitionEngine& engine, float basis_width, float basis_height) {
  // Works on a copy and leaves both the given style and the document alone. Both bases are passed
  // on, so every percentage length among the values is already px in the result.
  const AnimatedStyleValues values = animated_values_for(engine, key);
  if (!values.any) return style;
  css::ComputedStyle out = web::with_animated_layout(style, layout_values_of(values, basis_width, basis_height));
  // Goes on top of the style that already has the layout values, so the result carries both.
  apply_paint_values(out, values);
  return out;
}

}  // namespace morva::scene
