#include "morva-web/style/values/lengths.h"

#include <cmath>

#include "morva-base/overloaded.h"
#include "morva-css/values/resolve_px.h"
#include "morva-web/style/apply/helpers.h"
#include "morva-web/style/values/calc.h"
#include "morva-web/util/text.h"

namespace morva::web {

using css::LengthUnit;
using Kind = CalcNode::Kind;

namespace {

float unsaturated_length_px(LengthUnit unit, float number, float font_size, Viewport viewport) {
  switch (unit) {
    case LengthUnit::Px: return number;
    case LengthUnit::Em: return number * font_size;
    case LengthUnit::Rem: return number * css::kRootFontSizePx;
    case LengthUnit::Vw: return number * viewport.width / 100.0f;
    case LengthUnit::Vh: return number * viewport.height / 100.0f;
    case LengthUnit::Vmin: return number * std::fmin(viewport.width, viewport.height) / 100.0f;
    case LengthUnit::Vmax: return number * std::fmax(viewport.width, viewport.height) / 100.0f;
    case LengthUnit::Zero: return 0.0f;
  }
  return 0.0f;
}

}  // namespace

float length_px(LengthUnit unit, float number, float font_size, Viewport viewport) {
  return css::saturate_length(unsaturated_length_px(unit, number, font_size, viewport));
}

css::Length convert_length_unit(css::Length length, float font_size, Viewport viewport) {
  if (length.unit == LengthUnit::Px || length.unit == LengthUnit::Zero) return length;
  return css::Length::px(length_px(length.unit, length.value, font_size, viewport));
}

std::optional<float> eval_calc_px(const CalcNode& node, float font_size, Viewport viewport) {
  const auto px = evaluate_calc<float>(node, [&](const CalcNode& leaf) -> std::optional<float> {
    const float v = leaf.amount();
    switch (leaf.kind()) {
      case Kind::Number:
      case Kind::Px: return v;
      case Kind::Em: return length_px(LengthUnit::Em, v, font_size, viewport);
      case Kind::Rem: return length_px(LengthUnit::Rem, v, font_size, viewport);
      case Kind::Vh: return length_px(LengthUnit::Vh, v, font_size, viewport);
      case Kind::Vw: return length_px(LengthUnit::Vw, v, font_size, viewport);
      case Kind::Vmin: return length_px(LengthUnit::Vmin, v, font_size, viewport);
      case Kind::Vmax: return length_px(LengthUnit::Vmax, v, font_size, viewport);
      default: return std::nullopt;  // a percentage: no reference size here
    }
  });
  if (!px) return std::nullopt;
  return css::saturate_length(*px);
}

std::optional<float> eval_clamp_px(const PropertyValue::Clamp& clamp, float font_size, Viewport viewport) {
  const auto minimum = eval_calc_px(clamp.minimum(), font_size, viewport);
  if (!minimum) return std::nullopt;
  const auto preferred = eval_calc_px(clamp.preferred(), font_size, viewport);
  if (!preferred) return std::nullopt;
  const auto maximum = eval_calc_px(clamp.maximum(), font_size, viewport);
  if (!maximum) return std::nullopt;
  return std::fmax(*minimum, std::fmin(*preferred, *maximum));
}

float to_px(const PropertyValue& value, float font_size, Viewport viewport) {
  return std::visit(base::Overloaded{
                        [&](const css::Length& l) { return length_px(l.unit, l.value, font_size, viewport); },
                        [](const PropertyValue::Number& n) { return n.value; },
                        [&](const PropertyValue::Calc& c) {
                          return eval_calc_px(c.tree, font_size, viewport).value_or(0.0f);
                        },
                        [&](const PropertyValue::Clamp& c) {
                          return eval_clamp_px(c, font_size, viewport).value_or(0.0f);
                        },
                        [](const auto&) { return 0.0f; },
                    },
                    static_cast<const property_value::Variant&>(value));
}

namespace {

// The forms to_length_percentage and to_length_percentage_auto share; the sizing keywords and Auto are the
// caller's.
std::optional<css::LengthPercentageAuto> shared_length_percentage(const PropertyValue& value, float font_size,
                                                                  Viewport viewport) {
  using LPA = css::LengthPercentageAuto;
  switch (value.kind()) {
    case PropertyValue::Kind::Length: {
      // A px length keeps the value it was read with (calc(infinity * 1px) reads as infinity); as a box's
      // length it is held within the range layout keeps.
      css::Length length = convert_length_unit(*value.get_if<css::Length>(), font_size, viewport);
      length.value = css::saturate_length(length.value);
      return LPA::from_length(length);
    }
    case PropertyValue::Kind::Percentage:
      return LPA::percent(css::saturate_length(value.get_if<PropertyValue::Percentage>()->value));
    case PropertyValue::Kind::Keyword: {
      const auto min = resolve_min_function(value.get_if<PropertyValue::Keyword>()->text, font_size, viewport);
      if (!min) return std::nullopt;
      return LPA::from_length(*min);
    }
    case PropertyValue::Kind::Calc: {
      const CalcNode& tree = value.get_if<PropertyValue::Calc>()->tree;
      if (const auto px = eval_calc_px(tree, font_size, viewport)) return LPA::px(*px);
      if (const auto parts = calc_to_percent_px(tree, font_size, viewport)) {
        return LPA::calc(parts->percentage, parts->px);
      }
      return std::nullopt;
    }
    case PropertyValue::Kind::Clamp: {
      const auto px = eval_clamp_px(*value.get_if<PropertyValue::Clamp>(), font_size, viewport);
      if (!px) return std::nullopt;
      return LPA::px(*px);
    }
    default: return std::nullopt;
  }
}

}  // namespace

std::optional<css::LengthPercentageAuto> to_length_percentage_auto(const PropertyValue& value, float font_size,
                                                                   Viewport viewport) {
  using LPA = css::LengthPercentageAuto;
  if (value.kind() == PropertyValue::Kind::Auto) return LPA::automatic();
  if (const auto* keyword = value.get_if<PropertyValue::Keyword>()) {
    if (keyword->text == "fit-content") return LPA{.kind = LPA::Kind::FitContent};
    if (keyword->text == "max-content") return LPA{.kind = LPA::Kind::MaxContent};
    if (keyword->text == "min-content") return LPA{.kind = LPA::Kind::MinContent};
  }
  return shared_length_percentage(value, font_size, viewport);
}

css::LengthPercentage to_length_percentage(const PropertyValue& value, float font_size, Viewport viewport) {
  const auto shared = shared_length_percentage(value, font_size, viewport);
  if (!shared) return css::LengthPercentage::zero();
  return css::LengthPercentage{.kind = static_cast<css::LengthPercentage::Kind>(shared->kind),
                               .length = shared->length,
                               .percentage = shared->percentage,
                               .length_px = shared->length_px};
}

bool is_currentcolor(std::string_view text) { return equals_ignoring_ascii_case(text, "currentcolor"); }

}  // namespace morva::web
