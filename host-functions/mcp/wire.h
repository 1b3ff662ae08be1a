// The MCP client's wire layer: JSON-RPC 2.0 envelopes, the client's error value, and one Streamable HTTP exchange
// (a POST carrying one message, answered by a JSON body or by an event stream). Every exchange is one blocking
// call on the calling thread, through the process's HTTP client: no connection is kept from one to the next, no
// cookie is sent, no redirect is followed (a 3xx is an HTTP error), and the connection goes only to addresses the
// fetch guard approves for the app's document. (It holds JSON values whole: include it only in the MCP client.)
#pragma once

#include <nlohmann/json.hpp>

#include <chrono>
#include <expected>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host-functions/mcp/sse.h"
#include "morva-base/json/json.h"
#include "morva-net/http_client.h"
#include "morva-net/network_guard.h"

namespace morva::host {

// A JSON answer body may hold at most this many bytes.
inline constexpr std::size_t kMaxMcpBodyBytes = std::size_t{16} << 20;

// The session negotiated with one server.
struct McpSession {
  std::string protocol_version;
  std::optional<std::string> session_id;  // the server's "Mcp-Session-Id" answer to initialize
  friend bool operator==(const McpSession&, const McpSession&) = default;
};

// Every failure of the MCP client. Callers look at the kind and fields, never at the text.
struct McpError {
  enum class Kind { Transport, Http, Server, Protocol };
  Kind kind = Kind::Transport;
  std::uint16_t status = 0;  // Http
  std::int64_t code = 0;     // Server
  std::string text;          // the detail (Transport, Protocol) or the message (Http, Server)

  [[nodiscard]] static McpError transport(std::string detail) { return {Kind::Transport, 0, 0, std::move(detail)}; }
  [[nodiscard]] static McpError http(std::uint16_t status, std::string message) {
    return {Kind::Http, status, 0, std::move(message)};
  }
  [[nodiscard]] static McpError server(std::int64_t code, std::string message) {
    return {Kind::Server, 0, code, std::move(message)};
  }
  [[nodiscard]] static McpError protocol(std::string detail) { return {Kind::Protocol, 0, 0, std::move(detail)}; }

  [[nodiscard]] bool is_http(std::uint16_t wanted) const { return kind == Kind::Http && status == wanted; }
  // "MCP transport failure: …", "MCP endpoint returned HTTP 500: …", "MCP server error -32601: …",
  // "MCP protocol violation: …".
  [[nodiscard]] std::string to_string() const;
};

template <class T>
using McpResult = std::expected<T, McpError>;

// The reply to one request: its "result" value, or its error object read leniently.
struct JsonRpcReply {
  bool is_error = false;
  base::json::Json result;   // when not an error
  std::int64_t code = 0;     // when an error
  std::string message;       // when an error
};

// Where the client's connections may go: the fetch guard's address-space rules, applied for the app's own
// document space, with the addresses it approves pinned so that a second name lookup cannot lead elsewhere.
struct McpEgressRule {
  net::AddressSpace document_space = net::AddressSpace::Public;
  net::HostResolver resolver = net::system_resolver;
};

[[nodiscard]] base::json::Json jsonrpc_request(std::uint64_t id, std::string_view method, base::json::Json params);
[[nodiscard]] base::json::Json jsonrpc_notification(std::string_view method, base::json::Json params);
// The reply to request `expected_id`, or nothing when the message is something else (a notification, a server
// request, the reply to another id).
[[nodiscard]] std::optional<JsonRpcReply> jsonrpc_reply_result(const base::json::Json& message,
                                                               std::uint64_t expected_id);

// "Bearer {token}", the Authorization value of a request made with a bearer.
[[nodiscard]] std::optional<std::string> bearer_authorization(const std::optional<std::string>& token);

// The headers that follow Accept (and Content-Type) on every request: Authorization when a bearer is given, then
// with a session its "Mcp-Session-Id" (when it has one) and "MCP-Protocol-Version".
[[nodiscard]] std::vector<net::HttpHeader> session_headers(const std::optional<McpSession>& session,
                                                           const std::optional<std::string>& authorization);

// A client for one request to `endpoint`: only the request's own headers, no cookies, no redirects, no proxy,
// connections only to the addresses the guard approves. `overall` of zero sets no limit on the whole request.
[[nodiscard]] McpResult<net::HttpClient> mcp_http_client(const std::string& endpoint, const McpEgressRule& egress,
                                                         std::chrono::seconds connect, std::chrono::seconds overall);

// The Http error of a response outside 200..299, from its status and body text (or the reason it is unreadable).
[[nodiscard]] McpError mcp_error_from_response(int status, const std::optional<std::string>& body,
                                               const std::string& unreadable);

// An answer's body kept whole up to kMaxMcpBodyBytes: a JSON answer, or the body of an error status.
struct BoundedBody {
  std::string text;
  bool overflow = false;
  // Takes the chunk; false (and `overflow` set) when it would pass the bound.
  bool keep(std::string_view chunk);
  // The Http error of a status outside 200..299 with this body (or why it could not be read whole).
  [[nodiscard]] McpError http_error(int status, const std::optional<net::HttpError>& body_error) const;
};

// The JSON-RPC messages of the events that `chunk` completes; a message that is no JSON fails the stream.
[[nodiscard]] McpResult<std::vector<base::json::Json>> sse_messages(SseDecoder& decoder, std::string_view chunk);

struct ExchangeRequest {
  std::string endpoint;
  std::chrono::seconds timeout{30};
  base::json::Json body;
  bool expects_reply = true;  // false for notifications
  std::uint64_t id = 0;
  std::optional<McpSession> session;
  std::optional<std::string> authorization;
  McpEgressRule egress;
};

struct ExchangeOutcome {
  std::optional<std::string> captured_session_id;
  JsonRpcReply reply;  // empty for a notification
};

// One POST; never retried.
[[nodiscard]] McpResult<ExchangeOutcome> mcp_exchange(const ExchangeRequest& request);

}  // namespace morva::host
