/*
 * Serves requests and watches on demand: starting one just stores its options under a fresh id,
 * and the position source is asked during a poll. A request leaves its map at the first poll and
 * so answers once, while a watch stays until it is stopped. Each map has its own mutex, which is
 * released before the source is asked, so a slow fix does not block starts and stops.
 */
#include "host-functions/modules/location/source_location_host.h"

namespace morva::host {

namespace {

namespace geo = platform::geolocation;

constexpr std::string_view kPermissionOperation = "location.linux";

PermissionState state_of(geo::Permission permission) {
  switch (permission) {
    case geo::Permission::Granted:
      return PermissionState::Granted;
    case geo::Permission::Prompt:
      return PermissionState::Prompt;
    case geo::Permission::Denied:
      break;
  }
  return PermissionState::Denied;
}


PositionError no_request() { return PositionError{2, "no location request is in progress for that id"}; }

}  // namespace

// The source must not be null, since the methods use it without a check.
SourceLocationHost::SourceLocationHost(std::unique_ptr<geo::PositionSource> source) : source_(std::move(source)) {}

bool SourceLocationHost::is_available() { return source_->is_available(); }

PermissionState SourceLocationHost::permission_state() { return state_of(source_->permission_state()); }

std::expected<PermissionState, HostError> SourceLocationHost::request_permission() {
  std::expected<geo::Permission, std::string> asked = source_->request_permission();
  if (!asked) return std::unexpected(HostError::operation_failed(kPermissionOperation, std::move(asked.error())));
  return state_of(*asked);
}

std::uint32_t SourceLocationHost::take_id() {
  std::uint32_t id = next_id_.fetch_add(1);
  while (id == 0 || id >= kCachedAnswerBit) {
    // Wrap before the cache's ids: the first to see the wrap puts the counter back to 2, and takes 1.
    std::uint32_t expected = id + 1;
    // Say the counter stands at 0x80000000: this thread takes that value and leaves 0x80000001,
    // which equals `expected`, so the counter becomes 2 and the id is 1. If another thread
    // advanced the counter in between, the exchange fails and the loop draws again.
    if (next_id_.compare_exchange_strong(expected, 2)) return 1;
    id = next_id_.fetch_add(1);
  }
  return id;
}

std::expected<std::uint32_t, HostError> SourceLocationHost::start_request(const PositionOptions& options) {
  const std::uint32_t id = take_id();
  Request request{options, std::nullopt};
  if (options.timeout_ms) {
    // The steady clock keeps the deadline in place when the system time is changed.
    request.deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(*options.timeout_ms);
  }
  std::lock_guard lock(requests_mutex_);
  requests_[id] = request;
  return id;
}

std::variant<Position, PositionError> SourceLocationHost::take_fix(bool high_accuracy) {
  std::expected<geo::Fix, geo::FixError> fix = source_->take_fix(high_accuracy);
  // `make` adds 1 to the kind, so 1 is taken off first: source code 1 stays 1 and 3 stays 3. Code
  // 0 has no kind below it and becomes kind 1, which gives code 2.
  if (!fix) return PositionError::make(fix.error().code == 0 ? 1 : fix.error().code - 1, fix.error().message);
  Position position;
  position.coords = Coordinates{fix->latitude, fix->longitude,  fix->accuracy, fix->altitude,
                                fix->altitude_accuracy, fix->heading, fix->speed};
  // The time is read when the fix has come back; it is what the module's cache measures age from.
  position.timestamp = unix_time_ms();
  return position;
}

RequestOutcome SourceLocationHost::poll_request(std::uint32_t id) {
  Request request;
  {
    std::lock_guard lock(requests_mutex_);
    auto it = requests_.find(id);
    if (it == requests_.end()) return no_request();
    request = it->second;
    // Removed before the fix is taken, so a second poll of this id cannot ask the source again and
    // gets the no-request error.
    requests_.erase(it);
  }
  // The deadline is checked before the source is asked, not after. With a timeout of 0 it has
  // passed by the first poll, which then answers code 3 with the default text.
  if (request.deadline && std::chrono::steady_clock::now() >= *request.deadline) return PositionError::make(2, "");
  std::variant<Position, PositionError> fix = take_fix(request.options.enable_high_accuracy);
  if (auto* position = std::get_if<Position>(&fix)) return *position;
  return std::get<PositionError>(fix);
}

std::expected<std::uint32_t, HostError> SourceLocationHost::start_watch(const PositionOptions& options) {
  const std::uint32_t id = take_id();
  std::lock_guard lock(watches_mutex_);
  watches_[id] = options;
  return id;
}

WatchPoll SourceLocationHost::poll_watch(std::uint32_t id) {
  PositionOptions options;
  {
    std::lock_guard lock(watches_mutex_);
    auto it = watches_.find(id);
    // An unknown or stopped watch gives an empty poll, not an error.
    if (it == watches_.end()) return {};
    options = it->second;
  }
  WatchPoll poll;
  std::variant<Position, PositionError> fix = take_fix(options.enable_high_accuracy);
  if (auto* position = std::get_if<Position>(&fix)) {
    poll.updates.emplace_back(*position);
  } else {
    poll.updates.emplace_back(std::get<PositionError>(fix));
  }
  return poll;
}

void SourceLocationHost::stop_watch(std::uint32_t id) {
  std::lock_guard lock(watches_mutex_);
  watches_.erase(id);
}

void SourceLocationHost::stop_request(std::uint32_t id) {
  std::lock_guard lock(requests_mutex_);
  requests_.erase(id);
}

std::shared_ptr<LocationHost> open_location_host() {
  std::unique_ptr<geo::PositionSource> source = geo::open_position_source();
  // The null backend is how the module learns that there is no positioning here.
  if (!source) return nullptr;
  return std::make_shared<SourceLocationHost>(std::move(source));
}

}  // namespace morva::host
