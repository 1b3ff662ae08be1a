/*
 * Decides which document the window shows first and loads it. The process's arguments are read
 * back from the kernel and reduced to at most one URL and one path. These are tried ahead of the
 * configured package, and the blank host document is what remains when nothing loads. The choice
 * reaches packages only through the loader passed in, while the functions at the end turn a source
 * into a folder on disk.
 */
#include "morva-scene/window/startup/first_document.h"

#include <filesystem>
#include <fstream>
#include <system_error>
#include <iterator>

#include "morva-base/log.h"
#include "morva-base/progress.h"
#include "morva-base/url.h"

namespace morva::scene {

using base::write_stderr_line;

// A first argument of `zuno` or `snapshot` yields neither URL nor path. The last `--url` wins, but
// the first bare argument does: `a --url u b` gives url `u` and path `a`.
CommandLinePackage command_line_package(const std::vector<std::string>& args) {
  CommandLinePackage found;
  if (!args.empty() && (args[0] == "zuno" || args[0] == "snapshot")) return found;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--url") {
      if (i + 1 < args.size()) found.url = args[++i];
    } else if (arg == "--") {
      // Overrides a bare path found earlier and accepts a name that starts with a dash: `a -- -b`
      // gives `-b`.
      if (i + 1 < args.size()) found.path = args[i + 1];
      break;
    } else if (!arg.starts_with('-')) {
      if (!found.path) found.path = arg;
    }
  }
  return found;
}

// The kernel separates arguments with NUL bytes, so spaces and empty arguments survive. The
// program name is dropped; an unreadable file gives an empty list.
std::vector<std::string> process_arguments() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> args;
  size_t start = 0;
  while (start < all.size()) {
    size_t end = all.find('\0', start);
    if (end == std::string::npos) end = all.size();
    args.emplace_back(all.substr(start, end - start));
    start = end + 1;
  }
  if (!args.empty()) args.erase(args.begin());
  return args;
}

FirstDocument choose_first_document(const CommandLinePackage& command_line,
                                    const std::optional<std::string>& config_package_path,
                                    const PackageLoader& load) {
  auto try_load = [&](const std::string& source, const std::string& failure_prefix, const char* fallback,
                      bool package_required) {
    auto loaded = load(source);
    if (loaded && *loaded) return true;
    // A command-line source that loads without error but holds no package is passed over silently;
    // a configured one is reported.
    if (loaded && !package_required) return false;
    write_stderr_line(failure_prefix + source + "': " +
                      (loaded ? std::string("no view package there (no MORVA.MANIFEST.json)") : loaded.error().render()));
    write_stderr_line(fallback);
    return false;
  };
  if (command_line.url) {
    if (try_load(*command_line.url, "✗ Failed to load package from CLI URL '", "Falling back to config or default...",
                 false)) {
      return {FirstDocumentKind::LoadedPackage, *command_line.url};
    }
  } else if (command_line.path) {
    // Tried only when no URL was given; a URL that fails goes straight to the configuration.
    if (try_load(*command_line.path, "✗ Failed to load package from CLI argument '",
                 "Falling back to config or default...", false)) {
      return {FirstDocumentKind::LoadedPackage, *command_line.path};
    }
  }
  if (config_package_path && !config_package_path->empty()) {
    base::progress_line("startup", "Loading IR package from config: " + *config_package_path);
    if (try_load(*config_package_path, "✗ Failed to load package from config '",
                 "Falling back to blank host document...", true)) {
      base::progress_line("startup", "✓ Successfully loaded package from config: " + *config_package_path);
      return {FirstDocumentKind::LoadedPackage, *config_package_path};
    }
  }
  base::progress_line("startup", "Loading blank host document...");
  return {};
}

namespace {

// A package source as a folder: a file: URL's path, or the text itself.
base::Result<std::string> package_folder(const std::string& source) {
  if (source.find(':') != std::string::npos && base::Url::can_parse(source)) {
    auto url = base::Url::parse(source);
    if (!url || url->protocol() != "file:") return base::fail("package URLs other than file: are not supported");
    return url->pathname();
  }
  return source;
}

}  // namespace

bool names_view_package(const std::string& source) {
  const auto folder = package_folder(source);
  if (!folder) return false;
  std::error_code ec;
  // With `ec`, a file system error reads as false instead of throwing.
  return std::filesystem::is_regular_file(std::filesystem::path(*folder) / "MORVA.MANIFEST.json", ec);
}

base::Result<LoadedView> load_first_view(const std::string& source) {
  MORVA_TRY_ASSIGN(const std::string folder, package_folder(source));
  return load_entry_view(folder);
}

}  // namespace morva::scene
