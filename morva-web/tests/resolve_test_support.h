// Text forms of the computed length types, so that table-driven tests of declaration application compare one
// readable string per case: "12px", "zero", "50%", "calc(50% + 10px)", "auto", "fit-content", "unset".
#pragma once

#include <optional>
#include <sstream>
#include <string>

#include "morva-css/values/length.h"
#include "morva-web/style/values/calc.h"
#include "morva-web/style/values/property_value.h"
#include "morva-web/util/numbers.h"

namespace morva::web::testing {

inline std::string length_text(css::Length length) {
  if (length.unit == css::LengthUnit::Zero) return "zero";
  static constexpr const char* kUnits[] = {"px", "em", "rem", "vw", "vh", "vmin", "vmax"};
  std::ostringstream out;
  out << length.value << kUnits[static_cast<int>(length.unit)];
  return out.str();
}

template <class LP>
std::string length_percentage_text(const LP& value) {
  std::ostringstream out;
  switch (static_cast<int>(value.kind)) {
    case 0: return length_text(value.length);
    case 1: out << value.percentage << "%"; return out.str();
    case 2: out << "calc(" << value.percentage << "% + " << value.length_px << "px)"; return out.str();
    case 3: return "fit-content";
    case 4: return "max-content";
    case 5: return "min-content";
    default: return "auto";
  }
}

template <class LP>
std::string length_percentage_text(const std::optional<LP>& value) {
  return value ? length_percentage_text(*value) : "unset";
}

// The declared value a value text parses to: "auto" is Auto, then a clamp(), length, percentage or calc()
// (0 is the zero length), then a plain number; a keyword otherwise.
inline PropertyValue declared(std::string_view text) {
  if (text == "auto") return PropertyValue::Auto{};
  if (auto clamp = parse_clamp(text)) return *clamp;
  if (auto value = read_length_percentage(text)) return *value;
  if (const auto number = parse_f32(text)) return PropertyValue::Number{*number};
  return PropertyValue{PropertyValue::Keyword{std::string(text)}};
}

}  // namespace morva::web::testing
