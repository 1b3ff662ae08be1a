// The MCP client's listening stream: a GET that keeps a server's event stream open and turns its tool-list and
// resource-update notices into the app's signals, and the signals themselves.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "host-functions/mcp/wire.h"
#include "morva-base/locked.h"

namespace morva::host {

// The announcement that a subscribed resource of a server changed; the app reads the resource again.
struct ResourceClaim {
  std::string sor_id;
  std::string uri;
  friend bool operator==(const ResourceClaim&, const ResourceClaim&) = default;
};

// At most this many claims of one server wait in the queue; a newer one pushes that server's oldest out.
inline constexpr std::size_t kResourceUpdateCeiling = 64;

// One per app, shared between the host API and every listening stream. Each part has its own lock, never held
// with another's nor across I/O.
class McpSignals {
 public:
  // Marks the server's tool list stale and raises the revision, even when it was stale already.
  void mark_tools_changed(const std::string& sor_id);
  // Queues a claim unless the same one waits already, keeping the ceiling per server.
  void push_resource_update(const std::string& sor_id, const std::string& uri);
  // Every queued claim, oldest first; the queue is empty afterwards.
  [[nodiscard]] std::vector<ResourceClaim> take_resource_updates();
  // Clears the server's stale mark and tells whether it was there.
  [[nodiscard]] bool take_stale(const std::string& sor_id);
  void mark_stale(const std::string& sor_id);
  [[nodiscard]] std::uint64_t revision() const { return revision_.load(); }

 private:
  base::Locked<std::set<std::string>> stale_sors_;
  std::atomic<std::uint64_t> revision_{0};
  base::Locked<std::deque<ResourceClaim>> resource_updates_;
};

struct ListenRequest {
  std::string endpoint;
  std::chrono::seconds connect_timeout{30};
  McpSession session;
  std::optional<std::string> authorization;
  // Read while the stream waits (at least every net::kStopCheckInterval); a set flag ends the stream.
  std::shared_ptr<const std::atomic<bool>> stop;
  std::string sor_id;
  std::shared_ptr<McpSignals> signals;
  McpEgressRule egress;
};

// Runs one listening stream until it ends, fails or is told to stop. Success carries the stream's last valid
// retry delay.
[[nodiscard]] McpResult<std::optional<std::chrono::milliseconds>> mcp_listen(const ListenRequest& request);

}  // namespace morva::host
