// Presentational hints: the legacy attributes an element's `ElementData` keeps (align, bgcolor, cellspacing,
// valign, width and height, the SVG paint attributes, an input's type) turned into computed-style values, plus
// the per-element adjustments of form controls, replaced elements and the `center` element.
//
// The cascade applies them right after resolving an element's style, so they see what the sheets, the style
// attribute and the user-agent defaults produced. Some hints yield to an authored value (they write only where
// the style still holds its default or an unset value: table and replaced-element sizes, SVG paints, checkbox
// margins); the others always write (align, bgcolor, valign, cellspacing, the hidden input).
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "morva-css/computed_style.h"
#include "morva-web/dom/element_data.h"
#include "morva-web/dom/element_tag.h"

namespace morva::web {

// Changes `style` in place. `parent_tag` is the parent element's tag, or null when the parent is not an
// element. An attribute that does not parse leaves the style as it was; nothing fails.
// False when `apply_presentational_hints` certainly leaves the style as it is (no hint attribute, no tag or
// parent that adjusts), so callers can keep a shared record without copying it.
[[nodiscard]] bool may_have_presentational_hints(const ElementTag& tag, const ElementData& data,
                                                 const ElementTag* parent_tag);

void apply_presentational_hints(const ElementTag& tag, const ElementData& data, const ElementTag* parent_tag,
                                css::ComputedStyle& style);

// Everything the hints read of an element besides its style. The hints are applied from this record alone,
// so elements with equal inputs over one style record get equal results and can share the hinted record.
struct PresentationalHintInputs {
  ElementTag tag;
  bool parent_is_center = false;
  std::optional<std::string> align;
  std::optional<std::string> bgcolor;
  std::optional<std::string> valign;
  std::optional<std::string> width_text;  // the width attribute as written
  std::optional<std::string> svg_fill;
  std::optional<std::string> svg_stroke;
  std::optional<std::string> svg_stroke_width;
  std::optional<std::string> input_type;
  std::optional<float> cellspacing;
  std::optional<float> width;  // the width and height attributes' plain numbers
  std::optional<float> height;
  std::optional<float> intrinsic_ratio;  // the natural aspect ratio of embedded content

  friend bool operator==(const PresentationalHintInputs&, const PresentationalHintInputs&) = default;
};

[[nodiscard]] PresentationalHintInputs presentational_hint_inputs(const ElementTag& tag, const ElementData& data,
                                                                  const ElementTag* parent_tag);
[[nodiscard]] std::size_t hash_hint_inputs(const PresentationalHintInputs& inputs);
void apply_presentational_hints(const PresentationalHintInputs& inputs, css::ComputedStyle& style);

}  // namespace morva::web
