/*
 * Works out which file or URL a page's reference stands for, and reads local ones within the
 * limits set for the page. Resolving and reading are separate steps: `resolve_app_root_url` only
 * builds a URL, and `read_local_resource` then decides whether the page may have it and opens the
 * file. The folder limit for file: URLs comes from `local_resource_root`, which also supplies the
 * limit for images. The text cache stands apart from both steps: nothing here fills it while
 * reading, so callers look up and store entries themselves.
 */
#include "morva-scene/loader/subresources.h"

#include <filesystem>
#include <map>
#include <system_error>

#include "morva-base/locked.h"
#include "morva-base/text.h"
#include "morva-base/utf8.h"
#include "morva-net/http_client.h"
#include "morva-scene/loader/app_assets.h"
#include "morva-scene/loader/asset_urls.h"
#include "morva-scene/paint/image_source.h"

namespace morva::scene {

namespace fs = std::filesystem;

namespace {

// The map is allocated once and deliberately not destroyed, so code still running while the
// program exits can use it without touching a dead object.
base::Locked<std::map<std::string, std::string>>& resource_cache() {
  static auto* cache = new base::Locked<std::map<std::string, std::string>>();
  return *cache;
}

// The prefix keeps the two kinds apart in one map: the key "a" becomes "css:a" for a sheet and
// "js:a" for a script.
std::string cache_key(ResourceKind kind, const std::string& key) {
  return std::string(kind == ResourceKind::Css ? "css" : "js") + ":" + key;
}

// Joining a std::filesystem path with an absolute one discards the left side, so "/img/a.png" must
// become "img/a.png" before it is appended to a folder. The result is a view into the caller's
// text.
std::string_view strip_leading_slashes(std::string_view text) {
  while (!text.empty() && text.front() == '/') text.remove_prefix(1);
  return text;
}

std::optional<base::Url> file_url(const fs::path& path) {
  auto url = base::Url::from_file_path(path.string());
  if (!url) return std::nullopt;
  return std::move(*url);
}

// Root-relative references of a file page: the first ancestor folder that holds the file.
std::optional<base::Url> resolve_in_ancestors(const base::Url& base, std::string_view reference) {
  const auto base_path = base.to_file_path();
  if (!base_path) return std::nullopt;
  std::error_code ec;
  fs::path start = fs::path(*base_path);
  if (fs::is_regular_file(start, ec)) start = start.parent_path();
  const std::string_view rest = strip_leading_slashes(reference);
  if (!rest.empty()) {
    // The nearest folder wins. For a page in /app/docs and the reference "/img/a.png", the order
    // is /app/docs/img/a.png, /app/img/a.png, /img/a.png. The walk ends where a folder is its own
    // parent, as "/" is.
    for (fs::path folder = start;; folder = folder.parent_path()) {
      if (fs::exists(folder / rest, ec)) return file_url(folder / rest);
      if (folder == folder.parent_path()) break;
    }
    return std::nullopt;
  }
  // The reference was only slashes, so it means the site's home page. `highest` is overwritten on
  // the way up and ends as the topmost index.html: with one in /site/docs and one in /site, the
  // latter is returned. An index.html beside an `_astro` folder, where Astro builds put their
  // assets, marks a site root and ends the search at once.
  std::optional<fs::path> highest;
  for (fs::path folder = start;; folder = folder.parent_path()) {
    if (fs::is_regular_file(folder / "index.html", ec)) {
      if (fs::is_directory(folder / "_astro", ec)) return file_url(folder / "index.html");
      highest = folder / "index.html";
    }
    if (folder == folder.parent_path()) break;
  }
  if (highest) return file_url(*highest);
  return std::nullopt;
}

// The registered app's own folder: the registry's file root holds it under the reader's prefix.
std::optional<fs::path> registered_app_folder() {
  const auto registry = app_asset_registry();
  if (!registry->file_root) return std::nullopt;
  return registry->reader ? *registry->file_root / registry->reader->prefix : *registry->file_root;
}

}  // namespace

bool is_local_page(const base::Url& page_url) {
  return page_url.scheme() == "file" || page_url.scheme() == "zuno-asset" || page_url.href() == "about:blank";
}

std::optional<fs::path> local_resource_root(const base::Url& page_url) {
  if (!is_local_page(page_url)) return std::nullopt;
  if (auto root = registered_app_folder()) return root;
  if (auto root = app_path_override()) return root;
  // Only a file page has a folder of its own to fall back on. An asset page or the blank page gets
  // no root when neither an app nor an override is set.
  if (page_url.scheme() != "file") return std::nullopt;
  const auto page_path = page_url.to_file_path();
  if (!page_path) return std::nullopt;
  return fs::path(*page_path).parent_path();
}

void set_image_page(ImageSourceState& images, const std::string& page_url) {
  // Both fields are cleared together so that the previous page's folder does not stay readable.
  if (page_url.empty()) {
    images.base_url.reset();
    images.local_root.reset();
    return;
  }
  images.base_url = page_url;
  const auto url = base::Url::parse(page_url);
  images.local_root = url ? local_resource_root(*url) : std::nullopt;
}

base::Result<base::Url> resolve_app_root_url(const base::Url& base, std::string_view reference) {
  const bool root_relative = reference.starts_with('/');
  if (base.scheme() == "file" && root_relative) {
    // The override wins without a check that the file exists, so a missing file shows up later,
    // when it is read, and the ancestor folders are not searched.
    if (auto folder = app_path_override()) {
      auto url = file_url(*folder / strip_leading_slashes(reference));
      if (!url) return base::fail("failed to convert app-root asset to file URL: " + std::string(reference));
      return std::move(*url);
    }
    if (auto found = resolve_in_ancestors(base, reference)) return std::move(*found);
  }
  if (base.scheme() == "zuno-asset" && root_relative) {
    auto root = registered_asset_reader();
    if (!root) return base::fail("ZUNO asset app root is not registered");
    // Slashes are trimmed on both sides of the join, so root "app/" and reference "/img/a.png"
    // give "app/img/a.png". The view points into `root`, which must outlive it.
    std::string_view trimmed_root = *root;
    while (!trimmed_root.empty() && trimmed_root.back() == '/') trimmed_root.remove_suffix(1);
    MORVA_TRY_ASSIGN(const std::string text,
                     zuno_asset_base_url(std::string(trimmed_root) + "/" + std::string(strip_leading_slashes(reference))));
    auto url = base::Url::parse(text);
    if (!url) return base::fail(url.error().one_line());
    return std::move(*url);
  }
  auto joined = base::Url::parse(reference, &base);
  if (!joined) {
    return base::fail("failed to resolve URL reference '" + std::string(reference) + "': " + joined.error().one_line());
  }
  return std::move(*joined);
}

base::Result<std::variant<NotLocal, std::string>> read_local_resource(const base::Url& page_url, const base::Url& url,
                                                                     std::uintmax_t max_bytes) {
  const bool local = url.scheme() == "zuno-asset" || url.scheme() == "file";
  if (!local) return NotLocal{};
  // A page from the network must not reach the user's files, whatever it links.
  if (!is_local_page(page_url)) {
    return base::fail("local resource refused for a page from " + page_url.origin().serialize() + ": " + url.href());
  }
  fs::path named;
  // The limiting folder follows the resource's scheme, not the page's. The app path override
  // therefore counts for file: URLs, while zuno-asset: URLs are held to the registered app's
  // folder alone.
  const std::optional<fs::path> root =
      url.scheme() == "file" ? local_resource_root(page_url) : registered_app_folder();
  if (url.scheme() == "zuno-asset") {
    MORVA_TRY_ASSIGN(const std::string relative, decode_zuno_asset_path(url));
    const auto registry = app_asset_registry();
    if (!registry->reader) return base::fail("ZUNO asset reader is not registered");
    if (!registry->file_root) return base::fail("ZUNO asset file root is not registered");
    named = *registry->file_root / relative;
  } else {
    const auto file = url.to_file_path();
    if (!file) return base::fail("failed to convert file URL to path: " + url.href());
    named = *file;
  }
  // Having no root refuses the read instead of lifting the limit. From here on the file is tested
  // and opened through `path`, the result of the containment check; `named` serves only for
  // messages.
  const auto path = root ? base::contained_path(*root, named) : std::nullopt;
  if (!path) return base::fail("failed to read " + named.string() + ": outside the app's folder");
  std::error_code ec;
  // A file of exactly `max_bytes` passes. When the size cannot be read, `file_size` returns the
  // largest uintmax_t value, so the failure is refused as too large.
  if (!fs::is_regular_file(*path, ec) || fs::file_size(*path, ec) > max_bytes) {
    // Shifting by 20 turns bytes into whole MiB: 33554432 is printed as 32, and a limit below 1
    // MiB as 0.
    return base::fail("failed to read " + named.string() + ": not a file of at most " +
                      std::to_string(max_bytes >> 20) + " MiB");
  }
  auto bytes = base::read_file_bytes(path->string());
  if (!bytes) return base::fail("failed to read " + named.string() + ": " + bytes.error().message());
  return std::move(*bytes);
}

// Despite its name this returns the file's contents, not a path. `NotLocal` passes through without
// the UTF-8 test.
base::Result<std::variant<NotLocal, std::string>> zuno_asset_file_path(const base::Url& page_url,
                                                                      const base::Url& url) {
  MORVA_TRY_ASSIGN(auto local, read_local_resource(page_url, url, kMaxAssetBytes));
  if (auto* bytes = std::get_if<std::string>(&local); bytes && !base::is_valid_utf8(*bytes)) {
    return base::fail("failed to read " + url.href() + ": stream did not contain valid UTF-8");
  }
  return local;
}

std::optional<std::string> cached_resource_text(ResourceKind kind, const std::string& key) {
  return resource_cache().with([&](const std::map<std::string, std::string>& cache) -> std::optional<std::string> {
    const auto found = cache.find(cache_key(kind, key));
    if (found == cache.end()) return std::nullopt;
    // Returns a copy made inside `with`, because a reference into the map could dangle after a
    // later store or clear.
    return found->second;
  });
}

void store_resource_text(ResourceKind kind, const std::string& key, std::string text) {
  // An existing entry for the same kind and key is replaced. Entries have no size limit or expiry
  // here and stay until the cache is cleared.
  resource_cache().with(
      [&](std::map<std::string, std::string>& cache) { cache[cache_key(kind, key)] = std::move(text); });
}

void clear_resource_text_cache() {
  resource_cache().with([](std::map<std::string, std::string>& cache) { cache.clear(); });
}

std::size_t resource_request_timeout_secs() { return net::web_resource_timeout(); }

}  // namespace morva::scene
