// The MCP client proper: one record per server, session negotiation with the renewal of a session the server has
// forgotten, and the five methods the app reaches (tools/list with paging, tools/call, resources/read,
// resources/subscribe with the subscriptions restored on every new session). Every operation blocks its caller.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "host-functions/mcp/wire.h"
#include "morva-base/locked.h"

namespace morva::host {

inline constexpr std::string_view kOfferedProtocolVersion = "2025-06-18";
inline constexpr std::string_view kAcceptedOlderProtocolVersion = "2025-03-26";
// A listing longer than this many pages is refused: a server whose cursors never repeat cannot keep it going.
inline constexpr std::size_t kMaxToolListPages = 100;

// One per server of an app, shared by the host API and that server's listener thread.
struct McpClient {
  McpClient(std::string endpoint, McpEgressRule egress) : endpoint(std::move(endpoint)), egress(std::move(egress)) {}

  const std::string endpoint;
  const std::string client_name = "host-functions";
  const std::string client_version = "0.1.0";
  const std::chrono::seconds timeout{30};
  const McpEgressRule egress;
  // Held for the whole of an initialization, so that two threads never negotiate two sessions at once.
  base::Locked<std::optional<McpSession>> session;
  std::atomic<std::uint64_t> next_id{1};
  // The resource URIs the server accepted subscriptions to; never shrinks. Lock order: session, then this.
  base::Locked<std::set<std::string>> subscriptions;
};

using Bearer = std::optional<std::string>;

struct ToolCallResult {
  std::vector<base::json::Json> content;
  base::json::Json result;  // the whole result object, as received
  std::optional<base::json::Json> structured_content;
  bool is_error = false;
};

// The client's session, negotiated first when there is none.
[[nodiscard]] McpResult<McpSession> mcp_initialize(McpClient& client, const Bearer& bearer);
// One request on `session`; the reply's "result".
[[nodiscard]] McpResult<base::json::Json> mcp_request(McpClient& client, std::string_view method,
                                                      base::json::Json params, const McpSession& session,
                                                      const Bearer& bearer);
// mcp_initialize, then the request; a 404 on a session with an id renews the session once and sends it again.
[[nodiscard]] McpResult<base::json::Json> call_with_session(McpClient& client, std::string_view method,
                                                            const base::json::Json& params, const Bearer& bearer);
// Empties the client's session (the server has forgotten it).
void forget_session(McpClient& client);

[[nodiscard]] McpResult<std::vector<base::json::Json>> mcp_tools_list(McpClient& client, const Bearer& bearer);
[[nodiscard]] McpResult<ToolCallResult> mcp_tools_call(McpClient& client, const std::string& name,
                                                       base::json::Json arguments, const Bearer& bearer);
[[nodiscard]] McpResult<base::json::Json> mcp_resources_read(McpClient& client, const std::string& uri,
                                                             const Bearer& bearer);
[[nodiscard]] McpResult<base::json::Json> mcp_resources_subscribe(McpClient& client, const std::string& uri,
                                                                  const Bearer& bearer);

}  // namespace morva::host
