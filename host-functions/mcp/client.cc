/*
 * Sends MCP requests to one server and checks the shape of the answers. The method wrappers go
 * through call_with_session, which takes the cached session from mcp_initialize and posts through
 * mcp_request and exchange; the result travels back as a McpResult. The client record holds the
 * shared state: the session and the subscription set, each under its own lock, and an atomic id
 * counter. An initialization keeps the session lock across its network traffic, so other threads
 * wait there, while an ordinary request runs without it.
 */
#include "host-functions/mcp/client.h"

#include <nlohmann/json.hpp>
#include <spdlog/logger.h>

#include "morva-base/json/text.h"
#include "morva-base/log.h"

namespace morva::host {

using base::json::Json;

namespace {

spdlog::logger& client_log() { return base::logger("host_functions::mcp::client"); }

Json object_with(std::string_view key, Json value) {
  Json object = Json::object();
  object[std::string(key)] = std::move(value);
  return object;
}

// A notification passes expects_reply false with id 0, which no request gets, since next_id starts
// at 1.
McpResult<ExchangeOutcome> exchange(const McpClient& client, Json body, bool expects_reply, std::uint64_t id,
                                    const std::optional<McpSession>& session, const Bearer& bearer) {
  return mcp_exchange(ExchangeRequest{client.endpoint, client.timeout, std::move(body), expects_reply, id, session,
                                      bearer_authorization(bearer), client.egress});
}

// Puts a JSON-RPC error reply on the same error path as a failed exchange, so callers test one
// McpResult.
McpResult<Json> reply_value(JsonRpcReply reply) {
  if (reply.is_error) return std::unexpected(McpError::server(reply.code, std::move(reply.message)));
  return std::move(reply.result);
}

// Negotiates a new session with the session lock held by the caller.
McpResult<McpSession> negotiate(McpClient& client, const Bearer& bearer) {
  Json client_info = Json::object();
  client_info["name"] = client.client_name;
  client_info["version"] = client.client_version;
  Json params = Json::object();
  params["protocolVersion"] = kOfferedProtocolVersion;
  params["capabilities"] = Json::object();
  params["clientInfo"] = std::move(client_info);
  const std::uint64_t id = client.next_id.fetch_add(1);
  McpResult<ExchangeOutcome> outcome =
      exchange(client, jsonrpc_request(id, "initialize", std::move(params)), true, id, std::nullopt, bearer);
  if (!outcome) return std::unexpected(std::move(outcome.error()));
  MORVA_TRY_ASSIGN(const Json result, reply_value(std::move(outcome->reply)));
  // For a result that is no object the iterator is end(), and the test below returns before it is
  // dereferenced.
  const auto version = result.is_object() ? result.find("protocolVersion") : result.end();
  if (!result.is_object() || version == result.end() || !version->is_string()) {
    return std::unexpected(McpError::protocol("initialize result carries no protocolVersion"));
  }
  const std::string negotiated = version->get<std::string>();
  // The server may answer the offered 2025-06-18 with 2025-03-26 and the session goes on; another
  // string, such as 2024-11-05, ends in the protocol error.
  if (negotiated != kOfferedProtocolVersion && negotiated != kAcceptedOlderProtocolVersion) {
    return std::unexpected(McpError::protocol("server negotiated unsupported protocol version '" + negotiated + "'"));
  }
  // The id comes from the exchange, not from the JSON result. Only outcome->reply has been moved
  // from, so it is still intact here. Without an id, call_with_session does not renew.
  McpSession session{negotiated, outcome->captured_session_id};
  // Already sent on the new session. If it fails, no session is returned, so mcp_initialize stores
  // none and the next call negotiates again.
  MORVA_TRY(exchange(client, jsonrpc_notification("notifications/initialized", Json::object()), false, 0, session,
                     bearer));
  return session;
}

}  // namespace

McpResult<McpSession> mcp_initialize(McpClient& client, const Bearer& bearer) {
  // The guard lives until the function returns: a second thread waits through negotiation and
  // resubscription, then leaves with the stored session on the next line.
  auto held = client.session.lock();
  if (*held) return **held;
  MORVA_TRY_ASSIGN(McpSession session, negotiate(client, bearer));
  *held = session;
  // Every URI ever accepted is subscribed again on the new session.
  const std::set<std::string> uris = client.subscriptions.with([](const std::set<std::string>& set) { return set; });
  // The loop runs over a copy, so the subscriptions lock is not held while requests are on the
  // wire.
  for (const std::string& uri : uris) {
    // Uses mcp_request with the session in hand, because call_with_session would come back to the
    // session lock held here.
    McpResult<Json> restored = mcp_request(client, "resources/subscribe", object_with("uri", uri), session, bearer);
    // A failure is only logged and the session is still returned. The URI stays in the set, so the
    // next new session tries it again.
    if (!restored) {
      client_log().warn(
          "MCP: could not restore subscription to '{}' on the new session ({}); updates for it will not arrive until "
          "the session is renegotiated",
          uri, restored.error().to_string());
    }
  }
  return session;
}

McpResult<Json> mcp_request(McpClient& client, std::string_view method, Json params, const McpSession& session,
                            const Bearer& bearer) {
  // Concurrent callers get distinct ids without a lock; the same id goes into the body and to
  // exchange.
  const std::uint64_t id = client.next_id.fetch_add(1);
  // Only initialize sets the session id; one this answer carries is ignored.
  McpResult<ExchangeOutcome> outcome =
      exchange(client, jsonrpc_request(id, method, std::move(params)), true, id, session, bearer);
  if (!outcome) return std::unexpected(std::move(outcome.error()));
  return reply_value(std::move(outcome->reply));
}

// Leaves the subscriptions in place, which lets the next mcp_initialize restore them.
void forget_session(McpClient& client) { client.session.with([](std::optional<McpSession>& held) { held.reset(); }); }

// Takes params by const reference and copies them into each mcp_request, because the same request
// may be sent twice.
McpResult<Json> call_with_session(McpClient& client, std::string_view method, const Json& params, const Bearer& bearer) {
  MORVA_TRY_ASSIGN(const McpSession session, mcp_initialize(client, bearer));
  McpResult<Json> outcome = mcp_request(client, method, params, session, bearer);
  // A 404 counts as a forgotten session only if that session had an id; without one, and for
  // errors such as 500, the outcome goes back unchanged.
  if (outcome || !outcome.error().is_http(404) || !session.session_id) return outcome;
  forget_session(client);
  MORVA_TRY_ASSIGN(const McpSession renewed, mcp_initialize(client, bearer));
  // This outcome is final: a second 404 goes to the caller, so one call sends its request at most
  // twice.
  return mcp_request(client, method, params, renewed, bearer);
}

// Follows nextCursor page by page. The listing is all or nothing: an error on a later page
// discards the tools already gathered.
McpResult<std::vector<Json>> mcp_tools_list(McpClient& client, const Bearer& bearer) {
  std::optional<std::string> cursor;
  std::set<std::string> seen;
  std::vector<Json> tools;
  for (std::size_t page = 1;; ++page) {
    const Json params = cursor ? object_with("cursor", *cursor) : Json::object();
    MORVA_TRY_ASSIGN(const Json result, call_with_session(client, "tools/list", params, bearer));
    const auto listed = result.is_object() ? result.find("tools") : result.end();
    if (!result.is_object() || listed == result.end() || !listed->is_array()) {
      return std::unexpected(McpError::protocol("tools/list result has no tools array"));
    }
    tools.insert(tools.end(), listed->begin(), listed->end());
    const auto next = result.find("nextCursor");
    // A missing cursor and a null one both mean the last page.
    if (next == result.end() || next->is_null()) return tools;
    if (!next->is_string()) {
      return std::unexpected(McpError::protocol("tools/list nextCursor is not a string: " + base::json::to_text(*next)));
    }
    cursor = next->get<std::string>();
    // Compared with every earlier cursor, not just the previous one: for answers a, b, a the third
    // page ends the listing with an error.
    if (!seen.insert(*cursor).second) {
      return std::unexpected(McpError::protocol("tools/list pagination repeats cursor '" + *cursor + "'"));
    }
    // Reached only when the page just read names a successor. A listing of exactly 100 pages has
    // returned above, and page 101 is never requested.
    if (page == kMaxToolListPages) return std::unexpected(McpError::protocol("tools/list pagination exceeds 100 pages"));
  }
}

McpResult<ToolCallResult> mcp_tools_call(McpClient& client, const std::string& name, Json arguments,
                                         const Bearer& bearer) {
  Json params = Json::object();
  params["name"] = name;
  params["arguments"] = std::move(arguments);
  MORVA_TRY_ASSIGN(Json result, call_with_session(client, "tools/call", params, bearer));
  const auto content = result.is_object() ? result.find("content") : result.end();
  if (!result.is_object() || content == result.end() || !content->is_array()) {
    return std::unexpected(McpError::protocol("tools/call result has no content array"));
  }
  ToolCallResult call;
  // Copied rather than moved, because the whole result is handed over as well.
  call.content.assign(content->begin(), content->end());
  if (const auto structured = result.find("structuredContent"); structured != result.end()) {
    call.structured_content = *structured;
  }
  // An absent flag leaves is_error false. A true flag is still a successful McpResult: the
  // exchange worked and the tool reported a failure.
  if (const auto is_error = result.find("isError"); is_error != result.end()) {
    if (!is_error->is_boolean()) return std::unexpected(McpError::protocol("tools/call isError is not a boolean"));
    call.is_error = is_error->get<bool>();
  }
  // Must come last, since the iterators used above point into result.
  call.result = std::move(result);
  return call;
}

McpResult<Json> mcp_resources_read(McpClient& client, const std::string& uri, const Bearer& bearer) {
  return call_with_session(client, "resources/read", object_with("uri", uri), bearer);
}

McpResult<Json> mcp_resources_subscribe(McpClient& client, const std::string& uri, const Bearer& bearer) {
  MORVA_TRY_ASSIGN(Json result, call_with_session(client, "resources/subscribe", object_with("uri", uri), bearer));
  // Reached only after the server accepted, so a refused URI is not tried again on later sessions.
  // Subscribing twice to one URI leaves one entry.
  client.subscriptions.with([&](std::set<std::string>& set) { set.insert(uri); });
  return result;
}

}  // namespace morva::host
