// The first document a window shows: a view package named on the command line or in the configuration, else the
// blank host document (whose start URL then opens as a web page).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "morva-base/error.h"
#include "morva-scene/views/view_render.h"

namespace morva::scene {

// The package the command line names: the program's arguments without the program name.
struct CommandLinePackage {
  std::optional<std::string> url;
  std::optional<std::string> path;
  friend bool operator==(const CommandLinePackage&, const CommandLinePackage&) = default;
};
[[nodiscard]] CommandLinePackage command_line_package(const std::vector<std::string>& args);

// The program's arguments without its name, as the system started it.
[[nodiscard]] std::vector<std::string> process_arguments();

enum class FirstDocumentKind { LoadedPackage, BlankHostDocument };

struct FirstDocument {
  FirstDocumentKind kind = FirstDocumentKind::BlankHostDocument;
  std::string source;  // the URL or path of a loaded package; empty for the blank document
};

// Loads a view package from a URL or path: true when it loaded, false when the source holds no view package at
// all (an HTML app's folder, say), the error when a package is there but does not load.
using PackageLoader = std::function<base::Result<bool>(const std::string& source)>;

// Tries the command line's URL (a failure skips its path), else its path, else the configuration's package path,
// printing each failure; then the blank host document. A command-line source that holds no view package is
// passed over without a word (it is the app the page loader opens); the configuration's must hold one.
[[nodiscard]] FirstDocument choose_first_document(const CommandLinePackage& command_line,
                                                  const std::optional<std::string>& config_package_path,
                                                  const PackageLoader& load);

// Whether the source (a folder, or a file: URL naming one) holds a view package's manifest, MORVA.MANIFEST.json.
[[nodiscard]] bool names_view_package(const std::string& source);

// Loads a view package folder (a URL names a file: folder) with its entry point's view to be shown; the shell's
// loader of precompiled views.
[[nodiscard]] base::Result<LoadedView> load_first_view(const std::string& source);

}  // namespace morva::scene
