// The app's systems of record ("SoRs", the manifest's mcp.sors rows) and the way out to them: the registry's
// validation, the bearer chosen by a row's audience from the user's session (tokens never reach the app's
// scripts), and the one renewal of that session when a server answers 401.
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "host-functions/host_call.h"
#include "host-functions/mcp/client.h"

namespace morva::host {

struct SorRow {
  std::string id;
  std::string endpoint;  // exactly as written
  std::string audience;
  std::string scope_family;
};

// The rows of the manifest's `mcp` section, in order. An endpoint must be https, or http to a loopback host:
// the user's bearer goes with every request, and must not cross the network in the clear.
[[nodiscard]] std::expected<std::vector<SorRow>, HostError> parse_mcp_sors(const base::json::Json& section);

// The access token for the row's audience, or why there is none.
[[nodiscard]] std::expected<std::string, HostError> sor_bearer(HostSession& session, const SorRow& row,
                                                               std::string_view operation);

// OperationFailed with the MCP error's whole text.
[[nodiscard]] HostError mcp_host_error(std::string_view operation, const McpError& error);

template <class T>
using McpOperation = std::function<McpResult<T>(McpClient&, const Bearer&)>;

// Runs `run` with the row's bearer; a 401 renews the user's session once and runs it again with the new bearer.
template <class T>
[[nodiscard]] std::expected<T, HostError> with_renewed_session(McpClient& client, HostSession& session,
                                                               const SorRow& row, std::string_view operation,
                                                               const McpOperation<T>& run) {
  MORVA_TRY_ASSIGN(const std::string token, sor_bearer(session, row, operation));
  McpResult<T> first = run(client, token);
  if (first) return std::move(*first);
  if (!first.error().is_http(401)) return std::unexpected(mcp_host_error(operation, first.error()));
  MORVA_TRY_ASSIGN(const bool renewed, session.refresh_token_set());
  if (!renewed) {
    return std::unexpected(
        HostError::operation_failed(operation, "the KYX session expired and could not be renewed — login again"));
  }
  MORVA_TRY_ASSIGN(const std::string fresh, sor_bearer(session, row, operation));
  McpResult<T> second = run(client, fresh);
  if (!second) return std::unexpected(mcp_host_error(operation, second.error()));
  return std::move(*second);
}

}  // namespace morva::host
