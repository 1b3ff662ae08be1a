// The shell's side of serving an app to agents: `mcp-stdio` and `mcp-socket` (the app's page without a window,
// served on the main thread), and the attach endpoint a window launch binds beside the window.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "morva-base/error.h"

namespace morva::scene {
class AgentBridge;
}

namespace zuno::shell {

// Newline-delimited JSON-RPC on standard input and output until standard input ends. Standard output carries the
// answer lines only: everything else the process prints goes to standard error.
[[nodiscard]] morva::base::Result<void> serve_mcp_stdio(const std::string& path);
// The same server for same-user peers on the local socket named after the app that registered actions, one peer
// after another.
[[nodiscard]] morva::base::Result<void> serve_mcp_socket(const std::string& path);

// The manifests that may name a window's attach endpoint, in order: the development manifest alone, or for a built
// app in folder D, D's parent's "zuno-package.json" (when D has a parent), then D's.
[[nodiscard]] std::vector<std::filesystem::path> attach_candidates(const std::filesystem::path& app_folder);

// Binds the attach endpoint for the first candidate with an "appId" and starts "mcp-attach-accept"; reports on
// standard error and never fails the launch. The window's bridge over the endpoint, or none when not serving.
[[nodiscard]] std::unique_ptr<morva::scene::AgentBridge> bind_attach_socket(
    const std::vector<std::filesystem::path>& candidates);

}  // namespace zuno::shell
