// Test support: the npm packages a test needs, installed from the lock file kept beside the test into a folder of
// the build on first use, so that a fresh machine fetches them once and later runs reuse them.
#pragma once

#include <filesystem>
#include <string>

namespace morva::base::testing {

// Copies `manifest_dir`'s package.json and package-lock.json into `folder` and runs `npm ci` there unless
// `folder / installed_file` exists already. Tests of several processes may ask at once: `npm ci` empties
// node_modules before it fills it, so one installs while the others wait for it. Gives the empty text, or what
// went wrong.
[[nodiscard]] std::string install_npm_packages(const std::filesystem::path& manifest_dir,
                                               const std::filesystem::path& folder,
                                               const std::filesystem::path& installed_file);

}  // namespace morva::base::testing
