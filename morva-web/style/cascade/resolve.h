// Style resolution: the winning declarations of one element turned into its computed style and its
// custom-property map, starting from inheritance and the user-agent defaults of its tag.
#pragma once

#include "morva-css/computed_style.h"
#include "morva-web/dom/attribute_map.h"
#include "morva-web/dom/element_tag.h"
#include "morva-web/style/cascade/cascade.h"
#include "morva-web/style/values/lengths.h"
#include "morva-web/style/values/registry.h"
#include "morva-web/style/values/var_resolve.h"

namespace morva::web {

struct ResolvedStyle {
  css::ComputedStyle style;
  CustomPropertyMap custom_properties;
};

// Resolves the cascaded declarations of an element: custom properties over a copy of the parent's map;
// inheritance from `parent` and the user-agent defaults of `tag`; font-size first (against the parent's size,
// 16 px at the root); then every other declaration in cascade order, em against the element's own size;
// then blockification, the pairing of the overflow axes, the button alignment defaults and the completion
// of border colours. Border sides whose colour was declared (other than currentcolor) keep it. Never fails.
[[nodiscard]] ResolvedStyle resolve(const CascadedDeclarations& cascaded, const css::ComputedStyle* parent,
                                    const CustomPropertyMap* parent_custom_properties, Viewport viewport,
                                    const ElementTag& tag, const AttributeMap* attributes,
                                    const PropertyRegistry& registry);

}  // namespace morva::web
