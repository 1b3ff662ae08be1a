// The host side of one page runtime: the app's profile and consents, the granted capabilities, the environment
// map, then the `__morva_host_call` native (which owns the page's HostCallContext) and the host API script, which
// builds `host` on top of it.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host-functions/host_call.h"
#include "morva-base/error.h"
#include "morva-js/engine_runtime/script_engine.h"
#include "morva-scene/page/runtime/web_page_runtime.h"

namespace morva::host {

// The context of the page at `page_url` and what its profile came with: one search of the app's files per page.
struct PageHostState {
  std::shared_ptr<HostCallContext> context;
  bool registry_found = false;
  std::optional<std::filesystem::path> app_file_root;
  std::shared_ptr<scene::ChildProcessRegistry> child_processes;
};

// Builds the context. `runtime_granted` are capabilities the runtime grants the page on its own. Fails only when
// the environment map breaks the key rule.
[[nodiscard]] base::Result<PageHostState> build_host_call_context(std::string_view page_url,
                                                                  const std::vector<std::string>& runtime_granted);

// Builds the context, installs the native and the scripts into `engine` and refills the engine's shared capability
// set. A failed evaluation fails the page's construction.
[[nodiscard]] base::Result<scene::HostInstallResult> install_host_functions(
    js::ScriptEngine& engine, std::string_view page_url, const std::vector<std::string>& runtime_granted = {});

// Makes `install_host_functions` the page construction's host API step.
void install_host_api_step();

}  // namespace morva::host
