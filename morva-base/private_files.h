// Files that other users of the machine must not plant, read or swap: a folder only this user can use, and a
// whole-file write that no other writer can race.
#pragma once

#include <filesystem>
#include <string_view>

#include "morva-base/error.h"

namespace morva::base {

// `folder` created with mode 0700 (its parents as needed); refused when it is a link, not a folder or another
// user's, and made 0700 when its mode is looser.
[[nodiscard]] Result<std::filesystem::path> open_private_folder(const std::filesystem::path& folder);

// Writes `bytes` to `target` so that a reader sees the old file or the whole new one: first to a name beside it that
// no other writer can guess or create first (O_EXCL | O_NOFOLLOW, mode 0600), then renamed over the target, which
// replaces whatever entry had the name, a link included, without following it.
[[nodiscard]] Result<void> write_file_atomically(const std::filesystem::path& target, std::string_view bytes);

}  // namespace morva::base
