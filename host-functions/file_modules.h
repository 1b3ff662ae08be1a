// The page's file-backed modules: host.fs with the user's grants and its grant question, host.shell with its job
// registry and host.process with the page's child process registry, each with a file policy of its own over the
// app file root and the app's declared roots.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>

#include "host-functions/host_call.h"
#include "host-functions/modules/fs_grants/file_grants.h"
#include "morva-scene/page/runtime/page_lifecycle.h"

namespace morva::host {

struct FileModuleSeams {
  // Asks the user about a path outside the roots; the desktop's message box unless replaced.
  YesNoQuestion grant_question = message_box_question();
  std::shared_ptr<platform::FileOpenDialog> dialog;  // the desktop's when empty
};

// Fills the fs, shell and process slots of `context`. Without `app_root` host.fs keeps only its pickers and the
// other two stay empty; a root that fails its check leaves that module without its policy. Answers the registry
// of the children host.process starts (none without a process module).
std::shared_ptr<scene::ChildProcessRegistry> build_file_modules(HostCallContext& context, std::string_view page_url,
                                                                const std::optional<std::filesystem::path>& app_root,
                                                                FileModuleSeams seams = {});

}  // namespace morva::host
