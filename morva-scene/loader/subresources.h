// Services the script and style-sheet loaders share: resolving a page's references (root-relative ones land in
// the app's folder), reading local resources without the network, the process-wide resource text cache and
// the sub-resource time-out.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "morva-base/error.h"
#include "morva-base/url.h"

namespace morva::scene {

struct ImageSourceState;

// Resolves a `src` or `href` of a page. Root-relative references of file pages look for the file in the app
// path override, then in the page's folder and its ancestors; those of zuno-asset pages go under the
// registered app root; everything else is standard URL joining.
[[nodiscard]] base::Result<base::Url> resolve_app_root_url(const base::Url& base, std::string_view reference);

// A sub-resource a page names that the load left out, and why (the tools list them).
struct DroppedResource {
  std::string kind;       // "stylesheet", "import", "script", "font"
  std::string reference;  // its URL, or the reference as written when it has none
  std::string reason;

  friend bool operator==(const DroppedResource&, const DroppedResource&) = default;
};

struct NotLocal {};
// The bytes of a file: or zuno-asset: resource of the page at `page_url`, or `NotLocal` for other schemes
// (the caller goes to the network). Pages from the network never read local resources; local reads are
// made canonical (links resolved) and must stay inside `local_resource_root`, and be regular files of at
// most `max_bytes`. Every local sub-resource of a page (sheets, scripts, fonts) is read through here.
[[nodiscard]] base::Result<std::variant<NotLocal, std::string>> read_local_resource(
    const base::Url& page_url, const base::Url& url, std::uintmax_t max_bytes);
// The same for text: the file must be valid UTF-8 of at most 32 MiB.
[[nodiscard]] base::Result<std::variant<NotLocal, std::string>> zuno_asset_file_path(const base::Url& page_url,
                                                                                    const base::Url& url);

// Whether a page may read local resources at all: a page loaded from a file or an app asset URL, or the blank
// page.
[[nodiscard]] bool is_local_page(const base::Url& page_url);

// The folder a local page's local reads must stay in: the registered app's own folder, else the folder named
// by MORVA_ZUNO_APP_PATH, else the page's own folder; none for a page from the network (or one whose folder
// cannot be told).
[[nodiscard]] std::optional<std::filesystem::path> local_resource_root(const base::Url& page_url);

// Points image resolution at the page (empty: none): its URL becomes the base, and its pictures named by
// file: URLs or relative paths must lie in `local_resource_root`, as its other local sub-resources do.
void set_image_page(ImageSourceState& images, const std::string& page_url);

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
