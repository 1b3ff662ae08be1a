#include "morva-scene/paint/image_natural_size.h"

#include <map>
#include <set>
#include <utility>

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

std::vector<ImageSourceEntry> collect_image_sources(const web::ViewDocument& document) {
  std::vector<ImageSourceEntry> entries;
  if (!document.contains(document.root)) return entries;
  std::set<std::pair<ImageSourceKind, std::string>, std::less<>> seen;
  document.visit_live_subtree(document.root, true, [&](web::NodeId, const web::ViewNode& node) {
    if (!node.element_data) return;
    std::optional<ImageSourceEntry> entry;
    if (node.tag == web::TagKind::Video && node.element_data->poster) {
      entry = ImageSourceEntry{ImageSourceKind::Poster, *node.element_data->poster};
    } else if (node.tag == web::TagKind::Img && node.element_data->url) {
      entry = ImageSourceEntry{ImageSourceKind::Image, *node.element_data->url};
    }
    if (entry && seen.emplace(entry->kind, entry->url).second) entries.push_back(std::move(*entry));
  });
  return entries;
}

bool apply_local_image_sizes(web::ViewDocument& document, const LocalImageResolver& resolve) {
  std::vector<std::pair<ImageSourceEntry, NaturalSize>> sized;
  for (ImageSourceEntry& entry : collect_image_sources(document)) {
    const std::optional<std::string> file = resolve(entry.url);
    if (!file) continue;
    const std::optional<std::string> bytes = read_image_file(*file);
    if (!bytes) continue;
    if (const std::optional<NaturalSize> size = image_natural_size(*bytes)) sized.emplace_back(std::move(entry), *size);
  }
  if (sized.empty()) return false;
  // Only an element whose size differs counts as a change: a size known already asks for no second layout.
  bool changed = false;
  for (const auto& [id, node] : document.nodes) {
    if (!node.element_data) continue;
    for (const auto& [entry, size] : sized) {
      const web::IntrinsicSize wanted{size.width, size.height, size.width / size.height};
      if (entry.kind == ImageSourceKind::Image && node.tag == web::TagKind::Img && node.element_data->url == entry.url &&
          node.element_data->intrinsic != wanted) {
        changed = true;
      } else if (entry.kind == ImageSourceKind::Poster && node.tag == web::TagKind::Video &&
                 node.element_data->poster == entry.url && node.element_data->poster_intrinsic != wanted) {
        changed = true;
      }
    }
  }
  if (!changed) return false;
  for (const auto& [entry, size] : sized) {
    if (entry.kind == ImageSourceKind::Image) {
      (void)document.set_image_natural_size(entry.url, size.width, size.height);
    } else {
      (void)document.set_poster_natural_size(entry.url, size.width, size.height);
    }
  }
  return true;
}

}  // namespace morva::scene
