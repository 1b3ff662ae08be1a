// The identity app, found and started in the background before a consumer app asks its broker for a code, so that
// the broker is there to answer. ZUNO_VANTREL_ID_PATH names its executable, or an app folder this shell runs.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace morva::host {

struct IdentityAppCommand {
  std::filesystem::path executable;
  std::string folder;  // the app folder the shell runs, when the identity app is one
};

// From ZUNO_VANTREL_ID_PATH, read from this process's environment: an existing file, or an existing folder run by
// this process's own executable. Nothing otherwise.
[[nodiscard]] std::optional<IdentityAppCommand> find_identity_app();

// This process's environment without MORVA_, ZUNO_ and VITE_ names, with MORVA_ZUNO_BACKGROUND_LAUNCH=1.
[[nodiscard]] std::vector<std::string> identity_app_environment(char** environment);

// True when the identity app runs afterwards: it was found running, or it was started now.
[[nodiscard]] bool launch_identity_app();

}  // namespace morva::host
