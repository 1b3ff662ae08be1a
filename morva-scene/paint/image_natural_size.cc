#include "morva-scene/paint/image_natural_size.h"

#include <map>

#include "morva-scene/paint/image_header.h"
#include "morva-web/layout/replaced/replaced.h"

namespace morva::scene {

std::optional<NaturalSize> image_natural_size(std::string_view bytes) {
  if (const std::optional<ImageInfo> info = read_image_info(bytes)) {
    if (info->width == 0 || info->height == 0) return std::nullopt;
    return NaturalSize{static_cast<float>(info->width), static_cast<float>(info->height)};
  }
  const std::optional<web::IntrinsicSize> svg = web::svg_markup_intrinsic_size(bytes);
  if (!svg || !svg->width || !svg->height || *svg->width <= 0.0f || *svg->height <= 0.0f) return std::nullopt;
  return NaturalSize{*svg->width, *svg->height};
}

bool apply_local_image_sizes(web::ViewDocument& document, const LocalImageResolver& resolve) {
  // Each source is read once, however many elements show it (a source that reads as nothing is remembered as
  // such); the sources with an element whose size differs are set afterwards.
  std::map<std::string, std::optional<NaturalSize>, std::less<>> sizes;
  std::map<std::string, NaturalSize, std::less<>> stale;
  for (const auto& [id, node] : document.nodes) {
    if (node.tag != web::TagKind::Img || !node.element_data || !node.element_data->url) continue;
    const std::string& url = *node.element_data->url;
    auto [found, first] = sizes.try_emplace(url);
    if (first) {
      if (const std::optional<std::string> file = resolve(url)) {
        if (const std::optional<std::string> bytes = read_image_file(*file)) found->second = image_natural_size(*bytes);
      }
    }
    const std::optional<NaturalSize>& size = found->second;
    if (size && node.element_data->intrinsic != web::IntrinsicSize{size->width, size->height,
                                                                    size->width / size->height}) {
      stale.emplace(url, *size);
    }
  }
  bool changed = false;
  for (const auto& [url, size] : stale) {
    if (document.set_image_natural_size(url, size.width, size.height) > 0) changed = true;
  }
  return changed;
}

}  // namespace morva::scene
