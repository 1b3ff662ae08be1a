/*
 * Answers code requests that arrive as single lines on a local socket, each decided by
 * broker_authorize. The accept loop serves one connection at a time: a final answer is written at
 * once, while an interactive one parks the request together with its open connection. After a
 * sign-in, answer_pending_desktop_requests decides the parked requests again and puts back those
 * that still wait. The waits, consents, parked requests and context are process-wide values, each
 * behind its own lock, because the server thread shares them with other callers.
 */
#include "host-functions/broker/server.h"

#include <nlohmann/json.hpp>
#include <spdlog/logger.h>

#include <cstdio>
#include <map>
#include <mutex>
#include <thread>

#include "host-functions/broker/authorize.h"
#include "morva-base/env.h"
#include "morva-base/json/text.h"
#include "morva-base/locked.h"
#include "morva-base/log.h"
#include "morva-scene/window/startup/window_reveal.h"
#include "platform/user_pipe/user_pipe.h"

namespace morva::host {

namespace {

using base::json::Json;
using Clock = std::chrono::steady_clock;

spdlog::logger& broker_log() { return base::logger("host_functions::broker"); }

// When each client and tenant last got an interactive answer, under the key built in
// surface_broker_window.
base::Locked<std::map<std::string, Clock::time_point>>& recent_waits() {
  static base::Locked<std::map<std::string, Clock::time_point>> waits;
  return waits;
}

base::Locked<std::vector<Json>>& consent_queue() {
  static base::Locked<std::vector<Json>> queue;
  return queue;
}

// Owns one peer's stream. It is held by shared pointer so that a parked request can carry it; when
// the last holder goes, the destructor shuts the stream down, so dropping a request unanswered
// also ends its connection.
class SocketConnection {
 public:
  explicit SocketConnection(platform::UserPipeStream stream) : stream_(std::move(stream)) {}
  SocketConnection(const SocketConnection&) = delete;
  SocketConnection& operator=(const SocketConnection&) = delete;
  ~SocketConnection() { stream_.shut_down(); }
  // The answer line; the connection is closed afterwards whatever the outcome.
  base::Result<void> write_broker_answer(const CodeResponse& response) {
    base::Result<void> written = stream_.write_all(write_code_response(response) + "\n", std::chrono::seconds(5));
    stream_.shut_down();
    return written;
  }

 private:
  platform::UserPipeStream stream_;
};

// A desktop app's request that waits for the user, with the connection its answer goes back on.
struct PendingDesktopRequest {
  CodeRequest request;
  BrokerPeer peer;
  std::shared_ptr<SocketConnection> connection;
};

base::Locked<std::vector<PendingDesktopRequest>>& pending_desktop_requests() {
  static base::Locked<std::vector<PendingDesktopRequest>> queue;
  return queue;
}

base::Locked<std::optional<BrokerContext>>& broker_context_slot() {
  static base::Locked<std::optional<BrokerContext>> slot;
  return slot;
}

// The request line, without its line feed.
base::Result<std::string> read_request_line(const platform::UserPipeStream& stream, std::chrono::milliseconds timeout) {
  // One deadline covers the whole line, so a peer that sends a byte at a time gains no extra time.
  const Clock::time_point deadline = Clock::now() + timeout;
  std::string line;
  char buffer[kMaxBrokerLineBytes];
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    MORVA_TRY_ASSIGN(const bool ready, platform::wait_readable(stream, std::max(left, std::chrono::milliseconds(0))));
    if (!ready) {
      return base::fail("broker request was not received within " +
                        std::to_string(std::chrono::duration_cast<std::chrono::seconds>(timeout).count()) + " s");
    }
    // One byte past the limit is enough to know the line is too long.
    const std::size_t room = kMaxBrokerLineBytes + 1 - line.size();
    // With 8,000 bytes held, room is 193, so exactly 8,192 bytes and a line feed still fit. Room
    // never reaches 0, because a longer line has already failed below; a read of 0 bytes would
    // look like a closed peer.
    MORVA_TRY_ASSIGN(const std::size_t got, stream.read(buffer, std::min(room, sizeof buffer)));
    if (got == 0) return base::fail("peer closed before sending a request");
    const std::string_view chunk(buffer, got);
    const std::size_t feed = chunk.find('\n');
    // Without a line feed the whole chunk is appended. Bytes after the line feed are dropped,
    // since a connection carries one request.
    line.append(chunk.substr(0, feed));
    if (line.size() > kMaxBrokerLineBytes) return base::fail("broker request is too large");
    if (feed != std::string_view::npos) return line;
  }
}

void write_and_close(SocketConnection& connection, const CodeResponse& answer) {
  if (auto written = connection.write_broker_answer(answer); !written) {
    broker_log().warn("broker: connection failed: {}", written.error().one_line());
  }
}

// The peer's user is checked before anything is read from it. Up to the point where the stream is
// wrapped in a SocketConnection, a failure ends the connection without an answer line; after that,
// a bad request is told why in a Denied answer.
void serve_connection(platform::UserPipeStream stream, const BrokerContext& context,
                      const BrokerServerOptions& options) {
  base::Result<bool> same_user = platform::peer_is_same_user(stream);
  if (!same_user) {
    broker_log().warn("broker: rejected a peer (same-user guard unavailable: {})", same_user.error().one_line());
    return;
  }
  if (!*same_user) {
    broker_log().warn("broker: rejected a peer running as a different OS user");
    return;
  }
  const std::optional<pid_t> pid = platform::peer_process_id(stream);
  // Each socket peer counts as an unsigned desktop app, so the outcome also depends on the
  // context's unsigned_permitted. A process id that cannot be read does not end the request.
  const BrokerPeer peer = UnsignedDesktopApp{pid ? std::optional<int>(*pid) : std::nullopt};
  base::Result<std::string> line = read_request_line(stream, options.request_timeout);
  if (!line) {
    broker_log().warn("broker: connection failed: {}", line.error().one_line());
    return;
  }
  auto connection = std::make_shared<SocketConnection>(std::move(stream));
  base::Result<CodeRequest> request = read_code_request(*line);
  if (!request) return write_and_close(*connection, CodeResponse::denied(request.error().one_line()));
  // Trimming serves this test only: a client id of spaces is refused, but an accepted one is
  // passed on as it was sent.
  if (base::trim_ascii(request->client_id).empty()) {
    return write_and_close(*connection, CodeResponse::denied("broker request requires a clientId"));
  }
  if (base::trim_ascii(request->code_challenge).empty()) {
    return write_and_close(*connection, CodeResponse::denied("broker request requires a codeChallenge"));
  }
  broker_log().info("broker: request over the socket: pid {}, peer {}, client {}", pid ? std::to_string(*pid) : "unknown",
                    describe_peer(peer), request->client_id);
  const CodeResponse answer = broker_authorize(*context.host, *request, peer, context.unsigned_permitted);
  if (answer.kind == CodeResponse::Kind::Denied) {
    broker_log().warn("broker: refused the socket caller: peer {}: {}", describe_peer(peer), answer.reason);
  }
  // Final answers go through here too, because they clear the wait remembered for this client and
  // tenant.
  surface_broker_window(*request, answer);
  if (!answer.interactive()) return write_and_close(*connection, answer);
  // Nothing is written for an interactive answer: the peer keeps waiting on the open connection
  // until the request is decided again.
  pending_desktop_requests().lock()->push_back({std::move(*request), peer, std::move(connection)});
}

}  // namespace

// Returns a copy, whose shared pointer keeps the host alive even if the context is replaced
// meanwhile.
std::optional<BrokerContext> current_broker_context() { return *broker_context_slot().lock(); }

void set_current_broker_context(std::optional<BrokerContext> context) { *broker_context_slot().lock() = std::move(context); }

bool broker_unsigned_callers() {
  const std::optional<std::string> value = base::env_raw("MORVA_BROKER_ALLOW_UNSIGNED_CALLERS");
  return value && (*value == "1" || *value == "true");
}

void run_broker_server(std::shared_ptr<AuthHost> host, bool unsigned_permitted, BrokerServerOptions options) {
  if (unsigned_permitted) {
    broker_log().warn(
        "broker: unsigned callers permitted (MORVA_BROKER_ALLOW_UNSIGNED_CALLERS) — development only; any local "
        "process of this user can obtain a code");
  }
  const BrokerContext context{std::move(host), unsigned_permitted};
  set_current_broker_context(context);
  base::Result<platform::UserPipeListener> listener = platform::create_user_pipe(options.socket_name);
  if (!listener) {
    broker_log().warn("broker: endpoint stopped: failed to bind the broker socket: {}", listener.error().one_line());
    return;
  }
  for (;;) {
    base::Result<platform::UserPipeStream> stream = listener->accept();
    if (!stream) {
      broker_log().warn("broker: endpoint stopped: accept failed: {}", stream.error().one_line());
      return;
    }
    // Runs on the accepting thread, so the next peer has to wait until this one is answered,
    // parked or dropped.
    serve_connection(std::move(*stream), context, options);
  }
}

void start_broker_server(std::shared_ptr<AuthHost> host, bool unsigned_permitted) {
  static std::once_flag started;
  std::call_once(started, [&] {
    // Set on the calling thread, so the context is in place when this call returns, even if the
    // new thread has not run yet.
    set_current_broker_context(BrokerContext{host, unsigned_permitted});
    // Caught inside call_once, so a failed start still uses up the flag and later calls do not try
    // again. An exception that escaped would leave the flag open.
    try {
      std::thread([host, unsigned_permitted] { run_broker_server(host, unsigned_permitted); }).detach();
    } catch (const std::system_error& error) {
      broker_log().warn("broker: endpoint stopped: could not start its thread: {}", error.what());
    }
  });
}

void answer_pending_desktop_requests(AuthHost& host) {
  const bool unsigned_permitted = current_broker_context().value_or(BrokerContext{}).unsigned_permitted;
  // The queue is emptied in one step and its lock released before any decision, so the server can
  // park new requests meanwhile. If A and B stay interactive while C arrives, the queue ends as C,
  // A, B.
  std::vector<PendingDesktopRequest> taken = std::exchange(*pending_desktop_requests().lock(), {});
  std::vector<PendingDesktopRequest> kept;
  for (PendingDesktopRequest& pending : taken) {
    const CodeResponse answer = broker_authorize(host, pending.request, pending.peer, unsigned_permitted);
    surface_broker_window(pending.request, answer);
    if (answer.interactive()) {
      kept.push_back(std::move(pending));
      continue;
    }
    // A failed write is logged and the request is not kept, as its connection is shut down either
    // way; the loop goes on with the rest.
    if (auto written = pending.connection->write_broker_answer(answer); !written) {
      broker_log().warn("broker: failed to answer pending desktop request: {}", written.error().one_line());
    }
  }
  if (kept.empty()) return;
  auto queue = pending_desktop_requests().lock();
  for (PendingDesktopRequest& pending : kept) queue->push_back(std::move(pending));
}

std::size_t pending_desktop_request_count() { return pending_desktop_requests().lock()->size(); }

void surface_broker_window(const CodeRequest& request, const CodeResponse& answer) {
  if (answer.kind == CodeResponse::Kind::ConsentRequired) {
    record_pending_consent(request.client_id, answer.app_name, request.tenant_key);
  }
  const std::string key = request.client_id + ":" + request.tenant_key.value_or("");
  bool raise = false;
  {
    auto waits = recent_waits().lock();
    const Clock::time_point now = Clock::now();
    // Old waits go first, so an entry found below is less than 600 seconds old.
    std::erase_if(*waits, [&](const auto& entry) { return now - entry.second >= kBrokerWaitMemory; });
    if (answer.interactive()) {
      // Tested before the time is renewed. Each interactive answer restarts the 600 seconds, so a
      // client asking every five minutes raises the window once, until a final answer erases its
      // entry.
      raise = !waits->contains(key) && scene::background_launch_mode();
      (*waits)[key] = now;
    } else {
      waits->erase(key);
    }
  }
  if (raise) scene::request_window_reveal();
}

void record_pending_consent(const std::string& client_id, const std::string& app_name,
                            const std::optional<std::string>& tenant) {
  auto queue = consent_queue().lock();
  // A client has at most one entry: a new request replaces the old one whatever its tenant, and
  // moves to the end of the queue.
  std::erase_if(*queue, [&](const Json& entry) {
    return entry["clientId"].is_string() && entry["clientId"].get<std::string>() == client_id;
  });
  Json entry = Json::object();
  entry["clientId"] = client_id;
  entry["appName"] = app_name;
  entry["tenant"] = tenant ? Json(*tenant) : Json(nullptr);
  queue->push_back(std::move(entry));
}

// Taken and emptied under one lock, so an entry is handed out once.
std::vector<Json> take_pending_consents() { return std::exchange(*consent_queue().lock(), {}); }

void reset_broker_state_for_testing() {
  recent_waits().lock()->clear();
  consent_queue().lock()->clear();
  // Dropping the parked requests also closes their connections, unless something else still holds
  // them.
  pending_desktop_requests().lock()->clear();
  set_current_broker_context(std::nullopt);
}

}  // namespace morva::host
