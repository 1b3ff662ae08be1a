// Where an app's file paths may lead: the app's file roots, the paths the user granted, and the rules that turn an
// app's path text into a file. host.fs, host.shell and host.process each hold one policy.
//
// Paths as apps write them: relative paths lie under the app file root ('/' and '\' both separate; a drive, a
// share, a leading separator or ".." is refused), "~" and "~/..." stand for the home folder, absolute paths (a
// leading '/') are taken as written but may not climb with "..". Roots and grants are compared as canonical paths,
// component by component; every file is then opened beneath the folder that covers it, so a link swapped in after
// the check cannot lead outside.
#pragma once

#include <expected>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host-functions/host_call.h"
#include "morva-base/locked.h"
#include "platform/unique_fd.h"

namespace morva::host {

// Asks the user whether the app may use a path outside its roots.
class FileGrantPrompter {
 public:
  virtual ~FileGrantPrompter() = default;
  // A copy of what the prompter has granted so far.
  [[nodiscard]] virtual std::vector<std::filesystem::path> granted_paths() = 0;
  // `asked` is the path as the app wrote it (expanded), `key` the path that would be granted (its canonical form);
  // true when the user said Yes, and `key` is then remembered.
  [[nodiscard]] virtual bool request_grant(const std::filesystem::path& asked, const std::filesystem::path& key) = 0;
};

// The granted paths of a policy, in the order granted; shared with whoever grants.
using FileGrants = base::Locked<std::vector<std::filesystem::path>>;

struct FileAccessPolicy {
  std::filesystem::path app_root;
  // Canonical folders, `app_root` first; a root that does not exist yet is its nearest existing ancestor's
  // canonical path with the rest appended.
  std::vector<std::filesystem::path> roots;
  std::shared_ptr<FileGrants> grants = std::make_shared<FileGrants>();
  std::shared_ptr<FileGrantPrompter> prompter;
  // Never reachable whatever the roots say: the user's own store of every app's secrets and grants.
  std::vector<std::filesystem::path> denied;
  // Never written: the files that decide the app's capabilities (its manifest, config and consent registry).
  std::vector<std::filesystem::path> write_denied;
};

// The policy over the page loader's file roots of `app_root` and `extra_roots` (already expanded), with nothing
// granted and no prompter.
[[nodiscard]] std::expected<FileAccessPolicy, HostError> file_access_policy_for(
    const std::filesystem::path& app_root, const std::vector<std::filesystem::path>& extra_roots);

[[nodiscard]] std::expected<std::filesystem::path, HostError> normalize_fs_path(std::string_view text);
[[nodiscard]] std::expected<std::filesystem::path, HostError> expand_fs_path(const FileAccessPolicy& policy,
                                                                             std::string_view text);
// What results call "path": the expanded absolute path for "~", "~/..." and absolute input, else the normalised
// relative path (not joined to the root).
[[nodiscard]] std::expected<std::filesystem::path, HostError> display_fs_path(const std::filesystem::path& app_root,
                                                                              std::string_view text);

[[nodiscard]] std::optional<std::filesystem::path> nearest_existing_ancestor(const std::filesystem::path& path);
// The canonical path when it exists, else its nearest existing ancestor's with the rest appended, else unchanged.
[[nodiscard]] std::filesystem::path grant_key_path(const std::filesystem::path& path);
[[nodiscard]] bool is_within_allowed_roots(const FileAccessPolicy& policy, const std::filesystem::path& path);

// Allows `path` (expanded) or fails "access to this path was not granted". A path lexically inside the roots is
// allowed here and never offered to the user (a link in it that leads out fails later, at the canonical check);
// anything else is offered once as its canonical form.
[[nodiscard]] std::expected<void, HostError> check_fs_grant(const FileAccessPolicy& policy,
                                                            const std::filesystem::path& path,
                                                            std::string_view operation);

enum class FsKind { File, Directory };
// The canonical path of the existing file or folder `text` names, allowed by the policy.
[[nodiscard]] std::expected<std::filesystem::path, HostError> resolve_fs_path(const FileAccessPolicy& policy,
                                                                              std::string_view text,
                                                                              std::string_view operation,
                                                                              FsKind expect);

// Opens `key` (an allowed canonical path, or for a new file its grant key) beneath the root or grant covering it.
// A walk that would leave that folder, or meets a link where none may be, fails "resolved path is outside the
// allowed file roots".
[[nodiscard]] std::expected<platform::UniqueFd, HostError> open_allowed(const FileAccessPolicy& policy,
                                                                       const std::filesystem::path& key, int flags,
                                                                       std::string_view operation);

// Writes `bytes` as the file `key` (its grant key), making missing folders beneath the covering root or grant and
// replacing the file whole. `shown` is the path errors name.
[[nodiscard]] std::expected<void, HostError> write_allowed(const FileAccessPolicy& policy,
                                                           const std::filesystem::path& key, std::string_view bytes,
                                                           const std::filesystem::path& shown,
                                                           std::string_view operation);

}  // namespace morva::host
