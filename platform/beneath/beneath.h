// Files opened beneath a folder the caller holds open, so that a link or a folder swapped in after a path was
// checked cannot lead the open anywhere else: every name is resolved by the kernel from that folder, and a walk
// that would leave it fails with EXDEV (ELOOP for a link where none may be).
#pragma once

#include <sys/types.h>

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/unique_fd.h"

namespace platform {

template <class T>
using FdResult = std::expected<T, std::error_code>;

// How links below the anchor are taken: followed while they stay beneath it, or refused outright (for a path that
// was canonical when it was checked, so any link in it was planted since).
enum class LinkRule { StayBeneath, NoLinks };

// The folder itself, as an anchor for the operations below; a link in its place is refused.
[[nodiscard]] FdResult<UniqueFd> open_anchor(const std::filesystem::path& folder);

// openat2 of `relative` (no leading '/', no ".."; empty or "." is the anchor itself) beneath `anchor`. `flags` are
// open(2) flags; O_CLOEXEC is always added.
[[nodiscard]] FdResult<UniqueFd> open_beneath(int anchor, const std::filesystem::path& relative, int flags,
                                              LinkRule rule, mode_t mode = 0);

// Each folder of `relative` beneath `anchor`, made when missing (mode 0777 less the umask): the last one, open.
[[nodiscard]] FdResult<UniqueFd> make_folders_beneath(int anchor, const std::filesystem::path& relative,
                                                      LinkRule rule);

// `bytes` as the file `name` of the open folder: written to a fresh name beside it (O_EXCL | O_NOFOLLOW), then
// renamed over `name`, which replaces a link of that name instead of following it.
[[nodiscard]] FdResult<void> replace_file_in(int folder, const std::string& name, std::string_view bytes);

// Everything left to read from `fd`.
[[nodiscard]] FdResult<std::string> read_all(int fd);

enum class EntryKind { File, Directory, Link };
struct FolderEntry {
  std::string name;
  EntryKind kind = EntryKind::File;
};
// The entries of the open folder `folder` in listing order, "." and ".." left out; nothing is followed.
[[nodiscard]] FdResult<std::vector<FolderEntry>> list_folder(int folder);

}  // namespace platform
