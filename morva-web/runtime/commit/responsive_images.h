// Responsive images: the `img` of each `picture` shows the first `source` child that fits the viewport.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "morva-web/dom/view_document.h"

namespace morva::web {

// For every live picture, walks its direct children in order: the first source whose media matches the
// viewport (and which has attributes, no "data-empty", a srcset that is not a 1 × 1 GIF placeholder and a
// default candidate) gives the candidate, and the first img child takes it as its element data's url. An img
// met before any candidate ends the walk untouched; a picture with no qualifying source keeps its image's url,
// whatever an earlier viewport chose.
void pick_responsive_images(ViewDocument& document, float viewport_width, float viewport_height);

}  // namespace morva::web
