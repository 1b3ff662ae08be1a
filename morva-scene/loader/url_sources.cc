/*
 * Sorts a URL by its prefix and turns it into a document ready to show, mostly by loading a
 * package folder. The folder routes share one sequence: load the package, look up its entry
 * documents, set the active package root, then move everything into a `LoadedIrDocument`. The root
 * is process state outside the document, so the order matters: it is set only once the lookup has
 * succeeded, and read before the package is moved. Failures take two forms: `try_load_ir_from_url`
 * turns them into an error page, while the functions returning `base::Result` hand the error to
 * their caller.
 */
#include "morva-scene/loader/url_sources.h"

#include <filesystem>
#include <system_error>
#include <utility>

#include <nlohmann/json.hpp>

#include "morva-base/json/json.h"
#include "morva-base/log.h"
#include "morva-base/progress.h"
#include "morva-base/shell_slots.h"
#include "morva-base/text.h"
#include "morva-base/url.h"
#include "morva-scene/loader/page_loader.h"

namespace morva::scene {

namespace fs = std::filesystem;

namespace {

using base::write_stderr_line;

bool is_folder(const fs::path& path) {
  // With an error code the test does not throw on a file system error; a path that is missing or
  // cannot be examined counts as no folder.
  std::error_code error;
  return fs::is_directory(path, error);
}

// The lines and details a failed package folder gives, by the way the URL named it.
struct FolderMessages {
  // The reason is appended directly to each of these texts, so each must end with its own ": ".
  // The `printed` ones go to standard error and the `detail` ones onto the error page.
  std::string load_printed;
  std::string load_detail;
  std::string entries_printed;
  std::string entries_detail;
};

// A package folder named by a URL: its document with the package root set, or the load-error document.
LoadedIrDocument package_folder_document(std::string_view url, const std::string& folder,
                                         const FolderMessages& messages, const std::string& loaded_line) {
  auto package = ir::load_package(folder);
  if (!package) {
    const std::string error = package.error().one_line();
    write_stderr_line(messages.load_printed + error);
    return load_error_document(url, messages.load_detail + error);
  }
  auto entries = lookup_entry_documents(*package);
  if (!entries) {
    const std::string error = entries.error().one_line();
    write_stderr_line(messages.entries_printed + error);
    return load_error_document(url, messages.entries_detail + error);
  }
  // Reached only when both steps have succeeded, so a broken package does not become the active
  // root.
  base::set_active_package_root(package->root);
  // An empty `loaded_line` means that nothing is reported on success.
  if (!loaded_line.empty()) base::progress_line("ir", loaded_line);
  return LoadedIrDocument{std::move(*package), std::move(entries->first), std::move(entries->second),
                          PathSource{folder}};
}

// Prints nothing itself: `load_sample_package` already writes a line when a folder it found fails
// to load. A name with no folder is reported on the error page alone.
LoadedIrDocument sample_or_error(std::string_view url, std::string_view name) {
  auto sample = load_sample_package(name);
  if (sample) return std::move(*sample);
  return load_error_document(
      url, "Failed to load sample package '" + std::string(name) + "': " + sample.error().one_line());
}

// The second '/'-separated segment of `path`, empty when there is none.
std::string second_segment(std::string_view path) {
  // "sample/form/extra" gives "form", and further segments are ignored. A bare "sample/" gives an
  // empty name.
  const auto parts = base::split_at(path, '/');
  return parts.size() > 1 ? std::string(parts[1]) : std::string();
}

// Unlike `package_folder_document` this returns the error, which `internal_page` then wraps into
// the error page. The name "grid" means the folder examples/test_grid, relative to the working
// folder.
base::Result<LoadedIrDocument> load_test_package(std::string_view name) {
  const std::string folder = "examples/test_" + std::string(name);
  if (!is_folder(folder)) {
    return base::fail("unknown test package '" + std::string(name) + "': tried " + folder);
  }
  auto package = ir::load_package(folder);
  if (!package) {
    const std::string error = package.error().one_line();
    write_stderr_line("✗ Failed to load test package '" + std::string(name) + "': " + error);
    return base::fail("failed to load test package '" + std::string(name) + "': " + error);
  }
  auto entries = lookup_entry_documents(*package);
  if (!entries) {
    const std::string error = entries.error().one_line();
    write_stderr_line("✗ Failed to read entrypoint documents for test package '" + std::string(name) + "': " + error);
    return base::fail("failed to read entrypoint documents for test package '" + std::string(name) + "': " + error);
  }
  // A test package leaves the active package root as it was.
  base::progress_line("ir", "✓ Loaded test package: " + std::string(name) + " from " + folder);
  return LoadedIrDocument{std::move(*package), std::move(entries->first), std::move(entries->second),
                          PathSource{folder}};
}

LoadedIrDocument internal_page(std::string_view url, std::string_view path) {
  if (path.starts_with("sample/") || path.starts_with("samples/")) return sample_or_error(url, second_segment(path));
  if (path.starts_with("test/")) {
    const std::string name = second_segment(path);
    auto test = load_test_package(name);
    if (test) return std::move(*test);
    return load_error_document(url, "Failed to load test package '" + name + "': " + test.error().one_line());
  }
  if (path == "config" || path == "settings") {
    base::progress_line("ir", "[DEBUG] Loading config package for path: " + std::string(path));
    return load_settings_package(url);
  }
  // Several spellings lead to one sample; the name passed on, not the path, decides which folder
  // is loaded.
  if (path == "first-node" || path == "firstnode" || path == "showcase") return sample_or_error(url, "showcase");
  if (path == "webview") return sample_or_error(url, "webview");
  if (path == "form") return sample_or_error(url, "form");
  if (path == "package" || path == "sample-package" || path == "sample_package") return sample_or_error(url, "package");
  const std::string folder(path);
  return package_folder_document(url, folder,
                                 {"[ERROR] Failed to load package from path '" + folder + "': ",
                                  "Failed to load package from path '" + folder + "': ",
                                  "[ERROR] Failed to get entrypoint documents for '" + folder + "': ",
                                  "Failed to read entrypoint documents for '" + folder + "': "},
                                 "[DEBUG] Successfully loaded package from path: " + folder);
}

LoadedIrDocument scheme_folder(std::string_view url, std::string_view scheme, std::string_view rest) {
  const std::string folder(rest);
  const std::string named = std::string(scheme) + folder;
  return package_folder_document(url, folder,
                                 {"[ERROR] Failed to load package from " + named + ": ",
                                  "Failed to load package from '" + folder + "': ",
                                  "[ERROR] Failed to get entrypoint documents for " + named + ": ",
                                  "Failed to read entrypoint documents for '" + folder + "': "},
                                 "");
}

bool starts_with_scheme(std::string_view url, std::string_view prefix) {
  return base::starts_with_ignoring_ascii_case(url, prefix);
}

}  // namespace

bool has_registered_page_source(std::string_view url) { return registered_page_source(url) != nullptr; }

bool is_web_url(std::string_view url) {
  // These two tests come before parsing, so a registered source can accept a string that is not a
  // valid URL.
  if (url == "about:blank" || has_registered_page_source(url)) return true;
  auto parsed = base::Url::parse(url);
  if (!parsed) return false;
  const std::string& scheme = parsed->scheme();
  return scheme == "http" || scheme == "https" || scheme == "file" || scheme == "zuno-asset";
}

// An empty result means the URL is not for this function, not that loading failed. Once a branch
// has claimed the URL, a failure comes back as the error document inside the optional.
std::optional<LoadedIrDocument> try_load_ir_from_url(std::string_view url) {
  if (url == "about:blank" || has_registered_page_source(url)) return std::nullopt;
  if (starts_with_scheme(url, "morvap://")) {
    write_stderr_line("morvap:// URLs not supported (morva-server removed)");
    return std::nullopt;
  }
  if (starts_with_scheme(url, "morva://")) {
    const std::string_view path = url.substr(8);
    base::progress_line("ir", "[DEBUG] try_load_ir_from_url: morva:// URL with path='" + std::string(path) + "'");
    // These pages are not packages, so they are left to the caller.
    if (path == "home" || path.empty() || path == "lumo") return std::nullopt;
    return internal_page(url, path);
  }
  if (starts_with_scheme(url, "ir://")) return scheme_folder(url, "ir://", url.substr(5));
  if (starts_with_scheme(url, "file://")) return scheme_folder(url, "file://", url.substr(7));
  // Bare paths without a scheme. The last test accepts "/sample_" at any position, so a relative
  // path such as work/sample_a is taken as a folder as well.
  if (url.starts_with('/') || url.starts_with("examples/") || url.find("/sample_") != std::string_view::npos) {
    const std::string folder(url);
    return package_folder_document(url, folder,
                                   {"[ERROR] Failed to load package from '" + folder + "': ",
                                    "Failed to load package: ",
                                    "[ERROR] Failed to get entrypoint documents for '" + folder + "': ",
                                    "Failed to read entrypoint documents: "},
                                   "");
  }
  return std::nullopt;
}

base::Result<LoadedIrDocument> load_sample_package(std::string_view name) {
  // For "form" the order is examples/form, then examples/sample_form. The full name "sample_form"
  // also works, through the first candidate.
  const std::string candidates[] = {"examples/" + std::string(name), "examples/sample_" + std::string(name)};
  // Points into `candidates`, which lives until the function returns. The first existing folder is
  // final: if its package fails to load, the second candidate is not tried.
  const std::string* folder = nullptr;
  for (const std::string& candidate : candidates) {
    if (is_folder(candidate)) {
      folder = &candidate;
      break;
    }
  }
  if (!folder) {
    return base::fail("unknown sample package '" + std::string(name) + "': tried " + candidates[0] + ", " +
                      candidates[1]);
  }
  auto package = ir::load_package(*folder);
  if (!package) {
    const std::string error = package.error().one_line();
    write_stderr_line("✗ Failed to load sample package '" + std::string(name) + "': " + error);
    return base::fail("failed to load sample package '" + std::string(name) + "': " + error);
  }
  auto entries = lookup_entry_documents(*package);
  if (!entries) {
    const std::string error = entries.error().one_line();
    write_stderr_line("✗ Failed to read entrypoint documents for sample '" + std::string(name) + "': " + error);
    return base::fail("failed to read entrypoint documents for sample '" + std::string(name) + "': " + error);
  }
  // Showing a sample changes the active root, which `load_test_package` does not do.
  base::set_active_package_root(package->root);
  base::progress_line("ir", "✓ Loaded sample package: " + std::string(name) + " from " + *folder);
  return LoadedIrDocument{std::move(*package), std::move(entries->first), std::move(entries->second),
                          PathSource{*folder}};
}

base::Result<LoadedIrDocument> blank_document() {
  using base::json::Json;
  // The view is written as JSON and deserialized, so it takes the same path as a view read from
  // text. nlohmann reads a braced list of pairs that start with a string as an object, hence the
  // explicit `Json::array` for lists. "root" must match the id of the single node.
  const Json value{{"view_id", "blank"},
                   {"root", "blank-root"},
                   {"nodes", Json::array({Json{{"id", "blank-root"},
                                               {"type", "flex_container"},
                                               {"children", Json::array()},
                                               {"layout", {{"direction", "column"}}},
                                               {"background", {{"type", "solid"}, {"color", "#ffffff"}}}}})}};
  MORVA_TRY_ASSIGN(ir::IrViewDocument view, ir::IrViewDocument::deserialize(value));
  ir::DataDocument data;
  data.document_id = "blank";
  ir::IrPackage package = ir::empty_package();
  package.data_documents.emplace("data.json", data);
  package.view_documents.emplace("view.json", view);
  // `emplace` was given `data` and `view` as lvalues, so the package holds copies and the
  // originals can be moved out here. The active package root is left as it was.
  return LoadedIrDocument{std::move(package), std::move(data), std::move(view), BuiltInSource{}};
}

// A success can still be an error page: for internal schemes a broken package arrives as the
// load-error document, while a failing plain folder or web URL gives an error result.
base::Result<LoadedIrDocument> load_document_for_url(const net::HttpClient& client, std::string_view url) {
  const bool web = url == "about:blank" || has_registered_page_source(url) || starts_with_scheme(url, "http://") ||
                   starts_with_scheme(url, "https://");
  const bool internal = starts_with_scheme(url, "morva://") || starts_with_scheme(url, "ir://") ||
                        starts_with_scheme(url, "morvap://");
  if (!web && !internal) {
    // Whatever matched neither group is passed on whole as a folder name, and load errors are
    // returned without added context.
    const std::string folder(url);
    auto package = ir::load_package(folder);
    if (!package) return base::fail(std::move(package.error()));
    auto entries = lookup_entry_documents(*package);
    if (!entries) return base::fail(std::move(entries.error()));
    base::set_active_package_root(package->root);
    return LoadedIrDocument{std::move(*package), std::move(entries->first), std::move(entries->second),
                            PathSource{folder}};
  }
  if (web) {
    PageLoadResult result = load_page(client, std::string(url));
    if (result.package) {
      return LoadedIrDocument{std::move(result.package->package), std::move(result.package->entry_data),
                              std::move(result.package->entry_view), UrlSource{std::string(url)}};
    }
    // A page of markup is shown by the runner's web page path; it has no view package to build here.
    return base::fail(base::Error("the page loader gave no view package for the URL")
                          .context("failed to build native web IR package for '" + std::string(url) + "'"));
  }
  auto document = try_load_ir_from_url(url);
  if (!document) return base::fail("no IR package found for URL '" + std::string(url) + "'");
  return std::move(*document);
}

}  // namespace morva::scene
