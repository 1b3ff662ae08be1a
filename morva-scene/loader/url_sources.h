// Where a URL the window is asked to show comes from: a web page the page loader fetches in the background, or a
// document the shell builds itself from a precompiled view package (the internal morva:// pages, ir://, file:// and
// folder packages, the sample and test packages, the settings page, the blank document). A package URL always gives
// something to show: every failure on the way becomes the load-error document.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "morva-base/error.h"
#include "morva-ir/package.h"
#include "morva-net/http_client.h"

namespace morva::scene {

// A document the shell built itself in memory (blank, settings, load error).
struct BuiltInSource {
  friend bool operator==(const BuiltInSource&, const BuiltInSource&) = default;
};
// The folder a package was read from, as it was named.
struct PathSource {
  std::string folder;
  friend bool operator==(const PathSource&, const PathSource&) = default;
};
// A web page the page loader turned into a document.
struct UrlSource {
  std::string url;
  friend bool operator==(const UrlSource&, const UrlSource&) = default;
};
// Where the shown document came from; a reload goes back there.
using DocumentSource = std::variant<PathSource, BuiltInSource, UrlSource>;

struct LoadedIrDocument {
  ir::IrPackage package;
  ir::DataDocument entry_data;
  ir::IrViewDocument entry_view;
  DocumentSource source;
};

// about:blank, a URL a registered page source accepts, or a URL of the http, https, file or zuno-asset scheme.
[[nodiscard]] bool is_web_url(std::string_view url);
[[nodiscard]] bool has_registered_page_source(std::string_view url);

// The package document a URL names, or nothing when the URL is not a package URL (the caller treats it otherwise).
// Schemes match in any case; paths and names are compared exactly.
[[nodiscard]] std::optional<LoadedIrDocument> try_load_ir_from_url(std::string_view url);

// "examples/{name}", else "examples/sample_{name}", relative to the working folder.
[[nodiscard]] base::Result<LoadedIrDocument> load_sample_package(std::string_view name);

// A white page with nothing on it.
[[nodiscard]] base::Result<LoadedIrDocument> blank_document();

// The page shown when a package URL cannot be shown: the URL and the reason on one line. Clears the active package
// root and sets the shell title to "Load Error". Never fails.
[[nodiscard]] LoadedIrDocument load_error_document(std::string_view url, std::string_view reason);

// The reason as the error page shows it: line breaks and runs of white space become single spaces, trimmed, and cut
// to 700 characters (Unicode scalar values) followed by "..." when longer.
[[nodiscard]] std::string clean_load_error_reason(std::string_view reason);

// The built-in settings page for `url`, or the load-error document when its documents do not pass the checks.
[[nodiscard]] LoadedIrDocument load_settings_package(std::string_view url);

// Blocking: web URLs (http, https, about:blank, a registered page source) through the page loader on this thread,
// the internal schemes through `try_load_ir_from_url`, anything else as a package folder.
[[nodiscard]] base::Result<LoadedIrDocument> load_document_for_url(const net::HttpClient& client, std::string_view url);

}  // namespace morva::scene
