/*
 * Copies a computed style and overwrites in the copy just the fields whose optional holds a value,
 * through one generated `if` per row of the header's field list.
 */
#include "morva-web/style/cascade/animated_layout.h"

namespace morva::web {

css::ComputedStyle with_animated_layout(const css::ComputedStyle& style, const AnimatedLayoutValues& values) {
  css::ComputedStyle out = style;
#define MORVA_WEB_ANIMATED_LAYOUT_APPLY(field, type, read)              \
  if (values.field) {                                                   \
    [](css::ComputedStyle& s) -> type& { return read; }(out) = *values.field; \
  }
  MORVA_WEB_ANIMATED_LAYOUT_FIELDS(MORVA_WEB_ANIMATED_LAYOUT_APPLY)
#undef MORVA_WEB_ANIMATED_LAYOUT_APPLY
  return out;
}

}  // namespace morva::web
