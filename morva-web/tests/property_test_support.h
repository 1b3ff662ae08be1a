// Short names for expected property values, and readable failure output for the parser tests.
#pragma once

#include <initializer_list>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "morva-web/style/values/property_value.h"

namespace morva::web {

inline PropertyValue Kw(std::string_view text) { return PropertyValue{PropertyValue::Keyword{std::string(text)}}; }
inline PropertyValue Px(float v) { return PropertyValue{css::Length::px(v)}; }
inline PropertyValue Len(css::LengthUnit unit, float v) { return PropertyValue{css::Length::of(unit, v)}; }
inline PropertyValue Zero() { return PropertyValue{css::Length::zero()}; }
inline PropertyValue Pct(float v) { return PropertyValue{PropertyValue::Percentage{v}}; }
inline PropertyValue Num(float v) { return PropertyValue{PropertyValue::Number{v}}; }
inline PropertyValue AutoValue() { return PropertyValue{PropertyValue::Auto{}}; }
inline PropertyValue Rgba(int r, int g, int b, int a = 255) {
  return PropertyValue{css::Color::rgba(static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g),
                                        static_cast<std::uint8_t>(b), static_cast<std::uint8_t>(a))};
}

// One parser call and the value it must give (nothing: the value is invalid).
struct ParserCase {
  LonghandParser parse;
  std::string_view value;
  std::optional<PropertyValue> expected;
};
// Checks every case, naming the value on failure.
void expect_parser_cases(std::initializer_list<ParserCase> cases);

// A map from name/value pairs; the names must be literals.
LonghandValues values_of(std::initializer_list<std::pair<std::string_view, PropertyValue>> entries);

// "Keyword 'x'", "Length Px 2", "Calc Sub(Percent 100, Rem 2)", ...
std::string describe(const PropertyValue& value);
std::string describe(const std::optional<PropertyValue>& value);
std::string describe(const LonghandValues& values);
std::string describe(const std::optional<LonghandValues>& values);

// The Calc tree's text form, or "" when the value is no Calc.
std::string calc_text(const std::optional<PropertyValue>& value);

inline void PrintTo(const PropertyValue& value, std::ostream* out) { *out << describe(value); }
inline void PrintTo(const LonghandValues& values, std::ostream* out) { *out << describe(values); }

}  // namespace morva::web
