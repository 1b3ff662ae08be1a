// The location backend over a position source of the platform: one-shot requests and watches kept here, a fix
// taken from the source at a request's first poll and at every poll of a watch. Request and watch ids come from one
// counter that starts at 1 and stays below 2^31 (the ids above are the module's cache answers): it wraps to 1.
#pragma once

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>

#include "host-functions/modules/location/location.h"
#include "platform/geolocation/position_source.h"

namespace morva::host {

class SourceLocationHost final : public LocationHost {
 public:
  explicit SourceLocationHost(std::unique_ptr<platform::geolocation::PositionSource> source);

  bool is_available() override;
  PermissionState permission_state() override;
  std::expected<PermissionState, HostError> request_permission() override;
  std::expected<std::uint32_t, HostError> start_request(const PositionOptions& options) override;
  RequestOutcome poll_request(std::uint32_t id) override;
  std::expected<std::uint32_t, HostError> start_watch(const PositionOptions& options) override;
  WatchPoll poll_watch(std::uint32_t id) override;
  void stop_watch(std::uint32_t id) override;
  void stop_request(std::uint32_t id) override;

  // For tests of the wrap: the id the next request or watch takes.
  void set_next_id(std::uint32_t id) { next_id_.store(id); }

 private:
  struct Request {
    PositionOptions options;
    std::optional<std::chrono::steady_clock::time_point> deadline;
  };

  std::uint32_t take_id();
  std::variant<Position, PositionError> take_fix(bool high_accuracy);

  std::unique_ptr<platform::geolocation::PositionSource> source_;
  std::mutex requests_mutex_;
  std::map<std::uint32_t, Request> requests_;
  std::mutex watches_mutex_;
  std::map<std::uint32_t, PositionOptions> watches_;
  std::atomic<std::uint32_t> next_id_{1};
};

// The page's backend: over the process's position source, or none when there is no source.
[[nodiscard]] std::shared_ptr<LocationHost> open_location_host();

}  // namespace morva::host
