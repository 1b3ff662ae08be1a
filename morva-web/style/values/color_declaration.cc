/*
 * Expands the text as a `color` declaration and passes the result on only when it is a concrete
 * colour; a missing value or another kind gives nothing.
 */
#include "morva-web/style/values/color_declaration.h"

#include "morva-web/style/values/expansion.h"
#include "morva-web/style/values/registry.h"

namespace morva::web {

std::optional<css::Color> parse_color_declaration(std::string_view value) {
  const LonghandValues values = expand_css_wide_keyword(shared_property_registry(), "color", value);
  const PropertyValue* color = values.find("color");
  if (color == nullptr) return std::nullopt;
  if (const auto* rgba = color->get_if<css::Color>()) return *rgba;
  return std::nullopt;
}

}  // namespace morva::web
