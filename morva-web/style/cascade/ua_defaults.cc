#include "morva-web/style/cascade/ua_defaults.h"

#include "morva-css/ua_defaults.h"

namespace morva::web {

void apply_ua_element_defaults(css::ComputedStyle& style, const ElementTag& tag, float base_font_size,
                               const AttributeMap* attributes) {
  const bool link_has_href = attributes != nullptr && attributes->contains("href");
  css::apply_ua_element_defaults(style, tag.as_str(), base_font_size, link_has_href);
}

}  // namespace morva::web
