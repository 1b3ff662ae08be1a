/*
 * Opens a connection over a WebSocket or an event stream, falling back from one to the other where
 * the preference allows, and routes what the client sends to the transport in use. The transport,
 * channels, cursors and handlers sit in shared tables under one mutex, which is held just to copy
 * or swap and is released before anything is awaited. Connecting installs the new transport and
 * starts the session task, which shares those tables with the client. Taking the transport out of
 * the tables is what stops sending, and whoever takes it out aborts it.
 */
#include "pollox-client/client.h"

#include <spdlog/logger.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>

#include "morva-base/log.h"
#include "pollox-client/session.h"
#include "pollox-client/sse_transport.h"
#include "pollox-client/websocket_transport.h"

namespace pollox {

namespace {

spdlog::logger& connection_log() { return morva::base::logger("pollox_client::connection"); }
spdlog::logger& session_log() { return morva::base::logger("pollox_client::session"); }

}  // namespace

// A WebSocket has a reader and a writer to stop, an event stream just a reader. Callers take the
// transport out of the shared tables first and call this without the mutex.
void abort_transport(const ActiveTransport& transport) {
  if (const auto* ws = std::get_if<WebSocketTransport>(&transport)) {
    ws->reader->abort();
    ws->writer->abort();
  } else {
    std::get<SseTransport>(transport).reader->abort();
  }
}

std::vector<PushChannel> ClientShared::capability_channels() {
  std::lock_guard lock(mutex);
  return tables.capabilities;
}

// Returns a copy made under the lock, so a connect attempt can use it across its waits while the
// live cursors move on.
CursorMap ClientShared::snapshot_cursors() {
  std::lock_guard lock(mutex);
  return tables.cursors;
}

// Gives nothing for an empty map, which keeps "no position" distinct from position 0. Cursors 12
// and 40 give 40.
std::optional<std::uint64_t> max_resume_cursor(const CursorMap& cursors) {
  std::optional<std::uint64_t> largest;
  for (const auto& [channel, cursor] : cursors) largest = std::max(largest.value_or(0), cursor);
  return largest;
}

std::optional<std::uint64_t> min_resume_cursor(const CursorMap& cursors) {
  std::optional<std::uint64_t> smallest;
  // The first cursor is taken as it is, since starting from 0 would make every result 0. Cursors
  // 12 and 40 give 12.
  for (const auto& [channel, cursor] : cursors) smallest = smallest ? std::min(*smallest, cursor) : cursor;
  return smallest;
}

// The attempts run one after the other, never side by side. When both fail the caller gets the
// second error; the first appears just in the debug log.
Task<ConnectResult<Connection>> connect_with_fallback(const ConnectParams& params) {
  // One position resumes every channel of an event stream: the smallest, so a lagging channel is not skipped.
  const auto resume_cursor = min_resume_cursor(params.cursors);
  switch (params.transport) {
    case TransportPreference::WebSocketOnly: co_return co_await connect_websocket(params);
    case TransportPreference::SseOnly: co_return co_await connect_sse(params, resume_cursor);
    case TransportPreference::WebSocketFirst: {
      auto ws = co_await connect_websocket(params);
      if (ws) co_return ws;
      connection_log().debug("WS failed, falling back to SSE ws_err={}", ws.error().text());
      co_return co_await connect_sse(params, resume_cursor);
    }
    case TransportPreference::SseFirst: {
      auto sse = co_await connect_sse(params, resume_cursor);
      if (sse) co_return sse;
      connection_log().debug("SSE failed, falling back to WS sse_err={}", sse.error().text());
      co_return co_await connect_websocket(params);
    }
  }
  co_return std::unexpected(ConnectError{PushErrorKind::Transport, "unknown transport preference"});
}

// Takes the shared state by value because `subscribe` runs it detached, so it may still be waiting
// when the client object is gone.
Task<void> send_system_op(std::shared_ptr<ClientShared> shared, SystemOp op) {
  std::optional<ActiveTransport> transport;
  {
    std::lock_guard lock(shared->mutex);
    transport = shared->tables.transport;
  }
  if (!transport) co_return;
  if (const auto* ws = std::get_if<WebSocketTransport>(&*transport)) {
    (void)co_await ws->outbound.send(std::move(op));
    co_return;
  }
  if (const auto* ack = std::get_if<op::Ack>(&op)) {
    co_await post_ack(std::get<SseTransport>(*transport), ack->channel, ack->cursor);
    co_return;
  }
  connection_log().warn("system op not supported in SSE mode, dropping");
}

PushClient::PushClient(PushClientConfig config)
    : config_(std::move(config)), shared_(std::make_shared<ClientShared>()) {}

// A destructor cannot await, so unlike `disconnect` this sends no goodbye and goes straight to the
// abort.
PushClient::~PushClient() {
  shared_->shutdown.notify();
  release_transport();
}

void PushClient::release_transport() {
  std::optional<ActiveTransport> transport;
  {
    std::lock_guard lock(shared_->mutex);
    // Swapping with an empty value hands the transport to one caller only: after a `disconnect`
    // the destructor finds nothing left to abort.
    transport.swap(shared_->tables.transport);
  }
  if (transport) abort_transport(*transport);
}

// Records the new channels and announces just those. With A known, a request for A, B, B records
// and sends B once. The record stays whether or not the operation goes out, and a later connect
// passes it on.
void PushClient::subscribe(const std::vector<PushChannel>& channels) {
  op::Subscribe added;
  bool connected = false;
  {
    std::lock_guard lock(shared_->mutex);
    auto& known = shared_->tables.capabilities;
    for (const PushChannel channel : channels) {
      if (std::find(known.begin(), known.end(), channel) != known.end()) continue;
      if (std::find(added.channels.begin(), added.channels.end(), channel) != added.channels.end()) continue;
      known.push_back(channel);
      added.channels.push_back(channel);
    }
    connected = shared_->tables.transport.has_value();
  }
  // Before the first connect the channels go out in the auth operation instead.
  if (added.channels.empty() || !connected || !executor_) return;
  asio::co_spawn(*executor_, send_system_op(shared_, std::move(added)), asio::detached);
}

void PushClient::set_handler(PushChannel channel, FrameHandler handler) {
  auto held = std::make_shared<const FrameHandler>(std::move(handler));
  // Declared outside the locked block so that the old handler is let go after the unlock;
  // destroying its captures under the lock could deadlock if they came back to this client.
  std::shared_ptr<const FrameHandler> released;
  {
    std::lock_guard lock(shared_->mutex);
    released = std::exchange(shared_->tables.handlers[channel], std::move(held));
  }
}

Task<ConnectResult<void>> PushClient::connect() {
  shared_->state.store(ConnectionState::Connecting);
  // Kept so that `subscribe`, an ordinary function with no executor of its own, can start its
  // send.
  executor_ = co_await asio::this_coro::executor;
  ConnectParams params{config_.server_url,
                       config_.token,
                       config_.client_id,
                       config_.transport,
                       shared_->capability_channels(),
                       shared_->snapshot_cursors(),
                       config_.limits};
  auto connection = co_await connect_with_fallback(params);
  if (!connection) {
    shared_->state.store(ConnectionState::Disconnected);
    co_return std::unexpected(connection.error());
  }
  std::optional<ActiveTransport> previous;
  {
    std::lock_guard lock(shared_->mutex);
    // The new transport is in the tables before the old one is aborted, so a send arriving in
    // between picks up the new one.
    previous = std::exchange(shared_->tables.transport, std::move(connection->transport));
  }
  if (previous) abort_transport(*previous);
  shared_->state.store(ConnectionState::Connected);
  if (!session_started_) {
    session_started_ = true;
    asio::co_spawn(*executor_, process_session(SessionRecord{config_, std::move(connection->inbound), shared_}),
                   asio::detached);
  }
  session_log().info("connected client_id={}", config_.client_id.to_string());
  co_return ConnectResult<void>{};
}

// Success means that the frame was queued, not that the server has it. The wait for room in a full
// queue happens on a copy of the sender, outside the lock.
Task<std::expected<void, SendError>> PushClient::send(PushChannel channel, Json payload) {
  if (shared_->state.load() != ConnectionState::Connected) co_return std::unexpected(SendError::NotConnected);
  QueueSender<OutboundMessage> outbound;
  {
    std::lock_guard lock(shared_->mutex);
    // Needed besides the state check: `disconnect` empties the transport first and changes the
    // state only at its end.
    if (!shared_->tables.transport) co_return std::unexpected(SendError::NotConnected);
    const auto* ws = std::get_if<WebSocketTransport>(&*shared_->tables.transport);
    // An event stream carries nothing from the client but acknowledgements.
    if (!ws) co_return std::unexpected(SendError::NotConnected);
    outbound = ws->outbound;
  }
  Frame frame{channel, std::nullopt, std::move(payload), std::nullopt};
  if (!co_await outbound.send(std::move(frame))) co_return std::unexpected(SendError::ChannelClosed);
  co_return std::expected<void, SendError>{};
}

Task<void> PushClient::send_system(SystemOp op) { co_await send_system_op(shared_, std::move(op)); }

// The client must outlive this task, which uses its members again after the pause.
Task<void> PushClient::disconnect() {
  shared_->shutdown.notify();
  std::optional<ActiveTransport> transport;
  {
    std::lock_guard lock(shared_->mutex);
    transport.swap(shared_->tables.transport);
  }
  if (transport) {
    if (const auto* ws = std::get_if<WebSocketTransport>(&*transport)) {
      // Neither waits: a server that has stopped reading must not hold the disconnect.
      (void)ws->outbound.try_send(SystemOp(op::Goodbye{}));
      (void)ws->outbound.try_send(CloseRequest{});
      // Leaves the writer time to send what was just queued before the abort stops it.
      co_await sleep_for(std::chrono::milliseconds(100));
    } else {
      connection_log().warn("system op not supported in SSE mode, dropping");
    }
    abort_transport(*transport);
  }
  shared_->state.store(ConnectionState::Disconnected);
  session_log().info("disconnected client_id={}", config_.client_id.to_string());
}

}  // namespace pollox
