/*
 * Looks a name up in a list by linear search and words the failure for a name the list lacks.
 */
#include "morva-base/record.h"

namespace morva::base {

std::string unknown_variant_message(std::string_view name, std::span<const std::string_view> names) {
  // Each branch below continues this sentence after the comma, so an empty list reads "unknown
  // variant `x`, there are no variants".
  std::string out = "unknown variant `" + std::string(name) + "`, ";
  if (names.empty()) return out + "there are no variants";
  out += "expected ";
  auto quoted = [](std::string_view n) { return "`" + std::string(n) + "`"; };
  if (names.size() == 1) return out + quoted(names[0]);
  if (names.size() == 2) return out + quoted(names[0]) + " or " + quoted(names[1]);
  out += "one of ";
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) out += ", ";
    out += quoted(names[i]);
  }
  return out;
}

std::size_t find_name(std::span<const std::string_view> names, std::string_view name) {
  // With a repeated name the first position wins.
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i] == name) return i;
  }
  return names.size();
}

}  // namespace morva::base
