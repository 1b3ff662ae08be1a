/*
 * Resolves link targets and app-scheme URLs, and decides what a page may open. Links are resolved
 * against the current page, and folder-like file and zuno-asset targets are pointed at an index
 * page. App-scheme URLs are made absolute by `app_scheme_target`, and `resolve_app_scheme_url`
 * maps such a URL to a file. The permission check and that mapping both take the app's folder from
 * the entry page's URL and compare paths after symbolic links are followed.
 */
#include "morva-scene/page/navigation/navigation_request.h"

#include <filesystem>
#include <system_error>

#include "morva-base/text.h"
#include "morva-base/url.h"
#include "morva-base/utf8.h"
#include "morva-scene/loader/subresources.h"
#include "morva-scene/loader/url_sources.h"

namespace morva::scene {

namespace fs = std::filesystem;

namespace {

bool is_http_scheme(std::string_view scheme) { return scheme == "http" || scheme == "https"; }

// With the error code overload a missing or unreadable path is simply not a folder, and nothing is
// thrown.
bool is_folder(const fs::path& path) {
  std::error_code error;
  return fs::is_directory(path, error);
}

bool is_file(const fs::path& path) {
  std::error_code error;
  return fs::is_regular_file(path, error);
}

// `fs::canonical` needs the whole path to exist, so a missing file gives nothing here.
std::optional<fs::path> canonical_path(const fs::path& path) {
  std::error_code error;
  fs::path canonical = fs::canonical(path, error);
  if (error) return std::nullopt;
  return canonical;
}

// The app's folder: the canonical parent folder of the entry page's file.
std::optional<fs::path> app_folder(std::string_view entry_url) {
  // The parent folder is made canonical, not the file, so the folder must exist but the entry file
  // need not.
  auto entry = base::Url::parse(entry_url);
  if (!entry || entry->scheme() != "file") return std::nullopt;
  auto path = entry->to_file_path();
  if (!path) return std::nullopt;
  return canonical_path(fs::path(*path).parent_path());
}

bool has_html_extension(const fs::path& path) {
  const std::string extension = base::ascii_lowercase(path.extension().string());
  return extension == ".html" || extension == ".htm";
}

// A file URL's path made into the folder's index.html when that file exists.
std::string file_link(const base::Url& resolved) {
  auto path = resolved.to_file_path();
  if (!path) return resolved.href();
  fs::path candidate(*path);
  // "/site/about" is tried as "/site/about/index.html" even when no such folder exists; the file
  // test below then leaves the link as it was resolved.
  if (is_folder(candidate) || !candidate.has_extension()) candidate /= "index.html";
  if (!is_file(candidate)) return resolved.href();
  auto url = base::Url::from_file_path(candidate.string());
  return url ? url->href() : resolved.href();
}

std::string zuno_asset_link(base::Url resolved) {
  const std::string path = resolved.pathname();
  std::string_view stripped = path;
  while (stripped.ends_with('/')) stripped.remove_suffix(1);
  const size_t slash = path.rfind('/');
  const std::string_view last = slash == std::string::npos ? std::string_view(path) : std::string_view(path).substr(slash + 1);
  const bool no_segments = path.empty() || path == "/";
  // "/" becomes "/index.html", "/docs" and "/docs/" become "/docs/index.html", while "/a.css" and
  // "/docs/index" stay. "/index/" ends in a slash, so it becomes "/index/index.html".
  if (no_segments || last.empty() || (last.find('.') == std::string_view::npos && !stripped.ends_with("index"))) {
    resolved.set_pathname(std::string(stripped) + "/index.html");
  }
  return resolved.href();
}

// False leaves the link text as written. An empty link is among these, so it does not resolve to
// the current page.
bool resolvable_link(std::string_view text) {
  if (text.empty() || text.find("://") != std::string_view::npos) return false;
  for (const std::string_view prefix : {"javascript:", "data:", "mailto:", "tel:", "#"}) {
    if (text.starts_with(prefix)) return false;
  }
  return true;
}

}  // namespace

PageNavigation page_navigation_source(std::string_view page_url) {
  auto url = base::Url::parse(page_url);
  // Text that doesn't parse stands as its own origin, so a refusal line can still name the
  // requester.
  if (!url) return PageNavigation{std::string(page_url)};
  const base::Origin origin = url->origin();
  if (!origin.opaque) return PageNavigation{origin.serialize()};
  return PageNavigation{url->scheme() + "://"};
}

bool page_may_navigate_to(std::string_view url, std::string_view page_url, const AppIdentity& app) {
  if (url == "about:blank") return true;
  auto target = base::Url::parse(url);
  if (!target) return false;
  // Web targets are allowed before the page's URL is looked at, so a page whose own URL doesn't
  // parse may open them too.
  if (is_http_scheme(target->scheme())) return true;
  auto page = base::Url::parse(page_url);
  if (!page) return false;
  const std::string& page_scheme = page->scheme();
  const bool app_page = page_scheme == "file" || page_scheme == "zuno-asset" ||
                        (app.native_scheme && page_scheme == base::ascii_lowercase(*app.native_scheme));
  if (!app_page) return false;
  if (target->scheme() == "zuno-asset") return true;
  // The app's scheme may be written with capitals, so it is lowered before it is compared with the
  // parsed one.
  if (app.native_scheme && target->scheme() == base::ascii_lowercase(*app.native_scheme)) return true;
  if (target->scheme() != "file" || !app.entry_url) return false;
  const auto folder = app_folder(*app.entry_url);
  auto path = target->to_file_path();
  if (!folder || !path) return false;
  std::error_code error;
  // The weak form accepts a target that doesn't exist yet and still follows the links in the part
  // that does, so a link inside the app's folder that points out of it is refused.
  const fs::path resolved = fs::weakly_canonical(*path, error);
  return !error && base::lies_inside(resolved, *folder);
}

std::optional<std::string> view_storage_origin(const AppIdentity& app, const std::filesystem::path& package_root) {
  if (app.native_scheme && !app.native_scheme->empty()) return *app.native_scheme + ":";
  if (package_root.empty()) return std::nullopt;
  std::error_code error;
  // Relative spellings and symbolic links to one folder end in the same path, and so in the same
  // storage key.
  const std::filesystem::path absolute = std::filesystem::weakly_canonical(std::filesystem::absolute(package_root), error);
  if (error) return std::nullopt;
  const base::Result<base::Url> url = base::Url::from_file_path(absolute.string());
  if (!url) return std::nullopt;
  return url->href();
}

std::string navigation_refusal_line(std::string_view url, std::string_view origin) {
  return "[navigation] refused navigation to " + std::string(url) + " requested by " + std::string(origin);
}

LinkTarget link_navigation_scheme(std::string_view target, const std::optional<std::string>& current_url) {
  const std::string_view trimmed = base::trim_white_space(target);
  const bool resolvable = resolvable_link(trimmed);
  std::optional<base::Url> current;
  if (current_url) {
    if (auto parsed = base::Url::parse(*current_url)) current = std::move(*parsed);
  }
  std::string result(trimmed);
  bool done = false;
  if (resolvable && current) {
    const std::string& scheme = current->scheme();
    if (is_http_scheme(scheme) || scheme == "file" || scheme == "zuno-asset") {
      // The app-root resolution goes first. When it gives nothing, http(s) and file pages fall
      // back to plain URL resolution below, while zuno-asset pages keep the trimmed text.
      if (auto resolved = resolve_app_root_url(*current, trimmed)) {
        if (resolved->scheme() == "file") {
          result = file_link(*resolved);
        } else if (resolved->scheme() == "zuno-asset") {
          result = zuno_asset_link(std::move(*resolved));
        } else {
          result = resolved->href();
        }
        done = true;
      }
    }
    if (!done && (is_http_scheme(scheme) || scheme == "file")) {
      if (auto resolved = base::Url::parse(trimmed, &*current)) result = resolved->href();
    }
  }
  // Braced initialisers run left to right, so `is_web_url` reads `result` before it is moved from.
  return LinkTarget{!is_web_url(result), std::move(result)};
}

std::optional<std::string> resolve_app_scheme_url(std::string_view app_url, std::string_view entry_url) {
  const auto folder = app_folder(entry_url);
  auto app = base::Url::parse(app_url);
  if (!folder || !app) return std::nullopt;
  // Decoding comes before the slashes are stripped and the path is checked, so a leading "%2F" is
  // stripped too and encoded dot segments are judged as the path they name.
  std::string relative = base::percent_decode(app->pathname());
  while (relative.starts_with('/')) relative.erase(0, 1);
  // `relative` must not start with a slash here: joining an absolute path would drop the folder
  // and keep the right side alone.
  fs::path candidate = *folder / relative;
  if (is_folder(candidate)) candidate /= "index.html";
  const auto canonical = canonical_path(candidate);
  // The tests run on the canonical path, so a link's target must itself lie in the folder and have
  // the right extension.
  if (!canonical || !base::lies_inside(*canonical, *folder) || !is_file(*canonical) || !has_html_extension(*canonical)) {
    return std::nullopt;
  }
  auto url = base::Url::from_file_path(canonical->string());
  if (!url) return std::nullopt;
  return url->href() + app->search() + app->hash();
}

std::optional<std::string> app_scheme_target(std::string_view url, const std::optional<std::string>& current_url,
                                             const AppIdentity& app) {
  if (!app.native_scheme || app.native_scheme->empty()) return std::nullopt;
  const std::string scheme = base::ascii_lowercase(*app.native_scheme);
  // Text that parses without a base is an absolute URL and is settled here by its scheme; relative
  // text goes on below.
  if (auto parsed = base::Url::parse(url)) {
    if (parsed->scheme() == scheme) return parsed->href();
    return std::nullopt;
  }
  if (current_url) {
    if (auto current = base::Url::parse(*current_url); current && current->scheme() == scheme) {
      // From "app:/docs/x", "y" gives "app:/docs/y"; without a current page in the app's scheme it
      // is joined to the root below.
      if (auto resolved = base::Url::parse(url, &*current)) return resolved->href();
    }
  }
  std::string joined = scheme + ":/";
  // One leading slash is dropped because the root already ends in one: "a" and "/a" both give
  // "app:/a".
  joined += url.starts_with('/') ? url.substr(1) : url;
  if (auto parsed = base::Url::parse(joined)) return parsed->href();
  return std::nullopt;
}

}  // namespace morva::scene
