// The records the push client, its two transports and its session task pass between them: configuration,
// reconnect policy, connection state, the parameters of one attempt, the transport an attempt yields, the items
// of the inbound and outbound queues, and the two error types.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "pollox-client/async.h"
#include "pollox-client/wire.h"

namespace pollox {

using namespace std::chrono_literals;

enum class TransportPreference : std::uint8_t { WebSocketFirst, SseFirst, WebSocketOnly, SseOnly };

struct ReconnectPolicy {
  bool enabled = true;
  std::optional<std::uint32_t> max_attempts;  // consecutive failed attempts before giving up; none: no limit
  std::chrono::nanoseconds initial_delay = 100ms;
  std::chrono::nanoseconds max_delay = 30s;  // cap of the computed delay, before jitter
  double multiplier = 2.0;
  bool jitter = true;  // spreads each delay by up to a quarter either way
};

// How long a link may stay silent: a half-open connection must end, not hang.
struct TimeLimits {
  std::chrono::steady_clock::duration connect = 10s;     // resolving, TCP, TLS, the opening handshake
  std::chrono::steady_clock::duration auth_reply = 10s;  // from the auth operation to the server's reply
  std::chrono::steady_clock::duration websocket_idle = 60s;  // keep-alive pings at half of it, then give up
  std::chrono::steady_clock::duration sse_stall = 90s;       // an event stream silent this long is closed
};

struct PushClientConfig {
  // "http://", "https://", "ws://" or "wss://", host, optional port and path prefix; no "/rps", no trailing
  // slash. Plain http and ws are refused unless the host is a loopback host.
  std::string server_url;
  std::optional<std::string> token;  // sent in the auth operation and as the SSE requests' bearer
  ReconnectPolicy reconnect;
  Uuid client_id;
  TransportPreference transport = TransportPreference::WebSocketFirst;
  TimeLimits limits;
};

enum class ConnectionState : std::uint8_t { Disconnected, Connecting, Connected, Reconnecting };
using SharedConnectionState = std::atomic<ConnectionState>;

// What one connection attempt needs.
struct ConnectParams {
  std::string server_url;
  std::optional<std::string> token;
  Uuid client_id;
  TransportPreference transport = TransportPreference::WebSocketFirst;
  std::vector<PushChannel> channels;
  CursorMap cursors;
  TimeLimits limits;
};

// Asks the WebSocket writer to send a close message and end.
struct CloseRequest {};
using OutboundMessage = std::variant<SystemOp, Frame, CloseRequest>;

// Put on the inbound queue by a reader whose transport failed or was closed.
struct TransportClosed {};
using InboundMessage = std::variant<Frame, SystemOp, TransportClosed>;

inline constexpr std::size_t kInboundQueueCapacity = 256;
inline constexpr std::size_t kOutboundQueueCapacity = 64;

struct WebSocketTransport {
  QueueSender<OutboundMessage> outbound;
  TaskHandle reader;
  TaskHandle writer;
};

// Acknowledgements are posted one request each, so the transport holds what a request needs.
struct SseTransport {
  std::string ack_url;
  TaskHandle reader;
  Uuid client_id;
  std::optional<std::string> token;  // the acknowledgements' bearer
  TimeLimits limits;
};

using ActiveTransport = std::variant<WebSocketTransport, SseTransport>;

enum class PushErrorKind : std::uint8_t { Transport, AuthRejected, Timeout };

struct ConnectError {
  PushErrorKind kind = PushErrorKind::Transport;
  std::string message;

  // "transport error: {}", "auth rejected: {}", or "timeout" whatever the message.
  [[nodiscard]] std::string text() const {
    switch (kind) {
      case PushErrorKind::Transport: return "transport error: " + message;
      case PushErrorKind::AuthRejected: return "auth rejected: " + message;
      case PushErrorKind::Timeout: return "timeout";
    }
    return message;
  }
  friend bool operator==(const ConnectError&, const ConnectError&) = default;
};

enum class SendError : std::uint8_t { NotConnected, ChannelClosed };

[[nodiscard]] constexpr std::string_view send_error_text(SendError error) {
  return error == SendError::NotConnected ? "not connected" : "channel closed";
}

// A successful connection: the transport and the receiving end of its inbound queue.
struct Connection {
  ActiveTransport transport;
  QueueReceiver<InboundMessage> inbound;
};
template <class T>
using ConnectResult = std::expected<T, ConnectError>;

}  // namespace pollox
