// The session task of a connected push client: it takes every inbound message, keeps the per-channel cursors,
// hands frames to their handlers, answers the server's Ping, logs the server's other operations and, when the
// transport ends, reconnects with an exponential, jittered back-off until the policy gives up or the client
// shuts it down.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "pollox-client/client.h"

namespace pollox {

struct SessionRecord {
  PushClientConfig config;
  QueueReceiver<InboundMessage> inbound;
  std::shared_ptr<ClientShared> shared;
};

// Runs until the shutdown signal or until reconnection is given up; every problem is logged.
[[nodiscard]] Task<void> process_session(SessionRecord session);

// A gap in a channel's cursors: the frame's cursor lies beyond the next one expected.
struct CursorGap {
  std::uint64_t expected = 0;
  std::uint64_t got = 0;
};
// Records the frame's cursor in `cursors` (a first cursor, the next one or a later one; a repeated or older one
// changes nothing) and says whether a gap was met.
[[nodiscard]] std::optional<CursorGap> record_cursor(CursorMap& cursors, const Frame& frame);

// The delay before reconnect attempt `failures` + 1: the initial delay grown by the multiplier once per earlier
// failure, capped, then spread by up to a quarter either way when jitter is on. `uniform` gives a number drawn
// uniformly from [0, 1).
[[nodiscard]] std::chrono::milliseconds reconnect_delay(const ReconnectPolicy& policy, std::uint32_t failures,
                                                       const std::function<double()>& uniform);

}  // namespace pollox
