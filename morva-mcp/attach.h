// The attach endpoint of a running window: agents of the same OS user connect to the app's local socket, one at a
// time; their lines wait in a process-wide queue for the window's script tick, which answers them over the page it
// shows (the window's `AgentBridge`), and the answers go back through a writer thread of the peer's own.
//
// Every line carries the session number of the peer that sent it, and an answer is written only to that session:
// one finished after its peer left is dropped ("mcp-attach: dropping response; peer no longer attached"), never
// sent to a peer that attached since. A peer that stops reading is dropped once 64 MiB of answers wait for it or
// one write has made no progress for 10 s ("mcp-attach: response write failed; dropping connection").
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "morva-mcp/line_reader.h"
#include "morva-scene/window/snapshots/agent_requests.h"
#include "platform/user_pipe/user_pipe.h"

namespace morva::mcp {

inline constexpr std::size_t kPeerWriteQueueBytes = 64 * 1024 * 1024;
inline constexpr std::chrono::milliseconds kPeerWriteStall{10'000};

// The sending half of one peer, written by a detached thread of its own; the caller never waits on the peer.
class PeerWriter {
 public:
  PeerWriter(platform::UserPipeStream stream, std::size_t queue_limit = kPeerWriteQueueBytes,
             std::chrono::milliseconds stall = kPeerWriteStall);
  // Stops the thread after its current write; what is still queued is dropped.
  ~PeerWriter();
  PeerWriter(const PeerWriter&) = delete;
  PeerWriter& operator=(const PeerWriter&) = delete;

  // Queues one answer line; false when the peer is dropped (now, for a full queue, or before).
  bool send(std::string line);
  [[nodiscard]] bool dropped() const;

  struct Shared;

 private:
  std::shared_ptr<Shared> shared_;
};

// The endpoint's process-wide state: the lines queued for the window, and the attached peer's session and writer.
class AttachState {
 public:
  LineQueue pending{kQueuedLineBytes};

  // A new session for the peer now attached, replacing any other.
  std::uint64_t attach(std::shared_ptr<PeerWriter> writer);
  // The peer of `session` left (nothing when another one attached since).
  void detach(std::uint64_t session);
  [[nodiscard]] std::optional<std::uint64_t> attached_session() const;
  // One answer line to the peer of `session`, or dropped with its log line.
  void write_response(std::uint64_t session, std::string text);

 private:
  mutable std::mutex writer_mutex_;
  std::uint64_t last_session_ = 0;
  std::uint64_t session_ = 0;
  std::shared_ptr<PeerWriter> writer_;
};

// The process's endpoint state, made on first use and never destroyed.
[[nodiscard]] AttachState& attach_state();

// The body of "mcp-attach-accept": accepts one peer at a time, rejects those of another OS user, and queues each
// line of an admitted peer, calling `wake` after each. Returns only when accepting fails.
void run_attach_server(const platform::UserPipeListener& listener, const std::string& app_id, AttachState& state,
                       const std::function<void()>& wake,
                       const platform::PeerUidSource& peer_uid = platform::kernel_peer_uid);

// The window's bridge over an endpoint state: its queue and writer, and the page MCP server and UI tools over the
// page runtime each call is handed.
[[nodiscard]] std::unique_ptr<scene::AgentBridge> make_attach_bridge(AttachState& state);

}  // namespace morva::mcp
