// host.fs: UTF-8 text files and folder listings under the app's file policy, and the desktop's pickers. Capability
// "host.fs".
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string_view>

#include "host-functions/host_call.h"
#include "host-functions/modules/fs/file_policy.h"
#include "platform/file_dialog/file_dialog.h"

namespace morva::host {

inline constexpr std::array<std::string_view, 5> kFsMethods = {"readTextFile", "writeTextFile", "listDir",
                                                               "pickOpenTextFile", "pickSaveTextFile"};
enum class FsMethod { ReadTextFile, WriteTextFile, ListDir, PickOpenTextFile, PickSaveTextFile };

struct FileModuleState {
  // None without a file-backed app root; the pickers work without it.
  std::optional<FileAccessPolicy> policy;
  std::shared_ptr<platform::FileOpenDialog> dialog;
};

[[nodiscard]] HostResult run_fs_method(FileModuleState& state, FsMethod method, const base::json::Json& args);

}  // namespace morva::host
