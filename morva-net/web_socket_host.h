// The client side of a page's WebSocket (RFC 6455): one worker thread per socket opens the connection with the
// requested subprotocols (offering no extensions), passes the page's messages to the server and the server's
// messages to the page, reports how many queued bytes went out so that bufferedAmount falls again, and ends
// every connection with exactly one close event. The worker follows no HTTP redirect: an opening handshake
// answered with 3xx fails, so a wss:// socket can never end up on plain ws://.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "morva-base/channel.h"
#include "morva-base/error.h"
#include "morva-net/network_guard.h"

namespace morva::net {

// What the page sends to its socket's worker.
struct WebSocketSendText {
  std::string text;
};
struct WebSocketSendBinary {
  std::string bytes;
};
struct WebSocketCloseRequest {
  std::optional<std::pair<std::uint16_t, std::string>> code_and_reason;  // none: a close frame without a code
};
using WebSocketCommand = std::variant<WebSocketSendText, WebSocketSendBinary, WebSocketCloseRequest>;

// What the worker tells the page.
struct WebSocketOpen {
  std::string protocol;
  std::string extensions;  // always empty: no extension is ever accepted
};
struct WebSocketText {
  std::string text;
};
struct WebSocketBinary {
  std::string bytes;
};
struct WebSocketBuffered {
  std::uint64_t bytes = 0;
};
struct WebSocketError {
  std::string message;
};
struct WebSocketClosed {
  std::uint16_t code = 1006;
  std::string reason;
  bool was_clean = false;
};
struct WebSocketEvent {
  std::uint64_t socket_id = 0;
  std::variant<WebSocketOpen, WebSocketText, WebSocketBinary, WebSocketBuffered, WebSocketError, WebSocketClosed>
      payload;
};

// The page's event channel, shared by all its sockets, with the count of events sent and not yet drained.
struct WebSocketEventSink {
  base::Sender<WebSocketEvent> sender;
  std::shared_ptr<std::atomic<std::int64_t>> pending;
};

struct WebSocketJob {
  base::Receiver<WebSocketCommand> commands;
  WebSocketEventSink events;
  std::string url;                     // ws:// or wss://, no fragment
  std::vector<std::string> protocols;  // distinct tokens, sent as one header joined by ","
  std::string origin;                  // the page's origin, sent as "Origin"; empty: none (opaque origin)
  std::uint64_t socket_id = 0;
  // The page that opens the socket: its target passes that page's network guard (guard_page_request) before
  // anything is sent, and the connection goes only to the addresses the guard approved.
  std::string page_url;
  HostResolver resolver;  // empty: default_host_resolver()
};

// Close codes the worker reports by itself.
inline constexpr std::uint16_t kWebSocketAbnormalClose = 1006;
inline constexpr std::uint16_t kWebSocketNoStatus = 1005;

// The worker thread's body ("web-socket-<id>"): returns after its close event, or when the page side is gone. A
// target the guard refuses gets an error event with the guard's text and the close event, and is never reached.
void web_socket_host_worker(WebSocketJob job);
// Starts the worker on a detached thread named "web-socket-" followed by the id; fails with the system's reason
// when no thread can be started (the job is then dropped, and nothing was sent).
[[nodiscard]] base::Result<void> start_web_socket_worker(WebSocketJob job);

}  // namespace morva::net
