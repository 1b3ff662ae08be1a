// Facts pushed into the document between commits: the natural sizes of decoded images, video frames and
// posters.
#include "morva-web/dom/view_document.h"

namespace morva::web {
std::size_t ViewDocument::set_image_natural_size(std::string_view url, float width, float height) {
  return set_natural_size_for_tag(url, width, height, TagKind::Img);
}

std::size_t ViewDocument::set_natural_size_for_tag(std::string_view url, float width, float height, TagKind tag) {
  // Every caller's guard in one place: a zero height would make the aspect ratio infinite.
  if (width <= 0.0f || height <= 0.0f) return 0;
  const float aspect_ratio = width / height;
  std::size_t updated = 0;
  for (auto& [id, live] : nodes) {
    if (live.tag != tag || !live.element_data || live.element_data->url != url) continue;
    live.element_data.make_mut().intrinsic = IntrinsicSize{width, height, aspect_ratio};
    live.computed_style.make_mut().aspect_ratio = aspect_ratio;
    ++updated;
  }
  return updated;
}

std::size_t ViewDocument::set_poster_natural_size(std::string_view url, float width, float height) {
  if (width <= 0.0f || height <= 0.0f) return 0;
  std::size_t updated = 0;
  for (auto& [id, live] : nodes) {
    if (live.tag != TagKind::Video || !live.element_data || live.element_data->poster != url) continue;
    live.element_data.make_mut().poster_intrinsic = IntrinsicSize{width, height, width / height};
    ++updated;
  }
  return updated;
}

}  // namespace morva::web
