/*
 * Turns a path from a drawing command into one that exists on disk, trying candidate folders in a
 * fixed order. The lookup and the list of roots share the same two folder helpers, so their orders
 * must change together. Nothing is cached: the environment, working folder and executable link are
 * read again on each call.
 */
#include "zog-draw/gpu/asset_paths.h"

#include <optional>
#include <string>
#include <system_error>

#include "morva-base/env.h"
#include "morva-base/text.h"
#include "morva-base/utf8.h"

namespace zog::draw {

namespace {

// R joined with the path, else R joined with its file name; none when neither exists.
std::optional<std::filesystem::path> find_under(const std::filesystem::path& folder,
                                                const std::filesystem::path& path) {
  // Joining an absolute path discards the folder, so with root /srv/assets a missing
  // /old/icons/a.png stays itself here and is found only by name, as /srv/assets/a.png.
  if (const auto joined = folder / path; path_exists(joined)) return joined;
  if (path.has_filename()) {
    if (const auto by_name = folder / path.filename(); path_exists(by_name)) return by_name;
  }
  return std::nullopt;
}

std::vector<std::filesystem::path> environment_roots() {
  std::vector<std::filesystem::path> folders;
  // A value that is not valid UTF-8 is ignored whole, as if unset.
  if (const auto roots = morva::base::env_raw("ZOG_ASSETS_ROOT"); roots && morva::base::is_valid_utf8(*roots)) {
    for (const std::string_view root : morva::base::split_at(*roots, ':')) {
      // Empty pieces are dropped, so "a::b" gives just a and b.
      if (!root.empty()) folders.emplace_back(root);
    }
  }
  return folders;
}

std::optional<std::filesystem::path> resources_folder() {
  std::error_code error;
  const auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error || !executable.has_parent_path() || !executable.parent_path().has_parent_path()) return std::nullopt;
  // For example, /opt/app/bin/tool gives /opt/app/Resources; the folder itself is not checked for
  // existence.
  return executable.parent_path().parent_path() / "Resources";
}

}  // namespace

bool path_exists(const std::filesystem::path& path) {
  std::error_code error;
  const auto status = std::filesystem::status(path, error);
  return !error && status.type() != std::filesystem::file_type::not_found;
}

std::filesystem::path resolve_asset_path(const std::filesystem::path& path) {
  if (path.is_absolute() && path_exists(path)) return path;
  for (const std::filesystem::path& root : environment_roots()) {
    if (auto found = find_under(root, path)) return *found;
  }
  // Tried after the environment folders, so a relative file there wins over one in the working
  // folder.
  if (path_exists(path)) return path;
  if (const auto resources = resources_folder()) {
    if (auto found = find_under(*resources, path)) return *found;
  }
  return path;
}

std::vector<std::filesystem::path> asset_roots() {
  std::vector<std::filesystem::path> roots = environment_roots();
  std::error_code error;
  // An unreadable working folder is left out rather than failing the list.
  if (auto working = std::filesystem::current_path(error); !error) roots.push_back(std::move(working));
  if (auto resources = resources_folder()) roots.push_back(std::move(*resources));
  return roots;
}

}  // namespace zog::draw
