// The app's MCP state: one client per SoR, the tools that need the user's confirmation, the cached catalogue of
// every SoR's tools with its revision, and one listener thread per SoR that keeps the server's listening stream
// open and feeds the signals.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "host-functions/mcp/egress.h"
#include "host-functions/mcp/listen.h"

namespace morva::host {

enum class ListenerStatus { Running, NoStream, Failed };

struct ListenerEntry {
  std::shared_ptr<std::atomic<bool>> stop = std::make_shared<std::atomic<bool>>(false);
  std::shared_ptr<base::Locked<ListenerStatus>> status =
      std::make_shared<base::Locked<ListenerStatus>>(ListenerStatus::Running);
  std::optional<std::thread> thread;
};

// Starts a named thread; the system may refuse (std::system_error).
using ThreadStarter = std::function<std::thread(const std::string& name, std::function<void()> body)>;
[[nodiscard]] std::thread start_named_thread(const std::string& name, std::function<void()> body);

enum class ConfirmationNeed { Unknown, No, Yes };

// Built once per page from the manifest; released with the page's host functions, which stops and joins every
// listener first.
struct McpAppState {
  McpAppState(std::vector<SorRow> sors, McpEgressRule egress) : sors(std::move(sors)), egress(std::move(egress)) {}
  ~McpAppState();
  McpAppState(const McpAppState&) = delete;
  McpAppState& operator=(const McpAppState&) = delete;

  const std::vector<SorRow> sors;  // manifest order
  const McpEgressRule egress;
  base::Locked<std::map<std::string, std::shared_ptr<McpClient>>> clients;
  base::Locked<std::map<std::string, std::map<std::string, bool>>> confirmations;
  base::Locked<std::map<std::string, std::vector<base::json::Json>>> tool_cache;
  base::Locked<std::map<std::string, ListenerEntry>> listeners;
  const std::shared_ptr<McpSignals> signals = std::make_shared<McpSignals>();
  std::chrono::milliseconds reconnect_delay{3000};
  std::chrono::milliseconds poll_interval{250};
  ThreadStarter start_thread = start_named_thread;
};

[[nodiscard]] std::expected<SorRow, HostError> resolve_sor(const McpAppState& state, std::string_view id);
[[nodiscard]] std::shared_ptr<McpClient> egress_client(McpAppState& state, const SorRow& row);

void record_tool_confirmations(McpAppState& state, const std::string& sor_id, const std::vector<base::json::Json>& tools);
[[nodiscard]] ConfirmationNeed tool_requires_confirmation(McpAppState& state, const std::string& sor_id,
                                                          const std::string& name);
// The SoR's whole tool list (with the renewal), its confirmation flags recorded.
[[nodiscard]] std::expected<std::vector<base::json::Json>, HostError> list_sor_tools(McpAppState& state,
                                                                                   HostSession& session,
                                                                                   const SorRow& row,
                                                                                   std::string_view operation);

// {"revision", "entries", "errors"}: every SoR's cached tools, fetching the stale and the uncached first.
[[nodiscard]] base::json::Json build_catalog(McpAppState& state, HostSession& session);

// Starts the SoR's listener when the user's session has a bearer for it and it has none, or its last one failed.
void ensure_listener(McpAppState& state, HostSession& session, const SorRow& row);
void start_mcp_listener(McpAppState& state, const std::string& sor_id, std::shared_ptr<McpClient> client,
                        std::string token);
[[nodiscard]] std::optional<ListenerStatus> listener_status(McpAppState& state, const std::string& sor_id);

}  // namespace morva::host
