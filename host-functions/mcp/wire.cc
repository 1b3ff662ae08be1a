/*
 * Carries one JSON-RPC message to an MCP server by POST and turns the answer into a reply or an
 * McpError. mcp_exchange obtains a client limited to the addresses the guard approved, then an
 * ExchangeReader takes the answer through two callbacks: the head settles how the body is read,
 * and the chunks are either collected or decoded as events. The verdict is drawn after send has
 * returned, because a failure can show in the head, in the body or in the connection. The other
 * functions build envelopes, headers and error values.
 */
#include "host-functions/mcp/wire.h"

#include <nlohmann/json.hpp>

#include <limits>

#include "morva-base/json/text.h"
#include "morva-base/text.h"
#include "morva-base/url.h"
#include "morva-net/loader_text.h"

namespace morva::host {

using base::json::Json;

namespace {

constexpr std::string_view kJsonType = "application/json";
constexpr std::string_view kEventStreamType = "text/event-stream";
// Spells out kMaxMcpBodyBytes, 16 << 20 = 16777216, so the text and the constant must change
// together.
constexpr std::string_view kBodyOverflow = "response body exceeds 16777216 bytes";

// The first header of that name as text; none when missing or not visible ASCII.
std::optional<std::string> header_text(const std::vector<net::HttpHeader>& headers, std::string_view name) {
  // The first header with the name decides: if its value is not visible ASCII the result is none,
  // and a later header of the same name is not tried.
  for (const auto& [key, value] : headers) {
    if (!base::equals_ignoring_ascii_case(key, name)) continue;
    if (!net::is_visible_ascii(value)) return std::nullopt;
    return value;
  }
  return std::nullopt;
}

// What the answer is being read as, decided when its head arrives.
enum class Reading { Nothing, ErrorBody, Json, EventStream, Framing };

// State of a single exchange. It holds the request by reference, so the request must outlive it.
// `reading` stays Nothing for a notification answered with a 2xx status.
struct ExchangeReader {
  const ExchangeRequest& request;
  Reading reading = Reading::Nothing;
  int status = 0;
  std::optional<std::string> session_id;
  std::string content_type;
  BoundedBody body;
  SseDecoder decoder;
  std::optional<JsonRpcReply> reply;
  std::optional<McpError> failure;

  bool on_head(int head_status, const std::vector<net::HttpHeader>& headers) {
    status = head_status;
    session_id = header_text(headers, "Mcp-Session-Id");
    content_type = header_text(headers, "Content-Type").value_or("");
    // Tested before expects_reply, so a notification refused with 404, say, still has its body
    // collected and ends as an Http error.
    if (status < 200 || status > 299) {
      reading = Reading::ErrorBody;
      return true;
    }
    // No body is wanted for a notification. False declines it, and outcome() then gives the
    // session id with an empty reply.
    if (!request.expects_reply) return false;
    // A prefix match, because parameters may follow the type, as in "application/json;
    // charset=utf-8".
    if (content_type.starts_with(kJsonType)) {
      reading = Reading::Json;
    } else if (content_type.starts_with(kEventStreamType)) {
      reading = Reading::EventStream;
    } else {
      reading = Reading::Framing;
      return false;
    }
    return true;
  }

  // Error and JSON bodies are collected whole for outcome() to parse, while events are decoded as
  // they arrive, so the exchange can end at the reply without waiting for the server to close the
  // stream.
  bool on_chunk(std::string_view chunk) {
    if (reading != Reading::EventStream) return body.keep(chunk);
    McpResult<std::vector<Json>> messages = sse_messages(decoder, chunk);
    if (!messages) {
      failure = std::move(messages.error());
      return false;
    }
    // With request id 7 and a chunk holding a notification, a reply to 3 and a reply to 7, the
    // first two leave `reply` empty and the third fills it and stops the reading.
    for (const Json& message : *messages) {
      // Notifications, server requests and replies to other ids that the server interleaves are dropped unread.
      if ((reply = jsonrpc_reply_result(message, request.id))) return false;
    }
    return true;
  }

  // To be called once, after send has returned, since it moves the reply out. `body_error` is what
  // cut the body short, if anything did.
  McpResult<ExchangeOutcome> outcome(const std::optional<net::HttpError>& body_error) {
    const std::string id = std::to_string(request.id);
    switch (reading) {
      case Reading::Nothing:
        return ExchangeOutcome{session_id, {}};
      case Reading::ErrorBody:
        return std::unexpected(body.http_error(status, body_error));
      case Reading::Framing:
        return std::unexpected(
            McpError::protocol("response framing '" + content_type + "' is neither JSON nor an event stream"));
      case Reading::Json: {
        // Checked before body_error, so an oversized answer is reported by its bound even if a
        // body error accompanies it.
        if (body.overflow) return std::unexpected(McpError::protocol(std::string(kBodyOverflow)));
        if (body_error) return std::unexpected(McpError::protocol("response body is not JSON: " + body_error->message));
        base::Result<Json> message = base::json::parse_json_text(body.text);
        if (!message) {
          return std::unexpected(McpError::protocol("response body is not JSON: " + message.error().one_line()));
        }
        std::optional<JsonRpcReply> found = jsonrpc_reply_result(*message, request.id);
        if (!found) return std::unexpected(McpError::protocol("JSON response body is not the reply to request " + id));
        return ExchangeOutcome{session_id, std::move(*found)};
      }
      case Reading::EventStream:
        if (failure) return std::unexpected(*failure);
        // Comes before the body_error test: once the reply is in hand, trouble with the rest of
        // the stream does not undo it.
        if (reply) return ExchangeOutcome{session_id, std::move(*reply)};
        if (body_error) return std::unexpected(McpError::transport(body_error->message));
        return std::unexpected(McpError::protocol("event stream ended without a reply to request " + id));
    }
    // Each enumerator returns above; this line gives the function a value on the path past the
    // switch.
    return std::unexpected(McpError::protocol("unreachable"));
  }
};

}  // namespace

std::string McpError::to_string() const {
  switch (kind) {
    case Kind::Transport:
      return "MCP transport failure: " + text;
    case Kind::Http:
      return "MCP endpoint returned HTTP " + std::to_string(status) + ": " + text;
    case Kind::Server:
      return "MCP server error " + std::to_string(code) + ": " + text;
    case Kind::Protocol:
      return "MCP protocol violation: " + text;
  }
  return text;
}

Json jsonrpc_request(std::uint64_t id, std::string_view method, Json params) {
  Json message = Json::object();
  message["jsonrpc"] = "2.0";
  message["id"] = id;
  message["method"] = method;
  message["params"] = std::move(params);
  return message;
}

// Leaves out "id", which in JSON-RPC 2.0 is what marks a message as wanting no reply.
Json jsonrpc_notification(std::string_view method, Json params) {
  Json message = Json::object();
  message["jsonrpc"] = "2.0";
  message["method"] = method;
  message["params"] = std::move(params);
  return message;
}

// Matches on the id first, then looks for "error" and after it "result". A server request that
// happens to reuse the id has neither member, so it gives nothing.
std::optional<JsonRpcReply> jsonrpc_reply_result(const Json& message, std::uint64_t expected_id) {
  if (!message.is_object()) return std::nullopt;
  const auto id = message.find("id");
  if (id == message.end() || !id->is_number_integer()) return std::nullopt;
  // The JSON library holds integers as signed or unsigned, so both forms are compared. For id 7
  // either form of 7 matches. A negative id is turned away before the cast, which would otherwise
  // make -1 equal to 18446744073709551615. The string "7" has already failed the integer test.
  if (id->is_number_unsigned() ? id->get<std::uint64_t>() != expected_id
                               : (id->get<std::int64_t>() < 0 ||
                                  static_cast<std::uint64_t>(id->get<std::int64_t>()) != expected_id)) {
    return std::nullopt;
  }
  // The member's presence is enough, whatever its type, and it outranks a "result" beside it.
  if (const auto error = message.find("error"); error != message.end()) {
    // Code 0 and this text stand until usable members replace them, each on its own: an error with
    // code -32601 and no message keeps the code and this text.
    JsonRpcReply read{true, nullptr, 0, "server returned a malformed error object"};
    if (error->is_object()) {
      if (const auto code = error->find("code"); code != error->end() && code->is_number_integer()) {
        // An unsigned code beyond the signed range does not fit and counts as absent.
        if (!code->is_number_unsigned() ||
            code->get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
          read.code = code->get<std::int64_t>();
        }
      }
      if (const auto text = error->find("message"); text != error->end() && text->is_string()) {
        read.message = text->get<std::string>();
      }
    }
    return read;
  }
  // Any result value counts, null included.
  if (const auto result = message.find("result"); result != message.end()) return JsonRpcReply{false, *result, 0, {}};
  return std::nullopt;
}

std::optional<std::string> bearer_authorization(const std::optional<std::string>& token) {
  if (!token) return std::nullopt;
  return "Bearer " + *token;
}

std::vector<net::HttpHeader> session_headers(const std::optional<McpSession>& session,
                                             const std::optional<std::string>& authorization) {
  std::vector<net::HttpHeader> headers;
  if (authorization) headers.emplace_back("Authorization", *authorization);
  if (session && session->session_id) headers.emplace_back("Mcp-Session-Id", *session->session_id);
  // Sent even when the server gave no session id, since the version was negotiated either way.
  if (session) headers.emplace_back("MCP-Protocol-Version", session->protocol_version);
  return headers;
}

McpResult<net::HttpClient> mcp_http_client(const std::string& endpoint, const McpEgressRule& egress,
                                           std::chrono::seconds connect, std::chrono::seconds overall) {
  // The guard runs before a client exists, so a refused endpoint is reported as a transport
  // failure and nothing is sent.
  base::Result<net::GuardedTarget> target = net::guard_fetch_target(endpoint, egress.document_space, egress.resolver);
  if (!target) return std::unexpected(McpError::transport(target.error().one_line()));
  base::Result<base::Url> url = base::Url::parse(endpoint);
  if (!url) return std::unexpected(McpError::transport(url.error().one_line()));
  // The pinned entries are made for a host and port together, so an endpoint without an explicit
  // port takes its scheme's default, such as 443 for https.
  const std::optional<std::uint16_t> port =
      url->port_number() ? url->port_number() : base::default_port(url->scheme());
  net::HttpClientOptions options;
  options.max_redirects = 0;
  options.no_proxy = true;
  options.browser_identity = false;
  // The counts become unsigned here, so callers must not pass negative durations.
  options.connect_timeout_secs = static_cast<std::size_t>(connect.count());
  options.request_timeout_secs = static_cast<std::size_t>(overall.count());
  options.pinned_hosts = net::pinned_host_entries(url->hostname(), port.value_or(0), target->addresses);
  return net::HttpClient(std::move(options));
}

// Tries four sources in turn: the JSON body's error.message, the raw body, the status's reason
// phrase, a fixed text. A 503 with {"error":{"message":"busy"}} gives "busy"; with
// {"error":"busy"} it gives that whole text, because "error" is no object; with an empty body it
// gives the reason phrase.
McpError mcp_error_from_response(int status, const std::optional<std::string>& body, const std::string& unreadable) {
  const std::string text = body ? *body : "<unreadable body: " + unreadable + ">";
  std::string message;
  if (base::Result<Json> parsed = base::json::parse_json_text(text); parsed && parsed->is_object()) {
    const auto error = parsed->find("error");
    if (error != parsed->end() && error->is_object()) {
      const auto inner = error->find("message");
      if (inner != error->end() && inner->is_string()) message = inner->get<std::string>();
    }
  }
  if (message.empty()) message = text;
  if (message.empty()) message = net::reason_phrase(status);
  if (message.empty()) message = "no status text";
  return McpError::http(static_cast<std::uint16_t>(status), std::move(message));
}

// A chunk is taken whole or not at all. With 16777000 bytes held, a chunk of 300 would make
// 16777300, so it is refused and the text stays at 16777000; a total of exactly 16777216 is
// accepted.
bool BoundedBody::keep(std::string_view chunk) {
  if (text.size() + chunk.size() > kMaxMcpBodyBytes) {
    overflow = true;
    return false;
  }
  text.append(chunk);
  return true;
}

// After an overflow or a broken read the kept text is only a part, so it is withheld and the
// reason is reported in its place.
McpError BoundedBody::http_error(int status, const std::optional<net::HttpError>& body_error) const {
  if (overflow) return mcp_error_from_response(status, std::nullopt, std::string(kBodyOverflow));
  if (body_error) return mcp_error_from_response(status, std::nullopt, body_error->message);
  return mcp_error_from_response(status, text, "");
}

// The decoder carries partial lines and events from one call to the next, so a stream needs the
// same decoder throughout. A chunk may complete no event, one or several.
McpResult<std::vector<Json>> sse_messages(SseDecoder& decoder, std::string_view chunk) {
  base::Result<std::vector<std::string>> payloads = parse_sse_event(decoder, chunk);
  if (!payloads) return std::unexpected(McpError::protocol(payloads.error().message()));
  std::vector<Json> messages;
  for (const std::string& payload : *payloads) {
    base::Result<Json> message = base::json::parse_json_text(payload);
    // Messages already parsed from this chunk are given up along with the bad one.
    if (!message) return std::unexpected(McpError::protocol("SSE event is not JSON-RPC: " + message.error().one_line()));
    messages.push_back(std::move(*message));
  }
  return messages;
}

McpResult<ExchangeOutcome> mcp_exchange(const ExchangeRequest& request) {
  // One timeout serves as both the connect limit and the limit on the whole request.
  MORVA_TRY_ASSIGN(const net::HttpClient client,
                   mcp_http_client(request.endpoint, request.egress, request.timeout, request.timeout));
  net::HttpRequest post{request.endpoint};
  post.method = "POST";
  // Both types are offered because the server chooses the form of its answer, and on_head accepts
  // either.
  post.headers = {{"Accept", "application/json, text/event-stream"}, {"Content-Type", "application/json"}};
  for (net::HttpHeader& header : session_headers(request.session, request.authorization)) {
    post.headers.push_back(std::move(header));
  }
  post.body = base::json::to_text(request.body);
  ExchangeReader reader{request};
  // Both callbacks refer to the local reader, which therefore has to stay alive until send
  // returns.
  post.on_head = [&](int status, const std::vector<net::HttpHeader>& headers) { return reader.on_head(status, headers); };
  post.on_body_chunk = [&](std::string_view chunk) { return reader.on_chunk(chunk); };
  std::expected<net::HttpResponse, net::HttpError> response = client.send(post);
  // A failed send is a transport error whatever the reader saw. A body cut short after the head
  // comes with the response instead, and the reader weighs it against what it has read.
  if (!response) return std::unexpected(McpError::transport(response.error().message));
  return reader.outcome(response->body_error);
}

}  // namespace morva::host
