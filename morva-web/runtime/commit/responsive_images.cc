/*
 * Chooses a source for each live picture under one shared media environment and writes its URL
 * into the data of the picture's first img. The document is edited in place and nothing is
 * returned, so a caller is not told which images changed.
 */
#include "morva-web/runtime/commit/responsive_images.h"

#include <vector>

#include "morva-web/dom/embedded.h"
#include "morva-web/style/sheet/media_query.h"
#include "morva-web/util/text.h"

namespace morva::web {

namespace {

// A srcset that starts with a 1 × 1 transparent GIF written as a data URL: a placeholder, not an image.
bool is_placeholder_srcset(std::string_view srcset) {
  return base::starts_with_ignoring_ascii_case(trim_white_space(srcset), "data:image/gif;base64,r0lgodlhaqab");
}

// The candidate a source offers at this viewport, or nothing when it is to be passed by.
std::optional<std::string> source_candidate(const ViewNode& source, const MediaEnvironment& environment) {
  const AttributeMap& attributes = source.attributes;
  if (attributes.empty()) return std::nullopt;
  // A source without a media attribute suits every viewport; one that has it must evaluate to
  // true.
  if (const std::string* media = attributes.find("media");
      media != nullptr && !parse_media_query_list(*media).evaluate(environment)) {
    return std::nullopt;
  }
  if (attributes.contains("data-empty")) return std::nullopt;
  const std::string* srcset = attributes.find("srcset");
  if (srcset == nullptr || is_placeholder_srcset(*srcset)) return std::nullopt;
  // This can also yield nothing, in which case the caller goes on to the next source.
  return srcset_default_url(*srcset);
}

}  // namespace

void pick_responsive_images(ViewDocument& document, float viewport_width, float viewport_height) {
  const std::span<const NodeId> pictures = document.live_elements(TagKind::Picture);
  if (pictures.empty()) return;
  const MediaEnvironment environment = media_environment_snapshot(viewport_width, viewport_height);
  for (const NodeId picture_id : pictures) {
    const ViewNode* picture = document.node(picture_id);
    if (picture == nullptr) continue;
    std::optional<std::string> candidate;
    for (const NodeId child_id : picture->children) {
      ViewNode* child = document.node(child_id);
      if (child == nullptr || !child->kind.is_element()) continue;
      if (child->tag == TagKind::Source) {
        // Once a candidate is found, later sources are not evaluated.
        if (!candidate) candidate = source_candidate(*child, environment);
      } else if (child->tag == TagKind::Img) {
        // The comparison comes before make_mut, so an image that already shows the candidate is
        // not opened for writing.
        if (candidate && child->element_data && child->element_data->url != *candidate) {
          child->element_data.make_mut().url = std::move(*candidate);
        }
        // Leaves after the first img whether or not it took the URL; this also keeps the
        // moved-from candidate from being read again.
        break;
      }
    }
  }
}

}  // namespace morva::web
