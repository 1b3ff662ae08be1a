// From the image sources that pages and view documents name (data URIs, file: URLs, app asset URLs, remote
// URLs, paths relative to the page or the app package) to the local files that painting draws.
//
// Page content must not reach the user's files: file: URLs and paths are honoured only for local apps (a page
// loaded from a file: or app asset URL, or no page URL at all) and only inside the app's folder once links are
// resolved, joins onto the package root must stay inside it, and a source that resolves to nothing is never
// opened as a path. Painting draws only the files this
// resolver handed out (`vouched_image_path`). Decoded data URIs and inline SVG are kept in a per-user cache
// folder that only its owner can enter, written to fresh names and renamed into place, and checked against
// their content when an earlier file is reused.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "morva-base/error.h"
#include "morva-base/url.h"

namespace morva::scene {

// ---- The per-user image cache folder.

// Creates the folder (mode 0700) when missing and checks that it is a real folder, not a link, owned by the
// effective user; a looser mode is tightened. Links and other non-regular entries inside are removed, and so are
// files untouched for longer than `max_age`.
[[nodiscard]] base::Result<std::filesystem::path> open_private_cache_folder(
    const std::filesystem::path& folder, std::chrono::seconds max_age = std::chrono::hours(24 * 7));

// The process's image cache folder: the one set last, else ".morva/image-cache" in the user's profile folder,
// opened on first use; none when it cannot be made private.
[[nodiscard]] std::optional<std::filesystem::path> image_cache_folder();
void set_image_cache_folder(std::filesystem::path folder);

// A file of the cache folder holding exactly `bytes`: an existing regular file of this user with that content is
// reused; anything else under the name is replaced by a file written to a fresh name and renamed over it.
[[nodiscard]] base::Result<std::filesystem::path> store_cache_file(const std::filesystem::path& folder,
                                                                   const std::string& name, std::string_view bytes);

// ---- Files painting may read.

// `candidate` made canonical (links and ".." resolved), when it lies inside `root` (canonical too) and is a
// regular file; none otherwise.
[[nodiscard]] std::optional<std::filesystem::path> contained_file(const std::filesystem::path& root,
                                                                  const std::filesystem::path& candidate);

// Records a file as one that resolution handed out.
void vouch_for_image_path(const std::filesystem::path& path);
// The key as a path when resolution handed it out; none for any other text.
[[nodiscard]] std::optional<std::filesystem::path> vouched_image_path(std::string_view key);

// ---- Resolution.

// SipHash-1-3 with keys 0 of the text's bytes followed by 0xFF: the stable key of a source or markup.
[[nodiscard]] std::uint64_t source_key(std::string_view text);
// The key as 16 lower-case hexadecimal digits.
[[nodiscard]] std::string key_hex(std::uint64_t key);

using base::is_http_url;
// Starts with "inline-svg:" or "data:image/svg+xml", or ends with ".svg" or ".SVG".
[[nodiscard]] bool is_svg_source(std::string_view text);

// An app asset URL's file, none when the text is not one of the app's asset URLs or is refused.
using AssetUrlResolver = std::function<std::optional<std::filesystem::path>(std::string_view source)>;

// What resolution reads and remembers; one per runner.
struct ImageSourceState {
  std::optional<std::string> base_url;                   // the current document's URL
  // The folder a local page's pictures (file: URLs, paths joined onto a file: base) must lie in once links are
  // resolved; else the file: page's own folder, else the package root.
  std::optional<std::filesystem::path> local_root;
  std::optional<std::filesystem::path> package_root;     // else the active package root of the shell
  AssetUrlResolver resolve_asset_url;                    // app asset URLs; none when absent
  std::optional<std::filesystem::path> data_uri_dir;     // else the image cache folder
  std::unordered_map<std::uint64_t, std::filesystem::path> data_uri_cache;
  std::optional<std::filesystem::path> remote_image_dir;  // where fetched images will be kept
  std::unordered_map<std::uint64_t, std::filesystem::path> remote_image_cache;
  std::unordered_set<std::uint64_t> failed_image_urls;
};

// The base URL: the document's, else the shell's current URL.
[[nodiscard]] std::optional<std::string> image_base_url(const ImageSourceState& state);

// The local file for `source`, or none when it names nothing that may be drawn.
[[nodiscard]] std::optional<std::string> resolve_image_source(ImageSourceState& state, std::string_view source);

// The cached file of a remote image. Remote images are not fetched yet: only files already in
// `remote_image_cache` are answered.
[[nodiscard]] std::optional<std::filesystem::path> fetch_remote_image(ImageSourceState& state,
                                                                      std::string_view source);

}  // namespace morva::scene
