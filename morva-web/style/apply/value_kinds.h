// The kinds of value several property families write the same way: one template per kind, instantiated per
// computed-style field in the families' tables. Each says which kinds of declared value it reads; any other kind
// leaves the field as it was.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "morva-css/computed_style.h"
#include "morva-css/values/resolve_px.h"
#include "morva-web/style/apply/application.h"
#include "morva-web/util/numbers.h"

namespace morva::web {

// "fit-content", "max-content", "min-content", "auto"; or a number with the unit px, em (× font size), rem,
// vw, vh, pt, pc, cm, mm, in (all as px) or "%". Anything else, the empty text included, gives nothing.
[[nodiscard]] std::optional<css::LengthPercentageAuto> parse_size_keyword(std::string_view text, float font_size,
                                                                          Viewport viewport);

// A number with an absolute unit (px, pt, pc, cm, mm, in: as px) or "%"; em and the viewport units give
// nothing.
[[nodiscard]] std::optional<css::LengthPercentage> parse_absolute_length(std::string_view text);

// Accepted and left without effect: the engine keeps no field for these properties.
inline void no_effect(Application&) {}

// As keyword_or, and Inherit copies the parent's field.
template <css::Keyword E>
void keyword_or_inherit(const Application& a, E& field, E fallback, E css::ComputedStyle::*member) {
  if (const css::ComputedStyle* parent = a.inherit_from()) {
    field = parent->*member;
    return;
  }
  keyword_or(a, field, fallback);
}

// A keyword spelling a variant selects it; any other keyword the first variant.
template <auto Field>
void keyword_field(Application& a) {
  using E = std::remove_reference_t<decltype(a.style.*Field)>;
  if (const std::string* text = a.keyword()) a.style.*Field = css_keyword_or<E>(*text, static_cast<E>(0));
}

// Text kept as written: the sentinel word makes the field absent.
enum class Sentinel { None, Normal, Auto };
constexpr std::string_view sentinel_word(Sentinel s) {
  return s == Sentinel::None ? "none" : s == Sentinel::Normal ? "normal" : "auto";
}
template <std::optional<std::string> css::ComputedStyle::*Field, Sentinel S>
void text_field(Application& a) {
  if (const std::string* text = a.keyword()) {
    if (*text == sentinel_word(S)) {
      (a.style.*Field).reset();
    } else {
      a.style.*Field = *text;
    }
  }
}

// Text read whole as a float, or a Number.
template <float css::ComputedStyle::*Field>
void text_number_field(Application& a) {
  if (const std::string* text = a.keyword()) {
    if (const auto n = parse_f32(*text)) a.style.*Field = *n;
  } else if (const auto* number = a.value.get_if<PropertyValue::Number>()) {
    a.style.*Field = number->value;
  }
}

// Text read as a signed 32-bit integer, or a Number saturated.
template <std::int32_t css::ComputedStyle::*Field>
void integer_field(Application& a) {
  if (const std::string* text = a.keyword()) {
    if (const auto n = parse_i32(*text)) a.style.*Field = *n;
  } else if (const auto* number = a.value.get_if<PropertyValue::Number>()) {
    a.style.*Field = float_to_i32(number->value);
  }
}

// A Length in px, text read whole as a float, or a Number.
inline std::optional<float> text_px_value(const Application& a) {
  if (const css::Length* length = a.value.get_if<css::Length>()) return a.length_in_px(*length);
  if (const std::string* text = a.keyword()) return parse_f32(*text);
  if (const auto* number = a.value.get_if<PropertyValue::Number>()) return number->value;
  return std::nullopt;
}
template <float css::ComputedStyle::*Field>
void text_px_field(Application& a) {
  if (const auto px = text_px_value(a)) a.style.*Field = *px;
}

// A Length (converted), a Percentage, or text by parse_absolute_length.
template <css::LengthPercentage css::ComputedStyle::*Field>
void length_percentage_field(Application& a) {
  if (const css::Length* length = a.value.get_if<css::Length>()) {
    a.style.*Field = css::LengthPercentage::from_length(convert_length_unit(*length, a.font_size, a.viewport));
  } else if (const auto* percentage = a.value.get_if<PropertyValue::Percentage>()) {
    a.style.*Field = css::LengthPercentage::percent(percentage->value);
  } else if (const std::string* text = a.keyword()) {
    if (const auto lp = parse_absolute_length(*text)) a.style.*Field = *lp;
  }
}

// A Length (converted), a Percentage, or text by parse_size_keyword.
inline std::optional<css::LengthPercentageAuto> size_value(const Application& a) {
  if (const css::Length* length = a.value.get_if<css::Length>()) {
    return css::LengthPercentageAuto::from_length(convert_length_unit(*length, a.font_size, a.viewport));
  }
  if (const auto* percentage = a.value.get_if<PropertyValue::Percentage>()) {
    return css::LengthPercentageAuto::percent(percentage->value);
  }
  if (const std::string* text = a.keyword()) return parse_size_keyword(*text, a.font_size, a.viewport);
  return std::nullopt;
}
template <css::LengthPercentageAuto css::ComputedStyle::*Field>
void size_field(Application& a) {
  if (const auto size = size_value(a)) a.style.*Field = *size;
}

// A colour value only.
template <css::Color css::ComputedStyle::*Field>
void color_field(Application& a) {
  if (const auto* color = a.value.get_if<css::Color>()) a.style.*Field = *color;
}

// A Length in px (a zero length is 0), or nothing for any other value.
inline std::optional<float> converted_px(const Application& a) {
  const auto* length = a.value.get_if<css::Length>();
  if (!length) return std::nullopt;
  const css::Length px = convert_length_unit(*length, a.font_size, a.viewport);
  return px.unit == css::LengthUnit::Zero ? 0.0f : px.value;
}
template <float css::ComputedStyle::*Field>
void converted_length(Application& a) {
  if (const auto px = converted_px(a)) a.style.*Field = *px;
}

// outline-width and column-rule-width: a Length, snapped to whole device pixels as border widths are.
template <float css::ComputedStyle::*Field>
void line_width(Application& a) {
  if (const auto px = converted_px(a)) a.style.*Field = css::snap_line_width(*px);
}

// outline-style and column-rule-style: "hidden" is no line.
template <css::BorderStyle css::ComputedStyle::*Field>
void line_style(Application& a) {
  if (const std::string* text = a.keyword()) {
    a.style.*Field = *text == "hidden" ? css::BorderStyle::None : css_keyword_or(*text, css::BorderStyle::None);
  }
}

}  // namespace morva::web
