// Images lay out at their own size only once the engine knows it: the size is read from the encoded file's header
// (raster formats) or its root element (SVG), without decoding, and written onto the image elements that show it.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "morva-web/dom/view_document.h"

namespace morva::scene {

struct NaturalSize {
  float width = 0.0f;
  float height = 0.0f;
};

// The natural size of encoded image bytes or SVG markup; none when neither a raster header nor an SVG root with a
// fixed size can be read, or when either side is not positive.
[[nodiscard]] std::optional<NaturalSize> image_natural_size(std::string_view bytes);

// The local file an image source leads to now (data and file sources); none for sources that cannot be read at once.
using LocalImageResolver = std::function<std::optional<std::string>(std::string_view source)>;

// Reads the natural size of every image element's source that resolves to a local file and sets it on the elements
// showing that source. True when any element's size changed, so the caller lays the document out again.
[[nodiscard]] bool apply_local_image_sizes(web::ViewDocument& document, const LocalImageResolver& resolve);

}  // namespace morva::scene
