// Finding the files that drawing commands name by path (images, icons, masks): as given when absolute, else in the
// asset folders of ZOG_ASSETS_ROOT, the working folder, or the installed application's Resources folder.
#pragma once

#include <filesystem>
#include <vector>

namespace zog::draw {

// Whether the file system reports metadata for the path (links followed); false on any error.
[[nodiscard]] bool path_exists(const std::filesystem::path& path);

// First match wins: an existing absolute path; each folder R of ZOG_ASSETS_ROOT (a ':'-separated list) joined with
// the path, then with its file name alone; the path itself when it exists relative to the working folder; the
// Resources folder beside the executable's folder, joined the same two ways. A path found nowhere comes back
// unchanged.
[[nodiscard]] std::filesystem::path resolve_asset_path(const std::filesystem::path& path);

// The folders that lookup searches, in its order: each of ZOG_ASSETS_ROOT, the working folder, the Resources
// folder beside the executable's folder. A file found by `resolve_asset_path` outside all of them was named by
// an absolute path.
[[nodiscard]] std::vector<std::filesystem::path> asset_roots();

}  // namespace zog::draw
