// Replaced elements: images, inline svg, video posters and canvases, drawn into their element's content box.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "morva-web/dom/element_data.h"
#include "morva-web/dom/node_id.h"

namespace morva::web {

// The natural size inline svg markup declares through its "width", "height" and "viewBox" (or "viewbox")
// attributes, with all three members set; none when the markup does not fix both sizes. Both sizes must be
// positive; a view box (at least four numbers, its third and fourth positive) gives a missing size by its
// ratio, or both when neither is written.
[[nodiscard]] std::optional<IntrinsicSize> svg_markup_intrinsic_size(std::string_view markup);

// Markup with the "width" and "height" its root start tag lacks written in (width first, at the end of the
// tag, before the "/" of a self-closing one); unchanged when both are there, when either size is not a finite
// positive number, or when there is no "<svg" start tag. A size within 0.001 of a whole number is written whole.
[[nodiscard]] std::string sized_inline_svg_markup(std::string_view markup, float width, float height);

}  // namespace morva::web
