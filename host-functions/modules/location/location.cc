/*
 * Turns script calls into location work: reads the JSON arguments, calls the backend and writes
 * the outcome back as JSON. A one-shot request answers with an id that the script then polls. When
 * the last position is young enough, that id carries kCachedAnswerBit and its answer waits in the
 * cache, so polling and stopping a request choose between cache and backend by that bit. Positions
 * delivered by request and watch polls refresh the cache. The cache and the watch registry have a
 * mutex each, and neither is held during a backend call.
 */
#include "host-functions/modules/location/location.h"

#include <nlohmann/json.hpp>

#include <chrono>

#include "morva-base/env.h"
#include "morva-base/json/codec.h"

namespace morva::host {

constexpr auto describe(std::type_identity<PositionOptions>) {
  using base::Presence;
  return base::record<PositionOptions>(
      "PositionOptions", base::field("enableHighAccuracy", &PositionOptions::enable_high_accuracy, Presence::Default),
      base::field("timeoutMs", &PositionOptions::timeout_ms, Presence::Default),
      base::field("maximumAgeMs", &PositionOptions::maximum_age_ms, Presence::Default));
}

namespace {

using base::json::Json;

constexpr std::string_view kOperation = "host.location";

HostError unsupported() { return HostError::UnsupportedPlatform{kOperation}; }

// The codes follow the web's geolocation errors: 1 is a denied permission, 3 a timeout, and 2
// shares the default text with any other code.
std::string_view default_text(std::uint16_t code) {
  switch (code) {
    case 1:
      return "location permission was denied";
    case 3:
      return "no position arrived before the timeout elapsed";
    default:
      return "the device could not determine its position";
  }
}

// A reading the device did not give becomes null, so its key is still present for the script.
Json optional_number(const std::optional<double>& value) { return value ? Json(*value) : Json(nullptr); }

// Writes into the caller's object, so the position's keys end up beside the "status" or "kind"
// already set there.
void write_position(Json& out, const Position& position) {
  Json coords = Json::object();
  coords["latitude"] = position.coords.latitude;
  coords["longitude"] = position.coords.longitude;
  coords["accuracy"] = position.coords.accuracy;
  coords["altitude"] = optional_number(position.coords.altitude);
  coords["altitudeAccuracy"] = optional_number(position.coords.altitude_accuracy);
  coords["heading"] = optional_number(position.coords.heading);
  coords["speed"] = optional_number(position.coords.speed);
  out["coords"] = std::move(coords);
  out["timestamp"] = position.timestamp;
}

void write_error(Json& out, const PositionError& error) {
  out["code"] = error.code;
  out["message"] = error.message;
}

// Missing or null options, or arguments that are not an object, give the defaults; options that
// are present but do not parse are an error.
std::expected<PositionOptions, HostError> read_options(const Json& args) {
  PositionOptions options;
  if (args.is_object()) {
    auto it = args.find("options");
    if (it != args.end() && !it->is_null()) {
      base::Result<PositionOptions> read = base::json::deserialize<PositionOptions>(*it);
      if (!read) return std::unexpected(HostError::invalid_argument("bad options: " + read.error().message()));
      options = *read;
    }
  }
  // Long waits are cut to the maximum instead of refused: 900000 becomes 600000. An absent timeout
  // stays absent, since it means no deadline.
  if (options.timeout_ms) options.timeout_ms = std::min(*options.timeout_ms, kMaxLocationWaitMs);
  options.maximum_age_ms = std::min(options.maximum_age_ms, kMaxLocationWaitMs);
  return options;
}

// Accepts unsigned whole numbers that fit 32 bits. -1, 1.5 and "7" are refused, and so is
// 4294967296, which a plain cast would turn into id 0.
std::expected<std::uint32_t, HostError> read_id(const Json& args, std::string_view name) {
  if (args.is_object()) {
    auto it = args.find(name);
    if (it != args.end() && it->is_number_unsigned()) {
      const auto value = it->get<std::uint64_t>();
      if (value <= 0xFFFF'FFFFU) return static_cast<std::uint32_t>(value);
    }
  }
  return std::unexpected(HostError::invalid_argument("host.location requires a numeric '" + std::string(name) + "'"));
}

Json permission_json(PermissionState state) {
  switch (state) {
    case PermissionState::Granted:
      return "granted";
    case PermissionState::Prompt:
      return "prompt";
    case PermissionState::Denied:
      break;
  }
  // Denied shares this line with any value outside the enum, so an unexpected state does not read
  // as granted.
  return "denied";
}

HostResult get_current(LocationState& state, const Json& args) {
  std::expected<PositionOptions, HostError> options = read_options(args);
  if (!options) return std::unexpected(std::move(options.error()));
  if (!state.backend) return std::unexpected(unsupported());
  // A maximum age of 0, the default, skips the cache and asks the backend for a new position.
  if (options->maximum_age_ms > 0) {
    std::lock_guard lock(state.cache.mutex);
    if (state.cache.last) {
      const std::uint64_t now = unix_time_ms();
      // A timestamp ahead of the clock, as after the clock was set back, counts as age 0 instead
      // of wrapping to a huge number. With a timestamp of 10000 and a clock of 12500 the age is
      // 2500: a maximum age of 3000 takes the cached position, one of 2000 does not.
      const std::uint64_t age = now > state.cache.last->timestamp ? now - state.cache.last->timestamp : 0;
      if (age <= options->maximum_age_ms) {
        // The first cached answer gets 0x80000000, the next 0x80000001. The high bit is what later
        // sends the id to the cache and not to the backend.
        const std::uint32_t id = kCachedAnswerBit + state.cache.counter;
        state.cache.counter += 1;
        // The position is copied under its id, so a newer one arriving before the poll does not
        // change this answer. It stays until it is polled or stopped.
        state.cache.answers[id] = *state.cache.last;
        return Json{{"requestId", id}};
      }
    }
  }
  std::expected<std::uint32_t, HostError> id = state.backend->start_request(*options);
  if (!id) return std::unexpected(std::move(id.error()));
  return Json{{"requestId", *id}};
}

HostResult poll(LocationState& state, const Json& args) {
  std::expected<std::uint32_t, HostError> id = read_id(args, "requestId");
  if (!id) return std::unexpected(std::move(id.error()));
  RequestOutcome outcome;
  // Cached answers are handled before the backend check, because they need no backend.
  if ((*id & kCachedAnswerBit) != 0) {
    std::lock_guard lock(state.cache.mutex);
    auto answer = state.cache.answers.find(*id);
    if (answer == state.cache.answers.end()) {
      outcome = PositionError{2, "no location request is in progress for that id"};
    } else {
      // An answer is delivered once: its entry is erased here, and a second poll of the same id
      // gets the code 2 error above.
      outcome = std::move(answer->second);
      state.cache.answers.erase(answer);
    }
    return request_outcome_json(outcome);
  }
  if (!state.backend) return std::unexpected(unsupported());
  outcome = state.backend->poll_request(*id);
  // A pending or failed outcome leaves the last known position in place.
  if (const auto* position = std::get_if<Position>(&outcome)) {
    std::lock_guard lock(state.cache.mutex);
    state.cache.last = *position;
  }
  return request_outcome_json(outcome);
}

HostResult start_watch(LocationState& state, const Json& args) {
  std::expected<PositionOptions, HostError> options = read_options(args);
  if (!options) return std::unexpected(std::move(options.error()));
  if (!state.backend) return std::unexpected(unsupported());
  {
    std::lock_guard lock(state.watches.mutex);
    // Starts still under way count as well, because the lock is released while the backend works.
    // With 7 watches open and 1 starting, another start is refused instead of making 9.
    if (state.watches.starting + state.watches.open.size() >= kMaxLocationWatches) {
      return std::unexpected(HostError::operation_failed(
          "host.location.startWatch",
          "at most " + std::to_string(kMaxLocationWatches) + " location watches may be open at once"));
    }
    state.watches.starting += 1;
  }
  std::expected<std::uint32_t, HostError> id = state.backend->start_watch(*options);
  std::lock_guard lock(state.watches.mutex);
  // The reserved place is given back whether or not the backend succeeded; a failed start would
  // otherwise use up the limit for good. On success the id joins `open` under the same lock, so no
  // other start sees the place free in between.
  if (state.watches.starting > 0) state.watches.starting -= 1;
  if (!id) return std::unexpected(std::move(id.error()));
  state.watches.open.insert(*id);
  return Json{{"watchId", *id}};
}

HostResult poll_watch(LocationState& state, const Json& args) {
  std::expected<std::uint32_t, HostError> id = read_id(args, "watchId");
  if (!id) return std::unexpected(std::move(id.error()));
  if (!state.backend) return std::unexpected(unsupported());
  WatchPoll polled = state.backend->poll_watch(*id);
  // Updates come oldest first, so the search runs from the back and stops at the newest position:
  // for position A, position B, error, the cache gets B.
  for (auto it = polled.updates.rbegin(); it != polled.updates.rend(); ++it) {
    if (const auto* position = std::get_if<Position>(&*it)) {
      std::lock_guard lock(state.cache.mutex);
      state.cache.last = *position;
      break;
    }
  }
  return watch_poll_json(polled);
}

}  // namespace

PositionError PositionError::make(std::uint16_t kind, std::string_view message) {
  const auto code = static_cast<std::uint16_t>(kind + 1);
  // Trimming serves the blank test alone; a message that has text is kept with its surrounding
  // spaces. Kind 2 with a message of spaces gives code 3 and the timeout text.
  if (base::trim_ascii(message).empty()) return {code, std::string(default_text(code))};
  return {code, std::string(message)};
}

std::uint64_t unix_time_ms() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
  return ms < 0 ? 0 : static_cast<std::uint64_t>(ms);
}

// The "status" key tells the script which other keys to expect: none for "pending", "coords" and
// "timestamp" for "position", "code" and "message" for "failed".
Json request_outcome_json(const RequestOutcome& outcome) {
  Json out = Json::object();
  if (std::holds_alternative<PendingOutcome>(outcome)) {
    out["status"] = "pending";
  } else if (const auto* position = std::get_if<Position>(&outcome)) {
    out["status"] = "position";
    write_position(out, *position);
  } else {
    out["status"] = "failed";
    write_error(out, std::get<PositionError>(outcome));
  }
  return out;
}

Json watch_poll_json(const WatchPoll& poll) {
  Json updates = Json::array();
  for (const WatchUpdate& update : poll.updates) {
    Json out = Json::object();
    if (const auto* position = std::get_if<Position>(&update)) {
      out["kind"] = "position";
      write_position(out, *position);
    } else {
      out["kind"] = "failed";
      write_error(out, std::get<PositionError>(update));
    }
    updates.push_back(std::move(out));
  }
  return Json{{"updates", std::move(updates)}, {"dropped", poll.dropped}};
}

// Without a backend the two queries still answer, with false and "denied", while calls that need
// the device fail as unsupported.
HostResult run_location_method(LocationState& state, LocationMethod method, const Json& args) {
  switch (method) {
    case LocationMethod::IsAvailable:
      return Json(state.backend && state.backend->is_available());
    case LocationMethod::PermissionState:
      return state.backend ? permission_json(state.backend->permission_state()) : Json("denied");
    case LocationMethod::RequestPermission: {
      if (!state.backend) return std::unexpected(unsupported());
      std::expected<PermissionState, HostError> asked = state.backend->request_permission();
      if (!asked) return std::unexpected(std::move(asked.error()));
      return permission_json(*asked);
    }
    case LocationMethod::GetCurrent:
      return get_current(state, args);
    case LocationMethod::Poll:
      return poll(state, args);
    case LocationMethod::StopRequest: {
      std::expected<std::uint32_t, HostError> id = read_id(args, "requestId");
      if (!id) return std::unexpected(std::move(id.error()));
      // Stopping an id that is unknown or already answered is no error: erasing a missing key does
      // nothing, and the script gets null.
      if ((*id & kCachedAnswerBit) != 0) {
        std::lock_guard lock(state.cache.mutex);
        state.cache.answers.erase(*id);
      } else if (state.backend) {
        state.backend->stop_request(*id);
      }
      return Json(nullptr);
    }
    case LocationMethod::StartWatch:
      return start_watch(state, args);
    case LocationMethod::PollWatch:
      return poll_watch(state, args);
    case LocationMethod::StopWatch: {
      std::expected<std::uint32_t, HostError> id = read_id(args, "watchId");
      if (!id) return std::unexpected(std::move(id.error()));
      {
        std::lock_guard lock(state.watches.mutex);
        // Frees the watch's place under the limit, even if there is no backend to tell.
        state.watches.open.erase(*id);
      }
      if (state.backend) state.backend->stop_watch(*id);
      return Json(nullptr);
    }
  }
  return Json(nullptr);
}

}  // namespace morva::host
