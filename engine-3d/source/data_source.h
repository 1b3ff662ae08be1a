// The scene data source client: one worker thread per canvas that connects to a scene server over WebSocket (ws or
// wss), decodes its messages for the UI thread, sends the UI thread's messages, and reconnects with a growing
// delay. The UI thread keeps one record per canvas id, drains them once per event-loop pass and watches the
// sequence numbers of scene updates.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine-3d/protocol/scene_protocol.h"
#include "morva-base/error.h"

namespace engine3d {

// Messages a source may hold for the UI before its worker waits.
inline constexpr std::size_t kIncomingCapacity = 1024;
// A message longer than this is refused and ends the connection.
inline constexpr std::size_t kMaxMessageBytes = 16 * 1024 * 1024;
// Redirect answers to the opening handshake followed before the attempt fails.
inline constexpr int kMaxRedirects = 3;

// The wait before reconnecting: 100 ms, doubled after every wait, never above 5 s.
inline constexpr std::chrono::milliseconds kFirstReconnectDelay{100};
inline constexpr std::chrono::milliseconds kMaxReconnectDelay{5000};
[[nodiscard]] constexpr std::chrono::milliseconds next_reconnect_delay(std::chrono::milliseconds delay) {
  return std::min(delay * 2, kMaxReconnectDelay);
}

class DataSourceWorker;

// Canvas ids to their running sources. UI thread only; every operation returns at once.
class DataSourceRegistry {
 public:
  // `wake` is called from a worker after it queued a message, so the UI drains it without polling.
  explicit DataSourceRegistry(std::function<void()> wake);
  ~DataSourceRegistry();
  DataSourceRegistry(const DataSourceRegistry&) = delete;
  DataSourceRegistry& operator=(const DataSourceRegistry&) = delete;

  [[nodiscard]] bool contains(const std::string& canvas_id) const { return sources_.contains(canvas_id); }
  [[nodiscard]] std::size_t size() const { return sources_.size(); }

  // Starts the worker thread "canvas3d-data-source" for the canvas unless a record exists (whose URL and flag
  // are then not read again). A thread that cannot start is logged; the record stays, so it is not retried before
  // the next reset.
  void start(const std::string& canvas_id, const std::string& url, bool reconnect);

  // Every waiting message of every source, in arrival order per canvas, with the canvas id; sources with nothing
  // waiting give nothing. A gap in update sequence numbers is logged at debug level.
  [[nodiscard]] std::vector<std::pair<std::string, std::vector<SceneMessage>>> drain();

  // Queues the message for every source's server; a source whose worker has ended drops it.
  void send_to_all(const SceneMessage& message);

  // Stops every worker (waiting ones at once, connected ones after a close frame) and forgets every record.
  void stop_all();

  // How many messages the canvas's source holds for the UI.
  [[nodiscard]] std::size_t queued(const std::string& canvas_id) const;
  // The canvas's worker thread, watched: expired once the thread has ended.
  [[nodiscard]] std::weak_ptr<const void> watch_worker(const std::string& canvas_id) const;

 private:
  struct Record {
    std::shared_ptr<DataSourceWorker> worker;  // null when the thread could not start
    std::weak_ptr<const void> running;         // expires when the worker's thread ends
    bool seq_known = false;
    std::uint64_t last_seq = 0;
  };
  std::function<void()> wake_;
  std::unordered_map<std::string, Record> sources_;
  std::vector<std::string> order_;  // canvas ids in the order their sources started
};

// The URL a redirect answer's Location leads to from `from`, as ws or wss (http and https map to them); a
// secure connection never continues over a plain one.
[[nodiscard]] morva::base::Result<std::string> next_redirect_url(const std::string& from, std::string_view location);

// Names the calling thread, cut to the 15 bytes the system keeps.
void set_current_thread_name(std::string_view name);

}  // namespace engine3d
