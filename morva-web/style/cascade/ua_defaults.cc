#include "morva-web/style/cascade/ua_defaults.h"

#include "morva-base/text.h"
#include "morva-css/ua_defaults.h"

namespace morva::web {

std::optional<css::Direction> dir_attribute_direction(std::string_view value) {
  if (base::equals_ignoring_ascii_case(value, "ltr")) return css::Direction::Ltr;
  if (base::equals_ignoring_ascii_case(value, "rtl")) return css::Direction::Rtl;
  return std::nullopt;
}

void apply_ua_element_defaults(css::ComputedStyle& style, const ElementTag& tag, float base_font_size,
                               const AttributeMap* attributes) {
  const bool link_has_href = attributes != nullptr && attributes->contains("href");
  css::apply_ua_element_defaults(style, tag.as_str(), base_font_size, link_has_href);
  // The HTML rendering rules' [dir=ltr i] and [dir=rtl i]: the attribute sets the direction its subtree
  // inherits, below every author rule.
  if (const std::string* dir = attributes != nullptr ? attributes->find("dir") : nullptr) {
    if (const std::optional<css::Direction> direction = dir_attribute_direction(*dir)) style.direction = *direction;
  }
}

}  // namespace morva::web
