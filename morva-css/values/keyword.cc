#include "morva-css/values/keyword.h"

namespace morva::css {

namespace detail {

void keyword_out_of_range(std::string_view type_name, unsigned value) {
  base::invariant_failed("keyword value " + std::to_string(value) + " is outside " + std::string(type_name));
}

std::size_t find_name(std::span<const std::string_view> names, std::string_view name) {
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i] == name) return i;
  }
  return names.size();
}

}  // namespace detail

std::string unknown_variant_message(std::string_view name, std::span<const std::string_view> names) {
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

}  // namespace morva::css
