// The app asset runtime's registry: which app's files `zuno-asset:` URLs and media asset references resolve to.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "morva-base/error.h"
#include "morva-base/locked.h"

namespace morva::scene {

// The reader of one app's assets: its normalised asset prefix (the app root as a relative path).
struct AppAssetReader {
  std::string prefix;
};

struct AppAssetRegistry {
  std::shared_ptr<const AppAssetReader> reader;
  // The folder under which app asset paths are resolved to files.
  std::optional<std::filesystem::path> file_root;
};

// Locks the process-wide registry, creating it on first use; the lock is held while the handle lives.
[[nodiscard]] base::Locked<AppAssetRegistry>::Handle app_asset_registry();

// Normalises a relative asset path: trims white space and the slashes at both ends, drops empty and "." segments
// and joins the rest with "/". Refuses an empty path, an absolute or drive-rooted path and any ".." segment.
[[nodiscard]] morva::base::Result<std::string> join_app_root_path(std::string_view path);

}  // namespace morva::scene
