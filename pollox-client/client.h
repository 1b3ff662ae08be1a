// The push client: one connection at a time to a Pollox push server over a WebSocket or a server-sent-events
// stream, chosen by the configured preference with fallback. Its owner subscribes channels and sets their
// handlers, connects once, sends data frames and disconnects once; a session task (session.h) delivers inbound
// frames to the handlers, keeps the per-channel cursors and reconnects. Every operation runs on one runtime.
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "pollox-client/records.h"

namespace pollox {

using FrameHandler = std::function<void(Frame)>;

// What the client shares with its session task.
struct ClientShared {
  struct Tables {
    CursorMap cursors;
    std::map<PushChannel, std::shared_ptr<const FrameHandler>> handlers;
    std::vector<PushChannel> capabilities;  // in the order they were subscribed
    std::optional<ActiveTransport> transport;
  };
  std::mutex mutex;  // guards `tables`; never held across a wait
  Tables tables;
  std::atomic<ConnectionState> state{ConnectionState::Disconnected};
  std::atomic<std::uint32_t> attempts{0};  // consecutive failed reconnect attempts
  Notify shutdown;

  [[nodiscard]] std::vector<PushChannel> capability_channels();
  [[nodiscard]] CursorMap snapshot_cursors();
};

// Sends one system operation through the current transport. WebSocket: queued (waiting while full). SSE: an
// acknowledgement is posted, anything else dropped with a warning. Never fails towards the caller.
[[nodiscard]] Task<void> send_system_op(std::shared_ptr<ClientShared> shared, SystemOp op);

// Stops a transport's reader and writer tasks at once.
void abort_transport(const ActiveTransport& transport);

// Opens one connection by the preference: the first transport, then (for the "First" preferences) the other when
// it fails. When both fail the second error is the result.
[[nodiscard]] Task<ConnectResult<Connection>> connect_with_fallback(const ConnectParams& params);

// The largest cursor of the map, or nothing for an empty map: the single resume position of the auth operation.
[[nodiscard]] std::optional<std::uint64_t> max_resume_cursor(const CursorMap& cursors);
// The smallest cursor, or nothing for an empty map: where a stream that resumes every channel from one position
// must start, so that no lagging channel is skipped.
[[nodiscard]] std::optional<std::uint64_t> min_resume_cursor(const CursorMap& cursors);

class PushClient {
 public:
  explicit PushClient(PushClientConfig config);
  // Stops the session task and closes the transport, as a disconnect would.
  ~PushClient();
  PushClient(const PushClient&) = delete;
  PushClient& operator=(const PushClient&) = delete;

  // Adds the channels not yet subscribed; once connected, a Subscribe listing exactly those goes out.
  void subscribe(const std::vector<PushChannel>& channels);
  // Replaces the channel's handler. Handlers run on the session task and must return quickly.
  void set_handler(PushChannel channel, FrameHandler handler);

  [[nodiscard]] Task<ConnectResult<void>> connect();
  // A data frame on `channel`: `NotConnected` unless connected over a WebSocket, `ChannelClosed` when its
  // writer has ended.
  [[nodiscard]] Task<std::expected<void, SendError>> send(PushChannel channel, Json payload);
  [[nodiscard]] Task<void> send_system(SystemOp op);
  // Says goodbye, closes the transport (a WebSocket gets 100 ms to send its close message) and stops the session.
  [[nodiscard]] Task<void> disconnect();

  [[nodiscard]] ConnectionState state() const { return shared_->state.load(); }
  [[nodiscard]] CursorMap cursors() const { return shared_->snapshot_cursors(); }
  [[nodiscard]] const PushClientConfig& config() const { return config_; }

 private:
  void release_transport();

  PushClientConfig config_;
  std::shared_ptr<ClientShared> shared_;
  std::optional<Executor> executor_;  // known from the first connect on
  bool session_started_ = false;
};

}  // namespace pollox
