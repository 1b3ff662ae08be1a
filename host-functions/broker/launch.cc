/*
 * Finds the identity app through one environment variable and starts it detached unless it already
 * runs. The command found supplies the executable and folder for the running check, the arguments
 * and the working folder alike.
 */
#include "host-functions/broker/launch.h"

#include <unistd.h>

#include <string_view>

#include "morva-base/env.h"
#include "morva-base/log.h"
#include "platform/app_launch/app_launch.h"

// POSIX leaves the declaration of `environ` to the program.
extern char** environ;

namespace morva::host {

namespace fs = std::filesystem;

std::optional<IdentityAppCommand> find_identity_app() {
  const std::optional<std::string> named = base::env_trimmed("ZUNO_VANTREL_ID_PATH");
  if (!named || named->empty()) return std::nullopt;
  std::error_code error;
  // Resolves links and "..", and fails for a path that does not exist; the error code overload
  // reports this without throwing.
  const fs::path path = fs::canonical(*named, error);
  if (error) return std::nullopt;
  if (fs::is_regular_file(path, error)) return IdentityAppCommand{path, {}};
  if (fs::is_directory(path, error)) {
    // A folder is run by this process's own executable: "/opt/id" gives that executable with
    // "/opt/id" as its argument, while a file "/opt/id/app" runs itself with no folder.
    const fs::path shell = fs::read_symlink("/proc/self/exe", error);
    if (!error) return IdentityAppCommand{shell, path.string()};
  }
  return std::nullopt;
}

std::vector<std::string> identity_app_environment(char** environment) {
  std::vector<std::string> out;
  for (char** entry = environment; entry && *entry; ++entry) {
    const std::string_view pair(*entry);
    if (pair.starts_with("MORVA_") || pair.starts_with("ZUNO_") || pair.starts_with("VITE_")) continue;
    out.emplace_back(pair);
  }
  // Added after the filter, which would drop it for its MORVA_ prefix. A null environment yields
  // this entry alone.
  out.emplace_back("MORVA_ZUNO_BACKGROUND_LAUNCH=1");
  return out;
}

bool launch_identity_app() {
  const std::optional<IdentityAppCommand> app = find_identity_app();
  if (!app) return false;
  // Already running counts as success, so no second instance is started.
  if (platform::user_process_runs(app->executable, app->folder)) return true;
  std::vector<std::string> argv = {app->executable.string()};
  if (!app->folder.empty()) argv.push_back(app->folder);
  const fs::path folder = app->folder.empty() ? app->executable.parent_path() : fs::path(app->folder);
  base::Result<pid_t> started = platform::spawn_detached(argv, identity_app_environment(environ), folder);
  if (!started) base::write_stderr_line("[broker] could not start Vantrel ID: " + started.error().one_line());
  return started.has_value();
}

}  // namespace morva::host
