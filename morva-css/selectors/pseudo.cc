/*
 * Turns names from a selector into enumerators and enumerators back into text. Reading scans a
 * table and gives no value for an unknown name. Writing indexes a table by enumerator value, which
 * works because one macro list builds both the enumeration and the table.
 */
#include "morva-css/selectors/pseudo.h"

#include "morva-base/text.h"

namespace morva::css {
namespace {

struct PseudoClassName {
  std::string_view name;
  std::string_view serialized;
  PseudoClass pseudo;
};
// Adjacent literals join at compile time, so names in the macro list must be string literals.
constexpr PseudoClassName kPseudoClasses[] = {
#define MORVA_CSS_ROW(variant, name) {name, ":" name, PseudoClass::variant},
    MORVA_CSS_PSEUDO_CLASSES(MORVA_CSS_ROW)
#undef MORVA_CSS_ROW
};

constexpr std::string_view kSerializedPseudoElements[] = {
#define MORVA_CSS_ROW(variant, name) "::" name,
    MORVA_CSS_PSEUDO_ELEMENTS(MORVA_CSS_ROW)
#undef MORVA_CSS_ROW
};

constexpr std::string_view kWebkitPrefix = "-webkit-";

}  // namespace

std::optional<PseudoClass> pseudo_class_from_name(std::string_view name) {
  for (const PseudoClassName& row : kPseudoClasses) {
    if (base::equals_ignoring_ascii_case(name, row.name)) return row.pseudo;
  }
  return std::nullopt;
}

std::optional<PseudoElement> pseudo_element_from_name(std::string_view name) {
  for (const PseudoElementName& row : kPseudoElementNames) {
    if (base::equals_ignoring_ascii_case(name, row.name)) return row.element;
  }
  // The strict size test refuses a bare "-webkit-" with nothing after it.
  if (name.size() > kWebkitPrefix.size() && base::starts_with_ignoring_ascii_case(name, kWebkitPrefix)) {
    return PseudoElement::Backdrop;
  }
  return std::nullopt;
}

std::string_view serialized_pseudo_class(PseudoClass pseudo) {
  return kPseudoClasses[static_cast<std::size_t>(pseudo)].serialized;
}

std::string_view serialized_pseudo_element(PseudoElement pseudo) {
  return kSerializedPseudoElements[static_cast<std::size_t>(pseudo)];
}

}  // namespace morva::css
