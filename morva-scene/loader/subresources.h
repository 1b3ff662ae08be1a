// Services the script and style-sheet loaders share: resolving a page's references (root-relative ones land in
// the app's folder), reading local resources without the network, the process-wide resource text cache and
// the sub-resource time-out.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "morva-base/error.h"
#include "morva-base/url.h"

namespace morva::scene {

// Resolves a `src` or `href` of a page. Root-relative references of file pages look for the file in the app
// path override, then in the page's folder and its ancestors; those of zuno-asset pages go under the
// registered app root; everything else is standard URL joining.
[[nodiscard]] base::Result<base::Url> resolve_app_root_url(const base::Url& base, std::string_view reference);

struct NotLocal {};
// The bytes of a file: or zuno-asset: resource of the page at `page_url`, or `NotLocal` for other schemes
// (the caller goes to the network). Pages from the network never read local resources; local reads are
// made canonical and must stay inside the app's file root (or, without a registered app, the folder named
// by MORVA_ZUNO_APP_PATH, else the page's own folder). Files must be valid UTF-8 text.
[[nodiscard]] base::Result<std::variant<NotLocal, std::string>> zuno_asset_file_path(const base::Url& page_url,
                                                                                    const base::Url& url);

enum class ResourceKind { Css, Js };
// Script entries hold the bytes as received, so integrity can be checked again on every use; style-sheet
// entries hold text.
[[nodiscard]] std::optional<std::string> cached_resource_text(ResourceKind kind, const std::string& key);
void store_resource_text(ResourceKind kind, const std::string& key, std::string text);
// Empties the cache (tests).
void clear_resource_text_cache();

// MORVA_WEB_RESOURCE_TIMEOUT_SECS at each call: 5 by default, 0 counts as 1.
[[nodiscard]] std::size_t resource_request_timeout_secs();

}  // namespace morva::scene
