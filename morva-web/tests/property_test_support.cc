/*
 * Builds expected longhand maps and turns values, maps and optional results into text. Parser
 * cases are compared by that text and not by the values, so describe() has to give different text
 * wherever a difference should fail a test. The overloads build on each other, from a single value
 * up to an optional map.
 */
#include "property_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <vector>

namespace morva::web {
namespace {

// Indexed by the numeric value of css::LengthUnit, so the names must stand in the order of the
// enum, and a new unit needs its name at the same position.
constexpr std::string_view kUnits[] = {"Px", "Em", "Rem", "Vw", "Vh", "Vmin", "Vmax", "Zero"};

}  // namespace

void expect_parser_cases(std::initializer_list<ParserCase> cases) {
  for (const ParserCase& c : cases) {
    EXPECT_EQ(describe(c.parse(c.value)), describe(c.expected)) << "value '" << c.value << "'";
  }
}

LonghandValues values_of(std::initializer_list<std::pair<std::string_view, PropertyValue>> entries) {
  LonghandValues values;
  for (const auto& [name, value] : entries) values.insert(name, value);
  return values;
}

std::string describe(const PropertyValue& value) {
  using K = PropertyValue::Kind;
  std::ostringstream out;
  // Nine significant digits are enough to tell any two different floats apart; the default of six
  // would print close values alike.
  out.precision(9);
  switch (value.kind()) {
    case K::Length: {
      const auto& length = *value.get_if<css::Length>();
      out << "Length " << kUnits[static_cast<int>(length.unit)];
      // The unit Zero prints alone, so "Length Zero" differs from "Length Px 0".
      if (length.unit != css::LengthUnit::Zero) out << ' ' << length.value;
      break;
    }
    case K::Percentage: out << "Percentage " << value.get_if<PropertyValue::Percentage>()->value; break;
    case K::Auto: out << "Auto"; break;
    case K::Keyword: out << "Keyword '" << value.get_if<PropertyValue::Keyword>()->text << "'"; break;
    case K::Color: {
      const auto& c = *value.get_if<css::Color>();
      // Converted to int because a stream prints 8-bit channels as characters.
      out << "Color (" << int{c.r} << ", " << int{c.g} << ", " << int{c.b} << ", " << int{c.a} << ")";
      break;
    }
    case K::Number: out << "Number " << value.get_if<PropertyValue::Number>()->value; break;
    case K::Calc: out << "Calc " << calc_debug_text(value.get_if<PropertyValue::Calc>()->tree); break;
    case K::Clamp: {
      const auto& clamp = *value.get_if<PropertyValue::Clamp>();
      out << "Clamp(" << calc_debug_text(clamp.minimum()) << ", " << calc_debug_text(clamp.preferred()) << ", "
          << calc_debug_text(clamp.maximum()) << ")";
      break;
    }
    case K::Inherit: out << "Inherit"; break;
    case K::Initial: out << "Initial"; break;
    case K::Unset: out << "Unset"; break;
  }
  return out.str();
}

std::string describe(const std::optional<PropertyValue>& value) { return value ? describe(*value) : "nothing"; }

std::string describe(const LonghandValues& values) {
  std::vector<std::string> entries;
  for (const auto& [name, value] : values) entries.push_back(std::string(name) + ": " + describe(value));
  // Sorted so that the text does not depend on the order in which the map is walked.
  std::ranges::sort(entries);
  std::string out = "{";
  // The opening brace already has length 1, so the separator starts with the second entry: "{a:
  // Auto; b: Auto}".
  for (const std::string& entry : entries) out += (out.size() > 1 ? "; " : "") + entry;
  return out + "}";
}

std::string describe(const std::optional<LonghandValues>& values) { return values ? describe(*values) : "nothing"; }

std::string calc_text(const std::optional<PropertyValue>& value) {
  if (!value || value->kind() != PropertyValue::Kind::Calc) return "";
  return calc_debug_text(value->get_if<PropertyValue::Calc>()->tree);
}

}  // namespace morva::web
