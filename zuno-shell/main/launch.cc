/*
 * Turns launch settings held in environment variables into one AppLaunch, and holds the identity
 * rules and the asset registration that disk discovery shares. Control passes from
 * export_launch_options, which writes the variables, to resolve_launch, which reads them back, so
 * the export has to run first. From there a development URL is resolved here, a view package
 * folder gets a minimal launch, and any other app goes to discover_disk_app. Both full routes read
 * identity through manifest_identity_string, apply the same two validity checks and call
 * register_app_asset_root, which changes process-wide state.
 */
#include "zuno-shell/main/launch.h"

#include <nlohmann/json.hpp>

#include <system_error>

#include "host-functions/dev_manifest.h"
#include "morva-base/env.h"
#include "morva-base/text.h"
#include "morva-base/url.h"
#include "morva-base/utf8.h"
#include "morva-js/engine_runtime/shared_app_asset_handle.h"
#include "morva-scene/loader/app_assets.h"
#include "zuno-shell/main/cli.h"
#include "zuno-shell/package/disk_app.h"

namespace zuno::shell {

namespace fs = std::filesystem;
using morva::base::debug_quoted;
using morva::base::env_trimmed;
using morva::base::Error;
using morva::base::fail;
using morva::base::is_ascii_alpha;
using morva::base::is_ascii_digit;
using morva::base::is_ascii_lower;
using morva::base::Result;

namespace {

// A path's parent, or nothing for a bare root or an empty path.
std::optional<fs::path> parent_of(const fs::path& path) {
  // For "/" parent_path() gives "/" back, so without this test a caller could never tell that it
  // had reached the top.
  if (!path.has_relative_path()) return std::nullopt;
  return path.parent_path();
}

// Whether the file exists as a regular file, following links.
bool exists_as_file(const fs::path& path) {
  // The error_code overload makes an unreadable or missing path count as "no file" instead of
  // throwing.
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

// A folder holding a view package's manifest and no index page is launched as that view package.
std::optional<AppLaunch> view_package_launch(const std::string& app_path) {
  std::error_code ec;
  // Fails for a path that does not exist; the caller then goes on to discover_disk_app, which
  // reports the error.
  const fs::path root = fs::canonical(app_path, ec);
  if (ec || !fs::is_directory(root, ec)) return std::nullopt;
  if (!exists_as_file(root / "MORVA.MANIFEST.json") || exists_as_file(root / "index.html")) return std::nullopt;
  // Only the root and the flag are set: index path, URL and identity stay empty, and no asset root
  // is registered on this route.
  AppLaunch launch;
  launch.app_root = root;
  launch.view_package = true;
  return launch;
}

// Kept apart from the disk app's messages because those send the reader to zuno.config.json, which
// a development launch does not consult.
Error missing_dev_identity(std::string_view key, const fs::path& manifest) {
  // A development session reads its identity from the manifest it was given (`--manifest`), not the app's folder.
  return Error("ZUNO app-shell launch requires " + std::string(key) + ". Add it to the development manifest " +
               manifest.string() + ", for example: " + std::string(kIdentityExample));
}

// Checks URL, manifest, source root and identity in that order and reports the first failure.
// Registration comes last, so a refused launch leaves the asset registry as it was.
Result<AppLaunch> resolve_dev_launch(const std::string& dev_url) {
  auto url = morva::base::Url::parse(dev_url);
  if (!url) return fail(std::move(url.error()).context("ZUNO dev launch URL is not a valid URL: " + dev_url));
  if (url->scheme() != "http" && url->scheme() != "https") {
    return fail("ZUNO dev launch URL must be http(s), got: " + dev_url);
  }

  auto manifest_var = env_trimmed(kDevManifestVar);
  if (!manifest_var) return fail("ZUNO dev launch requires a manifest (--manifest)");
  const fs::path manifest_path = *manifest_var;
  auto manifest = morva::host::read_dev_manifest(manifest_path);
  if (!manifest) return fail(std::move(manifest.error()));

  // The first key present decides: a "productName" of "zuno-app" is dropped below and "name" is
  // not tried in its place. A missing product name is no error, unlike the two other identity
  // values.
  auto product_name = manifest_identity_string(*manifest, {"productName", "name"});
  if (product_name == "zuno-app") product_name.reset();
  auto universal_name = manifest_identity_string(*manifest, {"appUniversalName"});
  auto native_url_scheme = manifest_identity_string(*manifest, {"nativeUrlScheme"});

  auto root_var = env_trimmed(kDevAppRootVar);
  if (!root_var) return fail("ZUNO dev launch requires a source root (--app-root)");
  std::error_code ec;
  // The root must exist and is stored with links and ".." resolved, since its last folder names
  // become the asset prefix.
  const fs::path root = fs::canonical(*root_var, ec);
  if (ec) return fail(Error(ec.message()).context("ZUNO dev source root does not resolve: " + *root_var));
  if (!fs::is_directory(root, ec)) return fail("ZUNO dev source root is not a directory: " + root.string());

  if (!universal_name) return fail(missing_dev_identity("appUniversalName", manifest_path));
  if (!is_valid_universal_name(*universal_name)) {
    return fail(invalid_universal_name(*universal_name, "in " + manifest_path.string()));
  }
  if (!native_url_scheme) return fail(missing_dev_identity("nativeUrlScheme", manifest_path));
  if (!is_reverse_dns_scheme(*native_url_scheme)) {
    return fail(invalid_native_url_scheme(*native_url_scheme, "in " + manifest_path.string()));
  }

  if (auto registered = register_app_asset_root(root); !registered) {
    return fail(std::move(registered.error()).context("failed to register ZUNO media assets for " + root.string()));
  }

  AppLaunch launch;
  launch.app_root = root;
  // Not checked for existence: the page is loaded from the development URL.
  launch.index_path = root / "index.html";
  launch.launch_url = dev_url;
  launch.universal_name = std::move(*universal_name);
  launch.native_url_scheme = std::move(*native_url_scheme);
  launch.product_name = std::move(product_name);
  return launch;
}

}  // namespace

// A present but unusable key ends the search: {"productName": " ", "name": "Qvb"} yields nothing,
// while {"name": "Qvb"} yields "Qvb".
std::optional<std::string> manifest_identity_string(const nlohmann::json& manifest,
                                                    std::initializer_list<const char*> keys) {
  if (!manifest.is_object()) return std::nullopt;
  for (const char* key : keys) {
    auto it = manifest.find(key);
    if (it == manifest.end()) continue;
    if (!it->is_string()) return std::nullopt;
    auto value = morva::base::trim_ascii(it->get_ref<const std::string&>());
    if (value.empty()) return std::nullopt;
    return std::string(value);
  }
  return std::nullopt;
}

LaunchPlaces current_launch_places() {
  LaunchPlaces places;
  std::error_code ec;
  // Linux's link to the running program. If it cannot be read, both places stay empty and
  // resolve_launch has only the variables to go by.
  auto executable = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) places.executable = executable;
#ifdef ZUNO_SHELL_DEFAULT_APP_DIR
  // The build records a folder name, not a path: the default app travels with the executable when it is installed.
  if (places.executable) {
    if (auto folder = parent_of(*places.executable)) places.default_app_dir = *folder / ZUNO_SHELL_DEFAULT_APP_DIR;
  }
#endif
  return places;
}

void export_launch_options(const Cli& cli) {
  if (cli.dev_url) {
    morva::base::env_set(kDevUrlVar, *cli.dev_url);
    // Written even when the option was not given, so that a manifest or root inherited from the
    // parent process cannot pair up with this URL.
    morva::base::env_set(kDevManifestVar, cli.manifest.value_or(""));
    morva::base::env_set(kDevAppRootVar, cli.app_root.value_or(""));
  } else if (cli.path) {
    morva::base::env_set(kAppPathVar, *cli.path);
  }
}

Result<AppLaunch> resolve_launch(const LaunchPlaces& places) {
  if (auto dev_url = env_trimmed(kDevUrlVar)) return resolve_dev_launch(*dev_url);
  if (auto app_path = env_trimmed(kAppPathVar)) {
    // Tried before disk discovery, which insists on an index.html and would refuse a view package.
    // A folder with both files is treated as a disk app.
    if (auto view = view_package_launch(*app_path)) return std::move(*view);
    return discover_disk_app(*app_path);
  }
  if (places.executable) {
    for (const auto& root : web_root_candidates(*places.executable)) {
      // The index page is looked for first because a discovery error is final: calling discovery
      // on an absent candidate would end the search at the first one.
      if (exists_as_file(root / "index.html")) return discover_disk_app(root);
    }
  }
  if (places.default_app_dir && exists_as_file(*places.default_app_dir / "index.html")) {
    return discover_disk_app(*places.default_app_dir);
  }
  return fail("No ZUNO app was found. Supply an app path or a development URL with its manifest.");
}

std::vector<fs::path> web_root_candidates(const fs::path& executable) {
  auto folder = parent_of(executable);
  if (!folder) return {};
  const fs::path& e = *folder;
  // For /usr/bin/qvb the stem is "qvb", so the fourth candidate is /usr/bin/../lib/qvb/zuno/web,
  // that is /usr/lib/qvb/zuno/web. The ".." parts are left in; discovery resolves them.
  std::string stem = executable.stem().string();
  if (stem.empty() || !morva::base::is_valid_utf8(stem)) stem = "zuno-shell";
  return {
      e / "zuno" / "web",
      e / ".." / "Resources" / "zuno" / "web",
      e / ".." / "lib" / "zuno" / "web",
      e / ".." / "lib" / stem / "zuno" / "web",
      e / ".." / "share" / "zuno" / "web",
      e / ".." / "share" / stem / "zuno" / "web",
  };
}

// Splits the app root into a resource root and a prefix that together name it again.
// /usr/lib/qvb/zuno/web becomes /usr/lib/qvb and "zuno/web"; /srv/qvb/dist becomes /srv/qvb and
// "dist". The file system root has no name to use as a prefix and is refused.
Result<void> register_app_asset_root(const fs::path& app_root) {
  fs::path resource_root;
  std::string prefix;
  auto parent = parent_of(app_root);
  if (app_root.filename() == "web" && parent && parent->filename() == "zuno") {
    auto grandparent = parent_of(*parent);
    if (!grandparent) return fail("ZUNO app root has no resource parent: " + app_root.string());
    resource_root = *grandparent;
    prefix = "zuno/web";
  } else {
    prefix = app_root.filename().string();
    if (prefix.empty()) return fail("ZUNO app root has no file name: " + app_root.string());
    if (!parent) return fail("ZUNO app root has no parent: " + app_root.string());
    resource_root = *parent;
  }

  // Pages built from now on must pick up this registration, not a handle made for an earlier app.
  morva::js::clear_shared_app_asset_handle();

  // A prefix that is refused returns before the registry is touched. Reader and file root describe
  // one split and must change together.
  auto normalised = morva::scene::join_app_root_path(prefix);
  if (!normalised) return fail(std::move(normalised.error()));
  auto registry = morva::scene::app_asset_registry();
  registry->reader = std::make_shared<const morva::scene::AppAssetReader>(morva::scene::AppAssetReader{*normalised});
  registry->file_root = resource_root;
  return {};
}

// Accepts "qvb" and "2-qvb", refuses "-qvb" and "Qvb". The purge applies this rule to app ids as
// well, so a change here also changes which apps can be purged.
bool is_valid_universal_name(std::string_view text) {
  if (text.empty() || !(is_ascii_lower(text[0]) || is_ascii_digit(text[0]))) return false;
  for (char c : text.substr(1)) {
    if (!(is_ascii_lower(c) || is_ascii_digit(c) || c == '-')) return false;
  }
  return true;
}

bool is_reverse_dns_scheme(std::string_view text) {
  // Besides demanding two labels, this rules out empty text, which makes reading text[0] below
  // valid.
  if (text.find('.') == std::string_view::npos) return false;
  if (!is_ascii_alpha(text[0])) return false;
  for (char c : text.substr(1)) {
    if (!(is_ascii_lower(c) || is_ascii_digit(c) || c == '-' || c == '.')) return false;
  }
  size_t start = 0;
  // The bound includes text.size() so that a trailing dot is seen: in "com.qvb." the last pass
  // starts at 8, finds an empty label and refuses it.
  while (start <= text.size()) {
    size_t end = text.find('.', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view label = text.substr(start, end - start);
    if (label.empty()) return false;
    auto edge_ok = [](char c) { return is_ascii_lower(c) || is_ascii_digit(c); };
    // Each label must begin and end with a lowercase letter or digit, so "com.-qvb" fails. This
    // also refuses a capital first letter, which the is_ascii_alpha test alone lets through.
    if (!edge_ok(label.front()) || !edge_ok(label.back())) return false;
    start = end + 1;
  }
  return true;
}

Error invalid_universal_name(std::string_view value, std::string_view place) {
  return Error("ZUNO appUniversalName must be lowercase letters, numbers, or hyphens and start with a letter or "
               "number; got " + debug_quoted(value) + " " + std::string(place));
}

Error invalid_native_url_scheme(std::string_view value, std::string_view place) {
  return Error("ZUNO nativeUrlScheme must be a reverse-DNS private-use URL scheme such as com.vantrel.qvb; got " +
               debug_quoted(value) + " " + std::string(place));
}

}  // namespace zuno::shell
