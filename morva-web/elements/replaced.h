// Replaced elements: images, inline svg, video posters and canvases, drawn into their element's content box.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "morva-web/model/view_document/element_data.h"

namespace morva::web {

// The replaced-element kind of a tag name: "img" 0, "svg" (any ASCII case) 1, "canvas" 2, "video" 3, "audio" 4,
// "iframe" 5, "object" 6, "embed" 7; none for any other name.
[[nodiscard]] std::optional<std::uint8_t> replaced_kind(std::string_view tag_name);

// The natural size inline svg markup declares through its "width", "height" and "viewBox" (or "viewbox")
// attributes, with all three members set; none when the markup does not fix both sizes. Both sizes must be
// positive; a view box (at least four numbers, its third and fourth positive) gives a missing size by its
// ratio, or both when neither is written.
[[nodiscard]] std::optional<IntrinsicSize> svg_markup_intrinsic_size(std::string_view markup);

}  // namespace morva::web
