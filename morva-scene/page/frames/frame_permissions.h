// Inline frames beside their embedder (page/frames): their origins, permissions and security context.
//
// What an inline frame may do beside its embedder: the origin of a URL for that decision (http and https pages
// have their tuple origin, every other page a fresh opaque one), origin equality, and the allowlist of the "webgpu"
// directive of an iframe's `allow` attribute (Permissions Policy).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "morva-base/url.h"

namespace morva::scene {

// The tuple origin of an http or https URL; for any other scheme a new opaque origin, never equal to another.
[[nodiscard]] base::Origin url_origin(const base::Url& url);

// Two opaque origins with the same number, or two tuple origins with the same serialization.
[[nodiscard]] bool origins_equal(const base::Origin& a, const base::Origin& b);

// The tokens after "webgpu" in the first directive (directives split at ";") whose first token it is; an empty
// list for a bare "webgpu"; none without such a directive (the frame then has the default allowlist).
[[nodiscard]] std::optional<std::vector<std::string>> webgpu_allowlist(std::string_view allow);

}  // namespace morva::scene
