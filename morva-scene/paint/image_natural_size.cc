/*
 * Gives image and video elements the natural size of the local files they show, so that layout can
 * use it. A resolver turns a URL into a file path, the file is read, and its size comes from a
 * raster header or, failing that, from SVG markup. One entry point covers the whole document and
 * reports whether anything changed; the other handles a given list of nodes and returns those it
 * updated. In both, a source that can't be resolved, read or sized is passed over.
 */
#include "morva-scene/paint/image_natural_size.h"

#include <algorithm>
#include <map>
#include <set>
#include <utility>

#include "morva-scene/paint/image_header.h"
#include "morva-web/layout/replaced/replaced.h"

namespace morva::scene {

std::optional<NaturalSize> image_natural_size(std::string_view bytes) {
  if (const std::optional<ImageInfo> info = read_image_info(bytes)) {
    // A recognised raster with a zero side ends here and is not tried as SVG. Sizes returned from
    // this function have both sides above 0, which the width / height divisions further down rely
    // on.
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
  // The kind is part of the key, so one URL used both as a poster and as an image yields two
  // entries, while repeats within a kind yield one.
  std::set<std::pair<ImageSourceKind, std::string>, std::less<>> seen;
  document.visit_live_subtree(document.root, true, [&](web::NodeId, const web::ViewNode& node) {
    if (!node.element_data) return;
    std::optional<ImageSourceEntry> entry;
    if (node.tag == web::TagKind::Video && node.element_data->poster) {
      entry = ImageSourceEntry{ImageSourceKind::Poster, *node.element_data->poster};
    } else if (node.tag == web::TagKind::Img && node.element_data->url) {
      entry = ImageSourceEntry{ImageSourceKind::Image, *node.element_data->url};
    }
    // The set takes its own copy of the URL, which leaves the entry intact to be moved into the
    // list.
    if (entry && seen.emplace(entry->kind, entry->url).second) entries.push_back(std::move(*entry));
  });
  return entries;
}

bool apply_local_image_sizes(web::ViewDocument& document, const LocalImageResolver& resolve) {
  // The size each source's file gives, by URL: the img sources and the video posters apart.
  using Sizes = std::map<std::string, NaturalSize, std::less<>>;
  Sizes images;
  Sizes posters;
  for (ImageSourceEntry& entry : collect_image_sources(document)) {
    const std::optional<std::string> file = resolve(entry.url);
    if (!file) continue;
    const std::optional<std::string> bytes = read_image_file(*file);
    if (!bytes) continue;
    if (const std::optional<NaturalSize> size = image_natural_size(*bytes)) {
      (entry.kind == ImageSourceKind::Image ? images : posters).emplace(std::move(entry.url), *size);
    }
  }
  // Without a single sized source there is nothing to compare, and the walk over the nodes is
  // skipped.
  if (images.empty() && posters.empty()) return false;
  // Whether the element shows a sized source and holds another size.
  const auto differs = [](const Sizes& sizes, const web::OptionalString& url,
                          const std::optional<web::IntrinsicSize>& held) {
    if (!url) return false;
    const auto found = sizes.find(std::string_view(*url));
    if (found == sizes.end()) return false;
    const NaturalSize& size = found->second;
    // An element that holds no size yet also differs, since an empty optional never equals a
    // value. A 300 by 150 file is compared as 300, 150 and a ratio of 2.
    return held != web::IntrinsicSize{size.width, size.height, size.width / size.height};
  };
  // Only an element whose size differs counts as a change: a size known already asks for no second layout.
  const bool changed = std::ranges::any_of(document.nodes, [&](const auto& entry) {
    const web::ViewNode& node = entry.second;
    if (!node.element_data) return false;
    if (node.tag == web::TagKind::Img) return differs(images, node.element_data->url, node.element_data->intrinsic);
    return node.tag == web::TagKind::Video &&
           differs(posters, node.element_data->poster, node.element_data->poster_intrinsic);
  });
  if (!changed) return false;
  // One differing element is enough to hand over all the sizes found, including those of sources
  // whose elements already match.
  for (const auto& [url, size] : images) (void)document.set_image_natural_size(url, size.width, size.height);
  for (const auto& [url, size] : posters) (void)document.set_poster_natural_size(url, size.width, size.height);
  return true;
}

// Unlike the whole-document pass, this one looks only at images, not posters, and writes to the
// nodes directly. Ids that are no longer in the document are skipped.
std::vector<web::NodeId> apply_local_image_sizes_to(web::ViewDocument& document, std::span<const web::NodeId> nodes,
                                                    const LocalImageResolver& resolve) {
  std::vector<web::NodeId> sized;
  // Each source's file is read once, whether it gives a size or not.
  std::map<std::string, std::optional<NaturalSize>, std::less<>> sizes;
  for (const web::NodeId id : nodes) {
    const auto found = document.nodes.find(id);
    if (found == document.nodes.end()) continue;
    const web::ViewNode& node = found->second;
    if (node.tag != web::TagKind::Img || !node.element_data || !node.element_data->url) continue;
    const std::string url(*node.element_data->url);
    auto size = sizes.find(url);
    if (size == sizes.end()) {
      std::optional<NaturalSize> read;
      if (const std::optional<std::string> file = resolve(url)) {
        if (const std::optional<std::string> bytes = read_image_file(*file)) read = image_natural_size(*bytes);
      }
      // A failure is stored as an empty size, so later nodes with the same URL don't resolve or
      // read the file again.
      size = sizes.emplace(url, read).first;
    }
    if (!size->second) continue;
    const web::IntrinsicSize natural{size->second->width, size->second->height,
                                     size->second->width / size->second->height};
    // This also keeps an id listed twice from being returned twice: the first pass has stored the
    // size by then.
    if (node.element_data->intrinsic == natural) continue;
    web::ViewNode& live = found->second;
    live.element_data.make_mut().intrinsic = natural;
    // The style's ratio is set together with the intrinsic size, so the two agree.
    live.computed_style.make_mut().aspect_ratio = natural.aspect_ratio;
    sized.push_back(id);
  }
  return sized;
}

}  // namespace morva::scene
