#include "pollox-client/session.h"

#include <spdlog/logger.h>

#include <cmath>
#include <random>

#include "morva-base/log.h"
#include "morva-base/overloaded.h"

namespace pollox {

namespace {

spdlog::logger& log() { return morva::base::logger("pollox_client::session"); }

double uniform_draw() {
  thread_local std::mt19937_64 generator{std::random_device{}()};
  return std::uniform_real_distribution<double>(0.0, 1.0)(generator);
}

void deliver(ClientShared& shared, Frame frame) {
  std::optional<CursorGap> gap;
  std::shared_ptr<const FrameHandler> handler;
  {
    std::lock_guard lock(shared.mutex);
    gap = record_cursor(shared.tables.cursors, frame);
    if (auto found = shared.tables.handlers.find(frame.channel); found != shared.tables.handlers.end()) {
      handler = found->second;
    }
  }
  if (gap) {
    log().warn("cursor gap detected channel={} expected={} got={}", wire_name(frame.channel), gap->expected, gap->got);
  }
  if (!handler) {
    log().debug("no receiver for channel, dropping channel={}", wire_name(frame.channel));
    return;
  }
  (*handler)(std::move(frame));
}

// The server's operations: logged; a Ping is answered, a required resync moves the channel's cursor back.
Task<void> handle_operation(const std::shared_ptr<ClientShared>& shared, const SystemOp& op) {
  if (const auto* error = std::get_if<op::Error>(&op)) {
    log().warn("server error message={}", error->message);
  } else if (std::holds_alternative<op::Ping>(op)) {
    log().debug("received application-level Ping");
    co_await send_system_op(shared, op::Pong{});
  } else if (std::holds_alternative<op::Pong>(op)) {
    log().debug("received Pong");
  } else if (const auto* resume = std::get_if<op::ResumeRequired>(&op)) {
    {
      std::lock_guard lock(shared->mutex);
      shared->tables.cursors[resume->channel] = resume->from_cursor;
    }
    log().warn("server requires full resync from cursor channel={} from_cursor={}", wire_name(resume->channel),
               resume->from_cursor);
  } else if (const auto* health = std::get_if<op::Health>(&op)) {
    log().debug("server health status={} detail={}", health->status, health->detail.value_or(""));
  } else if (const auto* goodbye = std::get_if<op::Goodbye>(&op)) {
    // The server's closing of the transport is what ends the connection, not its goodbye.
    log().info("server goodbye reason={}", goodbye->reason.value_or(""));
  } else {
    log().debug("unhandled system op other={}", debug_text(op));
  }
}

}  // namespace

std::optional<CursorGap> record_cursor(CursorMap& cursors, const Frame& frame) {
  if (!frame.cursor) return std::nullopt;
  const std::uint64_t got = *frame.cursor;
  const auto found = cursors.find(frame.channel);
  const std::uint64_t previous = found == cursors.end() ? 0 : found->second;
  if (previous == 0 || got == previous + 1) {
    cursors[frame.channel] = got;
    return std::nullopt;
  }
  if (got > previous + 1) {
    cursors[frame.channel] = got;
    return CursorGap{previous + 1, got};
  }
  return std::nullopt;  // a repeated or older frame: still delivered, the map keeps its cursor
}

std::chrono::milliseconds reconnect_delay(const ReconnectPolicy& policy, std::uint32_t failures,
                                          const std::function<double()>& uniform) {
  using Seconds = std::chrono::duration<double>;
  const double initial = std::chrono::duration_cast<Seconds>(policy.initial_delay).count();
  const double cap = std::chrono::duration_cast<Seconds>(policy.max_delay).count();
  const double seconds = std::min(initial * std::pow(policy.multiplier, static_cast<double>(failures)), cap);
  const double whole_ms = std::trunc(seconds * 1000.0);
  if (!policy.jitter) return std::chrono::milliseconds(static_cast<std::int64_t>(whole_ms));
  const double spread = 0.25 * whole_ms;
  const double drawn = -spread + 2.0 * spread * uniform();
  return std::chrono::milliseconds(static_cast<std::int64_t>(std::max(whole_ms + drawn, 0.0)));
}

Task<void> process_session(SessionRecord session) {
  const std::shared_ptr<ClientShared> shared = session.shared;
  const ReconnectPolicy& policy = session.config.reconnect;
  for (;;) {
    Received<InboundMessage> got = co_await session.inbound.recv_or(&shared->shutdown);
    if (got.signalled) {
      log().debug("processor: shutdown signal received");
      co_return;
    }
    if (got.item && !std::holds_alternative<TransportClosed>(*got.item)) {
      if (auto* frame = std::get_if<Frame>(&*got.item)) {
        deliver(*shared, std::move(*frame));
      } else {
        co_await handle_operation(shared, std::get<SystemOp>(*got.item));
      }
      shared->attempts.store(0);
      continue;
    }

    log().info("transport closed");
    shared->state.store(ConnectionState::Disconnected);
    const std::uint32_t failures = shared->attempts.load();
    if (!policy.enabled || (policy.max_attempts && failures >= *policy.max_attempts)) {
      log().info("reconnect exhausted, staying disconnected");
      co_return;
    }
    shared->state.store(ConnectionState::Reconnecting);
    const auto delay = reconnect_delay(policy, failures, uniform_draw);
    log().info("reconnecting attempt={} delay_ms={}", failures + 1, delay.count());
    // A disconnect during the pause or the attempt ends the session without touching the client's state.
    if (co_await sleep_unless(delay, shared->shutdown) || shared->shutdown.notified()) {
      log().debug("processor: shutdown signal received");
      co_return;
    }
    ConnectParams params{session.config.server_url,       session.config.token,
                         session.config.client_id,        session.config.transport,
                         shared->capability_channels(),   shared->snapshot_cursors(),
                         session.config.limits};
    auto connection = co_await connect_with_fallback(params);
    if (shared->shutdown.notified()) {
      if (connection) abort_transport(connection->transport);
      log().debug("processor: shutdown signal received");
      co_return;
    }
    if (connection) {
      session.inbound = std::move(connection->inbound);
      std::optional<ActiveTransport> previous;
      {
        std::lock_guard lock(shared->mutex);
        previous = std::exchange(shared->tables.transport, std::move(connection->transport));
      }
      shared->attempts.store(0);
      shared->state.store(ConnectionState::Connected);
      log().info("reconnected successfully");
    } else {
      log().warn("reconnect failed e={}", connection.error().text());
      shared->attempts.fetch_add(1);
      session.inbound.close();
    }
  }
}

}  // namespace pollox
