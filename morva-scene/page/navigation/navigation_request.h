// Where a request to go somewhere leads: a link target resolved against the shown page, a URL of the app's own
// scheme mapped onto a file of the app, and who may ask for what. Every navigation the window carries out (typed
// by the user, a menu, a click in a view, a page's link or location change) comes here with its source.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace morva::scene {

// The shell itself: typed text, menus, history.
struct ShellNavigation {
  friend bool operator==(const ShellNavigation&, const ShellNavigation&) = default;
};
// A click in a precompiled view the shell shows.
struct ViewClickNavigation {
  friend bool operator==(const ViewClickNavigation&, const ViewClickNavigation&) = default;
};
// A web page's link or location change; `origin` names the requesting page ("http://127.0.0.1:8080", and for a
// page without a network origin its scheme, "file://").
struct PageNavigation {
  std::string origin;
  friend bool operator==(const PageNavigation&, const PageNavigation&) = default;
};
using NavigationSource = std::variant<ShellNavigation, ViewClickNavigation, PageNavigation>;

// The source of a navigation asked for by the page at `page_url`.
[[nodiscard]] PageNavigation page_navigation_source(std::string_view page_url);

// What the window knows of the running app: its own URL scheme and the file:// URL of its entry page, whose folder
// is the app's folder.
struct AppIdentity {
  std::optional<std::string> native_scheme;
  std::optional<std::string> entry_url;
};

// Whether a page may open `url`: an http(s) page only http(s) pages and about:blank; an app page (file:, zuno-asset:
// or the app's scheme) also files inside the app's folder, zuno-asset URLs and the app's scheme. Internal pages,
// view packages and other local files are the shell's and the views' alone. `page_url` is the requesting page's.
[[nodiscard]] bool page_may_navigate_to(std::string_view url, std::string_view page_url, const AppIdentity& app);
// The key an app's views keep their storage under when their own origin is opaque (served at ir://, morva:// or
// a plain path): the app's origin, its native URL scheme followed by a colon (the origin purge-app clears), or,
// without an app, the package's folder as a file URL. None when neither can be told.
[[nodiscard]] std::optional<std::string> view_storage_origin(const AppIdentity& app,
                                                             const std::filesystem::path& package_root);

// The line a refused navigation prints: "[navigation] refused navigation to {url} requested by {origin}".
[[nodiscard]] std::string navigation_refusal_line(std::string_view url, std::string_view origin);

struct LinkTarget {
  bool is_package = false;  // the resolved URL is not a web URL
  std::string url;
};

// A link target resolved against `current_url` (the shell's): targets starting with "javascript:", "data:",
// "mailto:", "tel:" or "#", and absolute URLs, stay as they are; on file pages a folder or an extensionless path
// becomes its index.html when that file exists; on zuno-asset pages a folder-like path gets "/index.html".
[[nodiscard]] LinkTarget link_navigation_scheme(std::string_view target, const std::optional<std::string>& current_url);

// The file:// URL (with the app URL's query and fragment) of the .html or .htm file that an app-scheme URL names
// inside the app's folder; nothing for a missing file, another extension, or a path that leaves the folder once its
// links are followed.
[[nodiscard]] std::optional<std::string> resolve_app_scheme_url(std::string_view app_url, std::string_view entry_url);

// The app-scheme step of a navigation: the target URL of the app's scheme, or nothing when `url` is of another
// scheme (or the app has none).
[[nodiscard]] std::optional<std::string> app_scheme_target(std::string_view url, const std::optional<std::string>& current_url,
                                                           const AppIdentity& app);

}  // namespace morva::scene
