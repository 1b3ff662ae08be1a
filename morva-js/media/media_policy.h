// The media origin policy of a page: which origin the page has, which origin the app's media grants apply to, and
// whether the app holds the camera and microphone capabilities after the user's consents.
//
// An app declares capabilities in its manifest, but a declaration is not a consent: the consent registry
// ("registry.json" beside the app) says what the user allowed. Where an app has no registry, the two media
// capabilities do not count, unless the developer gave standing consent with MORVA_MEDIA_CAPTURE_CONSENT=grant.
#pragma once

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "morva-js/media/capability_gate.h"

namespace morva::js {

inline constexpr const char* kMediaCaptureConsentVar = "MORVA_MEDIA_CAPTURE_CONSENT";

// The page's host origin: an https origin; an http origin on a loopback host; "file:" and the page folder for a
// file page; "zuno-asset://" host "/" and the first path segment for an app-asset page; otherwise nothing.
[[nodiscard]] std::optional<std::string> page_host_origin(std::string_view page_url);

// The policy of a page at `page_url`. `boot_capabilities` are those of an app script boot record, when the page
// runtime is built for one (its origin is then trusted like a local app's).
//
// The manifest is the development session's (MORVA_ZUNO_DEV_MANIFEST, for pages on MORVA_ZUNO_DEV_URL's origin)
// or, for a file page, the "zuno-package.json" of the page folder merged over that of its parent. Other pages have
// no manifest and so no capabilities. A parent manifest that exists but is not JSON fails closed (no grants); a
// registry that is not JSON counts as empty.
[[nodiscard]] MediaOriginPolicy media_origin_policy(
    std::string_view page_url, const std::optional<std::vector<std::string>>& boot_capabilities = std::nullopt);

// The policy of a page whose granted capabilities are known (the host installation decided them): the two media
// capabilities count only when they are granted and, without a consent registry, only with standing consent.
[[nodiscard]] MediaOriginPolicy media_origin_policy_from_grants(std::string_view page_url,
                                                                const std::set<std::string, std::less<>>& granted,
                                                                bool registry_found, bool boot_record = false);

}  // namespace morva::js
