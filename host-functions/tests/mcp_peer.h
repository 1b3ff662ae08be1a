// A scripted MCP server on 127.0.0.1 for the MCP client's tests: it answers initialize with its protocol version
// and a fresh session id, takes notifications with 202, and hands every other request (and the listening GET) to
// the test. It keeps a log of what arrived.
#pragma once

#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "host-functions/host_call.h"
#include "morva-base/json/text.h"
#include "morva-net/tests/loopback_server.h"

namespace morva::host::testing {

using base::json::Json;
using net::testing::Reply;
using net::testing::SeenRequest;

struct PeerCall {
  std::string method;
  Json id;
  Json params;
  SeenRequest request;
};

// A JSON-RPC reply with a JSON body.
inline Reply json_reply(const Json& id, Json result) {
  Json message = Json::object();
  message["jsonrpc"] = "2.0";
  message["id"] = id;
  message["result"] = std::move(result);
  return Reply{200, {{"Content-Type", "application/json"}}, base::json::to_text(message)};
}

// An event stream of these messages, one event each, written as one piece.
inline Reply sse_reply(const std::vector<Json>& messages) {
  std::string body;
  for (const Json& message : messages) body += "data: " + base::json::to_text(message) + "\n\n";
  return Reply{200, {{"Content-Type", "text/event-stream"}}, body};
}

class McpPeer {
 public:
  McpPeer() : server_([this](const SeenRequest& request) { return answer(request); }) {}

  std::string url() const { return server_.url("/mcp"); }

  // What the server answers to initialize, and whether it hands out session ids.
  std::string protocol_version = "2025-06-18";
  bool sessions = true;
  // Every request other than initialize and notifications; unset: an empty result.
  std::function<Reply(const PeerCall&)> on_request;
  // The listening GET; unset: 405.
  std::function<Reply(const SeenRequest&)> on_get;

  // The methods in arrival order ("GET" for the listening stream).
  std::vector<std::string> log() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> methods;
    for (const PeerCall& call : calls_) methods.push_back(call.method);
    return methods;
  }
  std::vector<PeerCall> calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
  }
  std::size_t count(const std::string& method) const {
    std::size_t n = 0;
    for (const std::string& seen : log()) n += seen == method ? 1 : 0;
    return n;
  }
  std::string last_session() const {
    std::lock_guard lock(mutex_);
    return "s-" + std::to_string(session_counter_);
  }

 private:
  Reply answer(const SeenRequest& request) {
    PeerCall call;
    call.request = request;
    if (request.method == "GET") {
      call.method = "GET";
      record(call);
      return on_get ? on_get(request) : Reply{405, {}, ""};
    }
    const Json message = Json::parse(request.body, nullptr, false);
    if (message.is_object()) {
      call.method = message.value("method", "");
      call.id = message.contains("id") ? message["id"] : Json();
      call.params = message.contains("params") ? message["params"] : Json();
    }
    record(call);
    if (call.method == "initialize") {
      Json result = Json::object();
      result["protocolVersion"] = protocol_version;
      result["capabilities"] = Json::object();
      Reply reply = json_reply(call.id, result);
      if (sessions) {
        std::lock_guard lock(mutex_);
        reply.headers.emplace_back("Mcp-Session-Id", "s-" + std::to_string(++session_counter_));
      }
      return reply;
    }
    if (call.method.starts_with("notifications/")) return Reply{202, {}, ""};
    if (on_request) return on_request(call);
    return json_reply(call.id, Json::object());
  }

  void record(const PeerCall& call) {
    std::lock_guard lock(mutex_);
    calls_.push_back(call);
  }

  mutable std::mutex mutex_;
  std::vector<PeerCall> calls_;
  int session_counter_ = 0;
  net::testing::LoopbackServer server_;
};

// The user's session as the tests script it: a token per audience, and what each refresh does.
class ScriptedSession final : public HostSession {
 public:
  std::expected<std::optional<std::string>, HostError> bearer_for_audience(std::string_view audience) override {
    const auto found = tokens.find(std::string(audience));
    if (found == tokens.end()) return std::nullopt;
    return found->second;
  }
  std::expected<bool, HostError> refresh_token_set() override {
    ++refreshes;
    return on_refresh ? on_refresh(*this) : true;
  }

  std::map<std::string, std::string> tokens;
  std::function<std::expected<bool, HostError>(ScriptedSession&)> on_refresh;
  int refreshes = 0;
};

}  // namespace morva::host::testing
