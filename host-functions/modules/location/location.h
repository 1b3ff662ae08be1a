// host.location: the device position for app scripts (and, over them, the page's navigator.geolocation):
// availability, permission, one-shot requests and watches that the script polls. The platform work is a
// `LocationHost`'s; ids of 2^31 and above are answers taken from the page's position cache. Capability
// "host.location".
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "host-functions/host_call.h"

namespace morva::host {

inline constexpr std::array<std::string_view, 9> kLocationMethods = {
    "isAvailable", "permissionState", "requestPermission", "getCurrent", "poll",
    "startWatch",  "pollWatch",       "stopWatch",         "stopRequest"};
enum class LocationMethod {
  IsAvailable,
  PermissionState,
  RequestPermission,
  GetCurrent,
  Poll,
  StartWatch,
  PollWatch,
  StopWatch,
  StopRequest
};

inline constexpr std::uint64_t kMaxLocationWaitMs = 600'000;
inline constexpr std::size_t kMaxLocationWatches = 8;
inline constexpr std::uint32_t kCachedAnswerBit = 0x8000'0000U;

struct PositionOptions {
  bool enable_high_accuracy = false;
  std::optional<std::uint64_t> timeout_ms;  // none: no deadline
  std::uint64_t maximum_age_ms = 0;
};

struct Coordinates {
  double latitude = 0;
  double longitude = 0;
  double accuracy = 0;
  std::optional<double> altitude;
  std::optional<double> altitude_accuracy;
  std::optional<double> heading;
  std::optional<double> speed;
};

struct Position {
  Coordinates coords;
  std::uint64_t timestamp = 0;  // milliseconds since the Unix epoch
};

struct PositionError {
  std::uint16_t code = 2;
  std::string message;
  // Code kind + 1 (kind 0, 1 or 2); a blank message takes the code's default text.
  [[nodiscard]] static PositionError make(std::uint16_t kind, std::string_view message);
};

struct PendingOutcome {};
using RequestOutcome = std::variant<PendingOutcome, Position, PositionError>;
using WatchUpdate = std::variant<Position, PositionError>;

struct WatchPoll {
  std::vector<WatchUpdate> updates;  // oldest first
  std::uint32_t dropped = 0;
};

enum class PermissionState { Granted, Denied, Prompt };

// A platform's location backend: thread-safe, called on the UI thread.
class LocationHost {
 public:
  virtual ~LocationHost() = default;
  [[nodiscard]] virtual bool is_available() = 0;
  [[nodiscard]] virtual PermissionState permission_state() = 0;
  [[nodiscard]] virtual std::expected<PermissionState, HostError> request_permission() = 0;
  [[nodiscard]] virtual std::expected<std::uint32_t, HostError> start_request(const PositionOptions& options) = 0;
  [[nodiscard]] virtual RequestOutcome poll_request(std::uint32_t id) = 0;
  [[nodiscard]] virtual std::expected<std::uint32_t, HostError> start_watch(const PositionOptions& options) = 0;
  [[nodiscard]] virtual WatchPoll poll_watch(std::uint32_t id) = 0;
  virtual void stop_watch(std::uint32_t id) = 0;
  virtual void stop_request(std::uint32_t id) = 0;
};

struct WatchRegistry {
  std::mutex mutex;
  std::set<std::uint32_t> open;
  std::size_t starting = 0;
};

struct PositionCache {
  std::mutex mutex;
  std::optional<Position> last;
  std::map<std::uint32_t, RequestOutcome> answers;
  std::uint32_t counter = 0;
};

struct LocationState {
  WatchRegistry watches;
  PositionCache cache;
  std::shared_ptr<LocationHost> backend;  // none where the platform has no positioning service
};

// The system clock in milliseconds since the Unix epoch; 0 for a clock before 1970.
[[nodiscard]] std::uint64_t unix_time_ms();

[[nodiscard]] base::json::Json request_outcome_json(const RequestOutcome& outcome);
[[nodiscard]] base::json::Json watch_poll_json(const WatchPoll& poll);

[[nodiscard]] HostResult run_location_method(LocationState& state, LocationMethod method, const base::json::Json& args);

}  // namespace morva::host
