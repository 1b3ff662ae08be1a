// Presentational hints: the legacy attributes an element's `ElementData` keeps (align, bgcolor, cellspacing,
// valign, width and height, the SVG paint attributes, an input's type) turned into computed-style values, plus
// the per-element adjustments of form controls, replaced elements and the `center` element.
//
// The cascade applies them right after resolving an element's style, so they see what the sheets, the style
// attribute and the user-agent defaults produced. Some hints yield to an authored value (they write only where
// the style still holds its default or an unset value: table and replaced-element sizes, SVG paints, checkbox
// margins); the others always write (align, bgcolor, valign, cellspacing, the hidden input).
#pragma once

#include "morva-css/computed_style.h"
#include "morva-web/model/view_document/element_data.h"
#include "morva-web/model/view_document/element_tag.h"

namespace morva::web {

// Changes `style` in place. `parent_tag` is the parent element's tag, or null when the parent is not an
// element. An attribute that does not parse leaves the style as it was; nothing fails.
// False when `apply_presentational_hints` certainly leaves the style as it is (no hint attribute, no tag or
// parent that adjusts), so callers can keep a shared record without copying it.
[[nodiscard]] bool may_have_presentational_hints(const ElementTag& tag, const ElementData& data,
                                                 const ElementTag* parent_tag);

void apply_presentational_hints(const ElementTag& tag, const ElementData& data, const ElementTag* parent_tag,
                                css::ComputedStyle& style);

}  // namespace morva::web
