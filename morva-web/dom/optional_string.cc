/*
 * The checked read of an optional text, which throws std::bad_optional_access when it is absent,
 * and its test printer.
 */
#include "morva-web/dom/optional_string.h"

#include <ostream>

namespace morva::web {

const std::string& OptionalString::value() const {
  if (!has_value()) throw std::bad_optional_access();
  return **this;
}

void PrintTo(const OptionalString& value, std::ostream* out) {
  if (value) {
    *out << '"' << *value << '"';
  } else {
    *out << "nullopt";
  }
}

}  // namespace morva::web
