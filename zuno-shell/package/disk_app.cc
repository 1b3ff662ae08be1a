/*
 * Discovers a built web app on disk and turns it into an AppLaunch, or into an error that names
 * the path it was given. discover_disk_app drives the rest: it settles the canonical app root and
 * its index page, parses that page for scripts and style sheets, and requires every local one to
 * be a file inside the root. Only then does it gather the app's identity from nearby manifests,
 * validate it, register the asset root and build the file URL. The steps run in that order and the
 * first failure ends them. DiskAppError carries the file and asset failures as typed values, while
 * identity failures are plain messages.
 */
#include "zuno-shell/package/disk_app.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <initializer_list>
#include <system_error>
#include <vector>

#include "morva-base/env.h"
#include "morva-base/error.h"
#include "morva-base/text.h"
#include "morva-base/url.h"
#include "morva-web/html/parsed_html.h"
#include "morva-web/util/text.h"

namespace zuno::shell {

namespace fs = std::filesystem;
using morva::base::debug_quoted;
using morva::base::Error;
using morva::base::fail;
using morva::base::Result;

// ---- DiskAppError ----------------------------------------------------------------------------------------------

namespace {
// Merges several lambdas into one callable for std::visit. An error kind without a matching lambda
// does not compile, so a new kind has to be given a text in both functions below.
template <typename... F>
struct Overloaded : F... {
  using F::operator()...;
};

// Paths in the debug form are quoted and escaped like strings, unlike those in message().
std::string quoted(const fs::path& path) { return debug_quoted(path.string()); }
}  // namespace

// The readable sentence for each error kind. A reference is shown as the page wrote it, next to
// the path it led to.
std::string DiskAppError::message() const {
  return std::visit(
      Overloaded{
          [](const ReadInput& e) { return "failed to read " + e.path.string() + ": " + e.source; },
          [](const MissingIndexHtml& e) {
            return "missing index.html for app root " + e.app_root.string() + " at " + e.index_html.string();
          },
          [](const InputFileMustBeIndexHtml& e) {
            return "direct ZUNO app file must be index.html: " + e.path.string();
          },
          [](const IndexHasNoParent& e) { return "index.html has no parent directory: " + e.path.string(); },
          [](const UnsupportedInputKind& e) { return "unsupported ZUNO app input kind: " + e.path.string(); },
          [](const MissingLocalAsset& e) {
            return "missing local asset '" + e.reference + "' resolved to " + e.resolved_path.string();
          },
          [](const AssetEscapesAppRoot& e) {
            return "local asset '" + e.reference + "' resolves outside app root " + e.app_root.string() + ": " +
                   e.resolved_path.string();
          },
          [](const InvalidLaunchUrl& e) {
            return "failed to create file URL for index.html at " + e.index_html.string();
          },
          [](const IndexEscapesAppRoot& e) {
            return "index.html at " + e.index_html.string() + " leads to " + e.resolved_path.string() +
                   ", outside the app folder " + e.app_root.string() +
                   ": the entry page must be a file inside the app folder";
          },
      },
      value_);
}

// The structured form, "Kind { field: value }", with all fields of the error kept apart by name.
std::string DiskAppError::debug_form() const {
  return std::visit(
      Overloaded{
          [](const ReadInput& e) {
            return "ReadInput { path: " + quoted(e.path) + ", source: " + debug_quoted(e.source) + " }";
          },
          [](const MissingIndexHtml& e) {
            return "MissingIndexHtml { app_root: " + quoted(e.app_root) + ", index_html: " + quoted(e.index_html) +
                   " }";
          },
          [](const InputFileMustBeIndexHtml& e) { return "InputFileMustBeIndexHtml { path: " + quoted(e.path) + " }"; },
          [](const IndexHasNoParent& e) { return "IndexHasNoParent { path: " + quoted(e.path) + " }"; },
          [](const UnsupportedInputKind& e) { return "UnsupportedInputKind { path: " + quoted(e.path) + " }"; },
          [](const MissingLocalAsset& e) {
            return "MissingLocalAsset { reference: " + debug_quoted(e.reference) +
                   ", resolved_path: " + quoted(e.resolved_path) + " }";
          },
          [](const AssetEscapesAppRoot& e) {
            return "AssetEscapesAppRoot { reference: " + debug_quoted(e.reference) +
                   ", resolved_path: " + quoted(e.resolved_path) + ", app_root: " + quoted(e.app_root) + " }";
          },
          [](const InvalidLaunchUrl& e) { return "InvalidLaunchUrl { index_html: " + quoted(e.index_html) + " }"; },
          [](const IndexEscapesAppRoot& e) {
            return "IndexEscapesAppRoot { index_html: " + quoted(e.index_html) + ", resolved_path: " +
                   quoted(e.resolved_path) + ", app_root: " + quoted(e.app_root) + " }";
          },
      },
      value_);
}

// ---- References in the index page -----------------------------------------------------------------------------

namespace {

// Holds the attribute texts untouched: remote references and repeats are still in here, and the
// caller filters them.
struct PageReferences {
  std::vector<std::string> scripts;      // each `script[src]`'s src, in document order
  std::vector<std::string> stylesheets;  // each `link[rel~="stylesheet"][href]`'s href, in document order
};

// Walks the parsed page with its own stack instead of recursion, so deeply nested markup cannot
// exhaust the call stack.
PageReferences collect_references(const std::string& html) {
  using morva::web::ParsedNode;
  using morva::web::ParsedNodeKind;
  PageReferences refs;
  const auto parsed = morva::web::ParsedHtml::parse(html);
  // Depth-first, children in order: document order. A template's contents are not part of the document tree
  // that selectors match, so they are not entered.
  std::vector<ParsedNode> stack{parsed.document()};
  while (!stack.empty()) {
    const ParsedNode node = stack.back();
    stack.pop_back();
    if (node.kind() == ParsedNodeKind::Element) {
      const std::string name = node.local_name();
      // A "template" element in another namespace, such as SVG, has no inert contents, so it is
      // entered like any other element.
      const bool html_element = node.element_namespace() == morva::web::ParsedNamespace::Html;
      if (name == "template" && html_element) continue;
      if (name == "script") {
        // A script without a src is inline and needs no file, so it is not recorded. The namespace
        // is not looked at, so a script inside SVG counts too.
        if (auto src = node.find_attribute("src")) refs.scripts.emplace_back(*src);
      } else if (name == "link") {
        auto rel = node.find_attribute("rel");
        auto href = node.find_attribute("href");
        // Both attributes are needed: a link with another rel, such as an icon, is no style sheet,
        // and without an href there is nothing to check.
        if (rel && href && morva::web::rel_has_stylesheet(*rel, html_element)) refs.stylesheets.emplace_back(*href);
      }
    } else if (node.kind() != ParsedNodeKind::Document) {
      // Text, comments and other kinds of node hold no references, so they are dropped without
      // looking at children.
      continue;
    }
    // Pushed last to first, because the stack hands back the newest entry: children a, b, c go on
    // as c, b, a and a is visited next. Errors depend on this order, as the first bad reference is
    // the one reported.
    for (size_t i = node.child_count(); i > 0; --i) stack.push_back(node.child(i - 1));
  }
  return refs;
}

// Puts the path as the caller gave it in front of the specific error, which may name a resolved
// path instead.
std::unexpected<Error> discovery_error(const fs::path& given, const DiskAppError& error) {
  return fail(error.to_error().context("failed to discover ZUNO disk app from " + given.string()));
}

// ---- Identity ---------------------------------------------------------------------------------------------------

struct Identity {
  // The one value a launch can do without; the other two are required.
  std::optional<std::string> product_name;
  std::optional<std::string> universal_name;
  std::optional<std::string> native_url_scheme;
  // Why a missing key may be missing: the key given a value that is not a string, or a manifest that did not read.
  std::optional<std::string> universal_name_fault;
  // Holds the first wrong-typed value met, and matters only if no manifest supplies the key in the
  // end.
  std::optional<std::string> native_url_scheme_fault;
  // The first manifest that was not valid JSON or not an object; later ones do not replace it.
  std::optional<std::string> unreadable;
  // Includes the optional product name, so the search goes on through the remaining manifests when
  // only that is missing.
  [[nodiscard]] bool complete() const { return product_name && universal_name && native_url_scheme; }
  // A fault of the key itself is more precise than an unreadable manifest, so it is preferred.
  // Nothing is returned when neither happened, and the key is then simply absent.
  [[nodiscard]] std::optional<std::string> fault_for(const std::optional<std::string>& key_fault) const {
    return key_fault ? key_fault : unreadable;
  }
};

// Lists manifests by precedence. For /srv/qvb/dist these are zuno-package.json in /srv/qvb and
// then in dist, followed by zuno.config.json in dist, /srv/qvb, /srv and "/". The package manifest
// beside the app folder therefore wins over one inside it, and both win over the project's
// configuration.
std::vector<fs::path> manifest_candidates(const fs::path& app_root) {
  std::vector<fs::path> candidates;
  if (app_root.has_relative_path()) candidates.push_back(app_root.parent_path() / "zuno-package.json");
  candidates.push_back(app_root / "zuno-package.json");
  fs::path folder = app_root;
  for (int i = 0; i < 4; ++i) {
    candidates.push_back(folder / "zuno.config.json");
    // The parent of "/" is "/" again, so going on would list the same file twice.
    if (!folder.has_relative_path()) break;  // the top of the file system
    folder = folder.parent_path();
  }
  return candidates;
}

// Where the JSON parser stopped in `text`: `byte` counts from 1, as the parser's errors give it; the line and
// column count from 1, the column in characters.
std::pair<std::size_t, std::size_t> line_and_column(std::string_view text, std::size_t byte) {
  const std::string_view before = text.substr(0, byte > 0 ? std::min(byte - 1, text.size()) : 0);
  const std::size_t line_start = before.rfind('\n') == std::string_view::npos ? 0 : before.rfind('\n') + 1;
  std::size_t column = 1;
  for (const char c : before.substr(line_start)) {
    // Skips UTF-8 continuation bytes (those of the form 10xxxxxx), so a two-byte letter moves the
    // column by one.
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++column;
  }
  return {static_cast<std::size_t>(std::ranges::count(before, '\n')) + 1, column};
}

// The first key of `keys` the manifest holds with a value that is not a string: "<key> must be a string in <path>".
std::optional<std::string> wrong_type(const nlohmann::json& manifest, const fs::path& path,
                                      std::initializer_list<const char*> keys) {
  // Follows the same "first key present decides" rule as manifest_identity_string, so the fault is
  // about the key that lookup stopped at. A blank string has the right type and is no fault.
  for (const char* key : keys) {
    const auto it = manifest.find(key);
    if (it == manifest.end()) continue;
    if (it->is_string()) return std::nullopt;
    return std::string(key) + " must be a string in " + path.string();
  }
  return std::nullopt;
}

// Manifests that do not parse, or give an identity key a value of the wrong type, are passed over; when the
// identity then lacks a key, what went wrong with them is the report, not the key's absence.
Identity read_identity(const fs::path& app_root) {
  // Each value is filled separately by the first manifest that offers a usable one, so the name
  // may come from one file and the scheme from another.
  Identity identity;
  for (const auto& candidate : manifest_candidates(app_root)) {
    auto text = morva::base::read_utf8_file(candidate.string());
    // A candidate that cannot be read is passed over without a note, since the list is of places
    // where a manifest may be.
    if (!text) continue;
    nlohmann::json manifest;
    try {
      manifest = nlohmann::json::parse(*text);
    } catch (const nlohmann::json::parse_error& error) {
      // Only the first failure is kept, which is the one in the manifest of highest precedence.
      if (!identity.unreadable) {
        const auto [line, column] = line_and_column(*text, error.byte);
        identity.unreadable = candidate.filename().string() + " is not valid JSON at line " + std::to_string(line) +
                              " column " + std::to_string(column) + ": " + candidate.string();
      }
      continue;
    }
    if (!manifest.is_object()) {
      if (!identity.unreadable) identity.unreadable = candidate.filename().string() + " must hold a JSON object: " +
                                                      candidate.string();
      continue;
    }
    if (!identity.product_name) {
      // No usable name compares unequal to the placeholder too; the assignment then just leaves
      // the field empty for the next manifest.
      auto name = manifest_identity_string(manifest, {"productName", "name"});
      // "zuno-app" is the scaffold's placeholder, not a name: a later manifest may still name the product.
      if (name != "zuno-app") identity.product_name = std::move(name);
    }
    if (!identity.universal_name) {
      static constexpr std::initializer_list<const char*> kKeys{"appUniversalName", "app_universal_name",
                                                                "universalName"};
      identity.universal_name = manifest_identity_string(manifest, kKeys);
      // The fault is noted even though a later manifest may still supply the key; the caller looks
      // at it only when the value is missing at the end.
      if (!identity.universal_name_fault) identity.universal_name_fault = wrong_type(manifest, candidate, kKeys);
    }
    if (!identity.native_url_scheme) {
      static constexpr std::initializer_list<const char*> kKeys{"nativeUrlScheme", "native_url_scheme"};
      identity.native_url_scheme = manifest_identity_string(manifest, kKeys);
      if (!identity.native_url_scheme_fault) identity.native_url_scheme_fault = wrong_type(manifest, candidate, kKeys);
    }
    if (identity.complete()) break;
  }
  return identity;
}

}  // namespace

bool is_local_asset_reference(std::string_view reference) {
  std::string_view text = morva::base::trim_ascii(reference);
  // The "//" test must come before the "/" test below, or a reference to another host would pass
  // for a path from the app root.
  if (text.empty() || text.starts_with('#') || text.starts_with("//")) return false;
  if (text.starts_with('/')) return true;
  for (std::string_view scheme : {"http:", "https:", "data:", "javascript:", "mailto:", "tel:"}) {
    if (morva::base::starts_with_ignoring_ascii_case(text, scheme)) return false;
  }
  // Catches the schemes that are not listed above but are written with "://".
  return text.find("://") == std::string_view::npos;
}

// Maps a reference to a real file and checks that it belongs to the app. The app root must already
// be canonical, as it is compared with a canonical path.
std::expected<LocalAsset, DiskAppError> resolve_local_asset(const fs::path& app_root, const fs::path& index_path,
                                                            std::string_view reference, LocalAssetKind kind) {
  std::string_view text = morva::base::trim_ascii(reference);
  // The query and fragment are not part of the file name: "app.js?v=3#x" becomes "app.js". Without
  // either, find_first_of gives npos and the whole text is kept.
  text = text.substr(0, text.find_first_of("?#"));

  fs::path joined;
  if (text.starts_with('/')) {
    // The leading slash is cut because joining with an absolute path discards the left side:
    // "/srv/qvb" / "/app.js" would be "/app.js" at the file system root.
    joined = app_root / text.substr(1);
  } else {
    fs::path base = index_path.has_relative_path() ? index_path.parent_path() : app_root;
    joined = base / text;
  }

  std::error_code ec;
  // A folder fails here as well, so a reference of only "?v=3", which resolves to the page's own
  // folder, is reported as missing.
  if (!fs::is_regular_file(joined, ec)) {
    return std::unexpected(DiskAppError::MissingLocalAsset{std::string(reference), joined});
  }
  // Containment is judged after links and ".." are resolved, so neither "../other.js" nor a link
  // inside the app can lead out of its root unnoticed.
  fs::path canonical = fs::canonical(joined, ec);
  if (ec) return std::unexpected(DiskAppError::ReadInput{joined, ec.message()});
  if (!morva::base::lies_inside(canonical, app_root)) {
    return std::unexpected(DiskAppError::AssetEscapesAppRoot{std::string(reference), canonical, app_root});
  }
  return LocalAsset{std::string(reference), std::move(canonical), kind};
}

// Accepts either the app folder or its index.html and brings both to the same pair of canonical
// root and index path. Nothing process-wide changes until the registration near the end.
Result<AppLaunch> discover_disk_app(const fs::path& path) {
  std::error_code ec;
  const fs::file_status status = fs::status(path, ec);
  if (ec) return discovery_error(path, DiskAppError::ReadInput{path, ec.message()});

  fs::path app_root;
  fs::path index_path;
  if (fs::is_directory(status)) {
    app_root = fs::canonical(path, ec);
    if (ec) return discovery_error(path, DiskAppError::ReadInput{path, ec.message()});
    index_path = app_root / "index.html";
  } else if (fs::is_regular_file(status)) {
    if (path.filename() != "index.html") {
      return discovery_error(path, DiskAppError::InputFileMustBeIndexHtml{path});
    }
    // The app folder is the one the named index.html sits in, whatever a link there leads to.
    const fs::path absolute = fs::absolute(path, ec);
    if (ec) return discovery_error(path, DiskAppError::ReadInput{path, ec.message()});
    if (!absolute.has_relative_path() || absolute.parent_path() == absolute) {
      return discovery_error(path, DiskAppError::IndexHasNoParent{absolute});
    }
    // The root has to be canonical for the containment checks below and for the split made by
    // register_app_asset_root.
    app_root = fs::canonical(absolute.parent_path(), ec);
    if (ec) return discovery_error(path, DiskAppError::ReadInput{path, ec.message()});
    index_path = app_root / "index.html";
  } else {
    return discovery_error(path, DiskAppError::UnsupportedInputKind{path});
  }

  // Needed for the folder case above, where the index path was only composed and not yet looked
  // at.
  if (!fs::is_regular_file(index_path, ec)) {
    return discovery_error(path, DiskAppError::MissingIndexHtml{app_root, index_path});
  }
  // Followed through its links, the entry page must still be a file of the app.
  const fs::path resolved_index = fs::canonical(index_path, ec);
  if (ec) return discovery_error(path, DiskAppError::ReadInput{index_path, ec.message()});
  if (!morva::base::lies_inside(resolved_index, app_root)) {
    return discovery_error(path, DiskAppError::IndexEscapesAppRoot{index_path, resolved_index, app_root});
  }
  auto html = morva::base::read_utf8_file(index_path.string());
  if (!html) return discovery_error(path, DiskAppError::ReadInput{index_path, html.error().message()});

  // Scripts first, then style sheets, each in document order; the first failure ends discovery.
  const PageReferences refs = collect_references(*html);
  // These count references, not distinct files: a script named twice counts twice, and remote ones
  // are not counted.
  size_t script_count = 0;
  size_t stylesheet_count = 0;
  // The order of the groups fixes which error appears: a missing script is reported even if a
  // missing style sheet stands earlier in the page.
  const std::array<std::pair<const std::vector<std::string>*, LocalAssetKind>, 2> groups{{
      {&refs.scripts, LocalAssetKind::Script},
      {&refs.stylesheets, LocalAssetKind::Stylesheet},
  }};
  for (const auto& [references, kind] : groups) {
    for (const auto& reference : *references) {
      if (!is_local_asset_reference(reference)) continue;
      auto asset = resolve_local_asset(app_root, index_path, reference, kind);
      if (!asset) return discovery_error(path, asset.error());
      // The conditional picks one of the two counters itself, not a copy, so the increment lands
      // in it.
      ++(kind == LocalAssetKind::Script ? script_count : stylesheet_count);
    }
  }

  const Identity identity = read_identity(app_root);
  // The universal name is settled before the scheme, so an app that lacks both hears about the
  // name first. A recorded fault replaces the advice to add the key, which would mislead when the
  // key is there but has the wrong type or its manifest did not parse.
  if (!identity.universal_name) {
    if (const std::optional<std::string> fault = identity.fault_for(identity.universal_name_fault)) return fail(*fault);
    return fail(
        "ZUNO app-shell launch requires appUniversalName. Add it to zuno.config.json next to your app project, for "
        "example: " + std::string(kIdentityExample) + ". App root: " + app_root.string());
  }
  // Checked after the search is over: an invalid name in an earlier manifest is an error and does
  // not fall back to a later file.
  if (!is_valid_universal_name(*identity.universal_name)) {
    return fail(invalid_universal_name(*identity.universal_name, "for " + app_root.string()));
  }
  if (!identity.native_url_scheme) {
    if (const std::optional<std::string> fault = identity.fault_for(identity.native_url_scheme_fault)) {
      return fail(*fault);
    }
    return fail(
        "ZUNO app-shell launch requires nativeUrlScheme for native OAuth callbacks. Add a reverse-DNS scheme to "
        "zuno.config.json, for example: " + std::string(kIdentityExample) + ". App root: " + app_root.string());
  }
  if (!is_reverse_dns_scheme(*identity.native_url_scheme)) {
    return fail(invalid_native_url_scheme(*identity.native_url_scheme, "for " + app_root.string()));
  }

  // Placed after the page, asset and identity checks, so that an app refused by them does not
  // replace the registration of an earlier one.
  if (auto registered = register_app_asset_root(app_root); !registered) {
    return fail(std::move(registered.error()).context("failed to register ZUNO media assets for " + app_root.string()));
  }

  // Built from the index path inside the app root, not from the file a link there leads to, so
  // relative references resolve from the app's folder.
  auto url = morva::base::Url::from_file_path(index_path.string());
  if (!url) {
    return fail(DiskAppError(DiskAppError::InvalidLaunchUrl{index_path})
                    .to_error()
                    .context("failed to create ZUNO launch URL for " + index_path.string()));
  }

  AppLaunch launch;
  // The root and index path are moved only here, after the last message that quotes them. The view
  // package flag and launch flags keep their defaults.
  launch.app_root = std::move(app_root);
  launch.index_path = std::move(index_path);
  launch.launch_url = url->href();
  launch.universal_name = std::move(*identity.universal_name);
  launch.native_url_scheme = std::move(*identity.native_url_scheme);
  launch.product_name = std::move(identity.product_name);
  launch.script_count = script_count;
  launch.stylesheet_count = stylesheet_count;
  return launch;
}

}  // namespace zuno::shell
