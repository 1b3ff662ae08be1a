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

// Loads a view package from a URL or path; the error says why not.
using PackageLoader = std::function<base::Result<void>(const std::string& source)>;

// Tries the command line's URL (a failure skips its path), else its path, else the configuration's package path,
// printing each attempt and failure; then the blank host document.
[[nodiscard]] FirstDocument choose_first_document(const CommandLinePackage& command_line,
                                                  const std::optional<std::string>& config_package_path,
                                                  const PackageLoader& load);

// Loads a view package folder (a URL names a file: folder) with its entry point's view to be shown; the shell's
// loader of precompiled views.
[[nodiscard]] base::Result<LoadedView> load_first_view(const std::string& source);

}  // namespace morva::scene
