// Images lay out at their own size only once the engine knows it: the size is read from the encoded file's header
// (raster formats) or its root element (SVG), without decoding, and written onto the image elements that show it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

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

// An image a document shows: an img's source or a video's poster.
enum class ImageSourceKind : std::uint8_t { Image, Poster };
struct ImageSourceEntry {
  ImageSourceKind kind = ImageSourceKind::Image;
  std::string url;
  friend bool operator==(const ImageSourceEntry&, const ImageSourceEntry&) = default;
};

// The images of the live document, depth first from the root in document order, each (kind, URL) pair once, where
// the walk first meets it.
[[nodiscard]] std::vector<ImageSourceEntry> collect_image_sources(const web::ViewDocument& document);

// Reads the natural size of every image source of the document that resolves to a local file (each once) and sets
// it on every element showing it: the img elements of an image source, the video elements of a poster. True when
// any element's size changed, so the caller lays the document out again.
[[nodiscard]] bool apply_local_image_sizes(web::ViewDocument& document, const LocalImageResolver& resolve);

// The same for the img elements among `nodes` alone (what one commit changed): each of them whose source resolves
// to a local file gets that file's natural size. The elements whose size changed, each of which needs a new
// layout.
[[nodiscard]] std::vector<web::NodeId> apply_local_image_sizes_to(web::ViewDocument& document,
                                                                  std::span<const web::NodeId> nodes,
                                                                  const LocalImageResolver& resolve);

}  // namespace morva::scene
