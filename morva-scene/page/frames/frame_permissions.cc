/*
 * Supplies the origin and allowlist answers from which a decision about an inline frame's
 * permissions can be built.
 */
#include "morva-scene/page/frames/frame_permissions.h"

#include "morva-base/text.h"
#include "morva-scene/loader/html_walk.h"

namespace morva::scene {

base::Origin url_origin(const base::Url& url) {
  if (url.scheme() == "http" || url.scheme() == "https") return url.origin();
  // Ask once and keep the result: two calls for the same data URL give origins that differ.
  return base::Origin::new_opaque();
}

bool origins_equal(const base::Origin& a, const base::Origin& b) {
  if (a.opaque != b.opaque) return false;
  if (a.opaque) return a.opaque_id == b.opaque_id;
  return a.serialize() == b.serialize();
}

std::optional<std::vector<std::string>> webgpu_allowlist(std::string_view allow) {
  for (const std::string_view directive : base::split_at(allow, ';')) {
    const std::vector<std::string_view> tokens = split_ascii_whitespace(directive);
    if (tokens.empty() || tokens.front() != "webgpu") continue;
    // For "camera; webgpu 'self' *" the result is "'self'" and "*", copied so that they outlive
    // `allow`.
    return std::vector<std::string>(tokens.begin() + 1, tokens.end());
  }
  return std::nullopt;
}

}  // namespace morva::scene
