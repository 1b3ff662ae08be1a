// Responsive images: the `img` of each `picture` shows the first `source` child that fits the viewport, and
// the default candidate of a `srcset`.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "morva-web/model/view_document/view_document.h"

namespace morva::web {

// For every live picture, walks its direct children in order: the first source whose media matches the
// viewport (and which has attributes, no "data-empty", a srcset that is not a 1 × 1 GIF placeholder and a
// default candidate) gives the candidate, and the first img child takes it as its element data's url. An img
// met before any candidate ends the walk untouched; a picture with no qualifying source keeps its image's url,
// whatever an earlier viewport chose.
void pick_responsive_images(ViewDocument& document, float viewport_width, float viewport_height);

// The default candidate of a srcset (HTML's srcset attribute): candidates are separated by commas; in each the
// URL is the first ASCII-white-space-separated token and the descriptor the second. The first candidate with no
// descriptor or the descriptor "1x" wins, else the first candidate; empty candidates are skipped, as HTML's
// srcset parser skips them. Nothing when there is no candidate.
[[nodiscard]] std::optional<std::string> srcset_default_url(std::string_view srcset);

}  // namespace morva::web
