/*
 * Drives push registration as a small state machine in one locked, process-wide
 * DeviceRegistrationState. Each step claims work by setting an in-flight flag under the lock, then
 * hands it to a detached thread that clears the flag when it reports back. The device identifier
 * has to be derived before a registration can start, and a registration posts with a signed
 * challenge when one can be had. Sign-out bumps a generation counter, which makes a worker from
 * the earlier session drop its result. Blocking work, such as requests and key derivation, runs
 * without the state's lock, because the UI thread takes that lock too.
 */
#include "morva-scene/push/device_registration.h"

#include <spdlog/logger.h>

#include <algorithm>
#include <system_error>
#include <thread>

#include <boost/beast/http/status.hpp>
#include <nlohmann/json.hpp>

#include "morva-base/env.h"
#include "morva-base/json/text.h"
#include "morva-base/log.h"
#include "morva-net/http_client.h"
#include "morva-scene/loader/form_submission.h"
#include "morva-scene/push/assistant_api.h"
#include "morva-scene/push/installation_key.h"

namespace morva::scene {

namespace {

using base::json::Json;
using Clock = std::chrono::steady_clock;

constexpr std::string_view kDefaultAppId = "lumo-app";
constexpr std::string_view kPlatform = "linux";
constexpr std::chrono::seconds kFirstRetryDelay{1};
constexpr std::chrono::seconds kLongestRetryDelay{300};
// The assistant API answers with small JSON documents; nothing longer is read.
constexpr std::size_t kMaxResponseBytes = 1 << 20;
constexpr std::size_t kRequestTimeoutSecs = 30;

spdlog::logger& log() { return base::logger("morva_scene::fcm_registration"); }

base::Locked<std::optional<std::string>>& last_status() {
  static base::Locked<std::optional<std::string>> slot;
  return slot;
}

// A worker thread of its own; when none can be had, `undo` puts back the flag that claimed the work, so that a
// later step tries again.
template <class Body, class Undo>
void start_worker(Body body, Undo undo) {
  // The std::thread constructor throws system_error when no thread can be started. The thread is
  // detached and nobody joins it, so `body` must own what it uses; the callers capture by value
  // for that reason.
  try {
    std::thread(std::move(body)).detach();
  } catch (const std::system_error& e) {
    log().warn("fcm registration: could not start a worker thread ({})", e.what());
    undo();
  }
}

// "302 Found": the code with its reason phrase.
std::string status_text(int status) {
  namespace http = boost::beast::http;
  // A code Beast does not know maps to its unknown status, so the number in front is what
  // identifies it.
  return std::to_string(status) + " " + std::string(http::obsolete_reason(http::int_to_status(static_cast<unsigned>(status))));
}

// The JSON reader's message without the excerpt of the text it stopped at: response bodies stay out of the log.
std::string without_excerpt(std::string message) {
  if (const auto at = message.find("; last read"); at != std::string::npos) message.resize(at);
  return message;
}

// The one string member `nonce` of a JSON object; a second member of that name makes the answer unreadable.
std::optional<std::string> nonce_of(const Json& answer) {
  if (!answer.is_object()) return std::nullopt;
  std::optional<std::string> nonce;
  for (const auto& [name, value] : answer.items()) {
    if (name != "nonce") continue;
    // {"nonce":"a","nonce":"b"} fails here on its second member, as does {"nonce":5} on its first.
    // This relies on the parse keeping repeated keys; an object without the member falls through
    // to the empty result.
    if (nonce || !value.is_string()) return std::nullopt;
    nonce = value.get<std::string>();
  }
  return nonce;
}

// Picks the token for a registration: the identity's own first, then the cached bearer when the
// first is missing or blank. The result is trimmed, so it can go straight into the Authorization
// header.
std::optional<std::string> session_bearer(const std::optional<RegistrationIdentity>& identity,
                                          const RegistrationSources& sources) {
  const auto usable = [](const std::optional<std::string>& token) -> std::optional<std::string> {
    if (!token || base::trim_ascii(*token).empty()) return std::nullopt;
    return std::string(base::trim_ascii(*token));
  };
  if (identity) {
    if (auto token = usable(identity->access_token)) return token;
  }
  if (sources.cached_bearer) return usable(sources.cached_bearer());
  return std::nullopt;
}

net::HttpRequest request_to(std::string_view method, std::string url, std::string_view bearer) {
  net::HttpRequest request;
  request.method = std::string(method);
  request.url = std::move(url);
  request.headers.emplace_back("Authorization", "Bearer " + std::string(bearer));
  request.max_body_bytes = kMaxResponseBytes;
  return request;
}

// Built afresh for each request: no cookies, no browser identity, and a redirect comes back as it is.
net::HttpClient registration_client() {
  net::HttpClientOptions options;
  // With no redirects followed, a 302 reaches the caller as a status outside 200 to 299 and counts
  // as a failure, and the bearer is not sent on to another address.
  options.max_redirects = 0;
  options.browser_identity = false;
  options.request_timeout_secs = kRequestTimeoutSecs;
  return net::HttpClient(std::move(options));
}

}  // namespace

void RetryClock::failed(Clock::time_point now) {
  // Saturates instead of wrapping, since a count back at 0 would shrink the wait from 5 min to 1
  // s.
  if (failures < UINT32_MAX) ++failures;
  not_before = now + registration_retry_delay(failures);
}

std::chrono::seconds registration_retry_delay(std::uint32_t failures) {
  std::chrono::seconds delay = kFirstRetryDelay;
  // One failure gives 1 s, four give 8 s and nine give 256 s. The tenth doubles to 512 s, which
  // the final min cuts to 300 s. Stopping once the limit is reached also keeps a huge count from
  // looping long or overflowing the delay.
  for (std::uint32_t i = 1; i < failures && delay < kLongestRetryDelay; ++i) delay *= 2;
  return std::min(delay, kLongestRetryDelay);
}

base::Locked<DeviceRegistrationState>& device_registration_state() {
  static base::Locked<DeviceRegistrationState> state;
  return state;
}

// The step calls this again and again with the same text, so the last status is compared and
// replaced under its own lock, and only the call that changed it writes a log line.
void registration_status(std::string_view status) {
  const bool changed = last_status().with([&](std::optional<std::string>& last) {
    if (last == status) return false;
    last = std::string(status);
    return true;
  });
  if (changed) log().warn("fcm registration: {}", status);
}

void push_registration_step(const RegistrationSources& sources) {
  const std::optional<RegistrationIdentity> identity = sources.identity ? sources.identity() : std::nullopt;
  const std::string app_id = identity ? identity->app_id : std::string(kDefaultAppId);
  // One reading of the clock serves both retry checks below.
  const auto now = Clock::now();

  // The device identity, derived once by one worker.
  const bool derive = device_registration_state().with([&](DeviceRegistrationState& state) {
    // Testing and claiming happen under a single lock, so two steps cannot both start a
    // derivation. After a failure the retry clock holds this back until its wait is over.
    if (state.device_id || state.identity_in_flight || !state.identity_retry.ready(now)) return false;
    state.identity_in_flight = true;
    return true;
  });
  if (derive) {
    // The derivation may open the credential store and create a key, which is why it leaves the UI
    // thread. A later step picks up the device id it stores.
    start_worker([app_id] { installation_key_worker(app_id); },
                 [] { device_registration_state().lock()->identity_in_flight = false; });
  }

  // The registration, once every precondition holds.
  RegistrationJob job;
  {
    // The order of these checks decides which status is reported when several preconditions are
    // missing. registration_status takes the last-status lock while this one is held, so code
    // holding the last-status lock must not ask for the state.
    auto state = device_registration_state().lock();
    if (state->registration_in_flight) return registration_status("in_flight");
    if (!state->device_id) return registration_status("waiting for device identity");
    if (state->registered) return registration_status("already registered");
    auto api_base = checked_lumo_api_base();
    if (!api_base) return registration_status(api_base.error().message());
    if (!state->registration_retry.ready(now)) return registration_status("waiting to retry registration");
    job.api_base = std::move(*api_base);
    job.device_id = *state->device_id;
  }
  // The identity's tokens may need a refresh: looked up without the state's lock.
  auto bearer = session_bearer(identity, sources);
  if (!bearer) return registration_status("waiting for session bearer");
  job.bearer = std::move(*bearer);
  job.app_id = app_id;
  {
    auto state = device_registration_state().lock();
    // The lock was released while the bearer was looked up, so another step may have claimed or
    // finished the registration in between; both flags are tested again before claiming.
    if (state->registration_in_flight || state->registered) return;
    state->registration_in_flight = true;
    job.push_token = state->push_token;
    job.enrolled = state->enrolled;
    // Copied under the same lock that claims the work, so a sign-out from here on leaves the job
    // with an older number than the state.
    job.sign_out_generation = state->sign_out_generation;
  }
  registration_status("all preconditions met \u2014 posting to /devices");
  start_worker([job = std::move(job)]() mutable { fcm_registration_worker(std::move(job)); },
               [] { device_registration_state().lock()->registration_in_flight = false; });
}

void push_registration_sign_out(const std::optional<RegistrationIdentity>& identity) {
  std::optional<std::string> device_id;
  {
    auto state = device_registration_state().lock();
    // Counted even when no device id is known yet, so that any worker already running is outdated.
    ++state->sign_out_generation;
    if (state->device_id) {
      // registration_in_flight is left alone: the running worker clears it itself, and until then
      // a new session's step reports "in_flight" instead of starting a second request.
      state->registered = false;
      state->enrolled = false;
      // A wait earned by the previous session's failures must not delay the next user's
      // registration.
      state->registration_retry.reset();
      device_id = state->device_id;
    }
  }
  if (!device_id || !identity || identity->app_id.empty()) return;
  if (!identity->access_token || base::trim_ascii(*identity->access_token).empty()) return;
  auto api_base = checked_lumo_api_base();
  if (!api_base) return registration_status(api_base.error().message());
  // The unregistration is tried once. It claims no flag, so there is nothing to undo when no
  // thread can be started.
  start_worker([api_base = std::move(*api_base), bearer = std::string(base::trim_ascii(*identity->access_token)),
                device_id = std::move(*device_id), app_id = identity->app_id]() mutable {
    fcm_request_worker(std::move(api_base), std::move(bearer), std::move(device_id), std::move(app_id));
  }, [] {});
}

void installation_key_worker(std::string app_id) {
  // Runs before the lock is taken, because reaching the credential store can block and the UI
  // thread's step needs the same lock.
  auto device_id = installation_device_id(app_id);
  auto state = device_registration_state().lock();
  if (device_id && !device_id->empty()) {
    state->device_id = std::move(device_id);
    state->identity_retry.reset();
  } else {
    state->identity_retry.failed(Clock::now());
  }
  state->identity_in_flight = false;
}

// Runs the requests without the lock, then records the result in one locked section. A device
// already enrolled that has a push token tries the token update first; if no proof can be had, it
// falls back to a full registration, which asks for a challenge of its own.
void fcm_registration_worker(RegistrationJob job) {
  RegistrationOutcome outcome;
  std::optional<EnrollmentProof> update_proof;
  if (job.enrolled && job.push_token) {
    update_proof = request_enrollment_challenge(job.api_base, job.bearer, job.app_id, job.device_id);
  }
  if (update_proof) {
    Json body = Json::object();
    body["deviceId"] = job.device_id;
    body["appId"] = job.app_id;
    body["fcmToken"] = *job.push_token;
    body["nonce"] = update_proof->nonce;
    body["proof"] = update_proof->proof;
    const bool accepted = send_registration_request("POST", job.api_base + "/devices/fcm-token", job.bearer, {},
                                                    base::json::to_text(body));
    // This path is entered only with a proof in hand, so acceptance and enrolment are the same
    // answer.
    outcome = {accepted, accepted};
  } else {
    outcome = register_device(job.api_base, job.bearer, job.device_id, job.app_id, job.push_token);
  }

  auto state = device_registration_state().lock();
  // Cleared ahead of the generation check, since an outdated worker must still free the slot or no
  // later registration could start. With job generation 4 and state generation 5, the flag is
  // cleared and nothing else changes.
  state->registration_in_flight = false;
  // Signed out while the request ran: what it achieved belongs to the previous session.
  if (state->sign_out_generation != job.sign_out_generation) return;
  if (outcome.accepted) {
    state->registered = true;
    state->enrolled = outcome.with_proof;
    state->registration_retry.reset();
  } else {
    state->registration_retry.failed(Clock::now());
  }
}

void fcm_request_worker(std::string api_base, std::string bearer, std::string device_id, std::string app_id) {
  (void)send_registration_request("DELETE", api_base + "/devices", bearer,
                                  {{"deviceId", std::move(device_id)}, {"appId", std::move(app_id)}}, std::nullopt);
}

// Fetches a nonce and has the installation key sign it together with the device and app ids. Each
// failure gives an empty result, which callers treat as "no proof" and not as a failed
// registration.
std::optional<EnrollmentProof> request_enrollment_challenge(std::string_view api_base, std::string_view bearer,
                                                            std::string_view app_id, std::string_view device_id) {
  const std::string url = std::string(api_base) + "/devices/enrollment-challenge";
  const auto response = registration_client().send(request_to("POST", url, bearer));
  if (!response) {
    log().warn("fcm registration: {} failed: {}", url, response.error().message);
    return std::nullopt;
  }
  if (response->status < 200 || response->status > 299) {
    log().warn("fcm registration: {} -> {} ({} bytes)", url, status_text(response->status), response->body.size());
    return std::nullopt;
  }
  // Tested ahead of the parse, so that a body whose reading failed is not taken for a complete
  // answer.
  if (response->body_error) {
    log().warn("fcm registration: {} returned unreadable JSON: {}", url, response->body_error->message);
    return std::nullopt;
  }
  const auto answer = base::json::parse_json_text(response->body, base::json::RepeatedKeys::Keep);
  if (!answer) {
    log().warn("fcm registration: {} returned unreadable JSON: {}", url, without_excerpt(answer.error().message()));
    return std::nullopt;
  }
  auto nonce = nonce_of(*answer);
  if (!nonce) return std::nullopt;
  Json claims = Json::object();
  // Signing the ids along with the nonce ties the proof to this device and app; installation_proof
  // adds the time of issue.
  claims["nonce"] = *nonce;
  claims["deviceId"] = std::string(device_id);
  claims["appId"] = std::string(app_id);
  auto proof = installation_proof(app_id, std::move(claims));
  if (!proof) return std::nullopt;
  return EnrollmentProof{std::move(*nonce), std::move(*proof)};
}

RegistrationOutcome register_device(std::string_view api_base, std::string_view bearer, std::string_view device_id,
                                    std::string_view app_id, const std::optional<std::string>& push_token) {
  Json body = Json::object();
  body["deviceId"] = std::string(device_id);
  body["appId"] = std::string(app_id);
  body["platform"] = std::string(kPlatform);
  if (push_token) body["fcmToken"] = *push_token;
  // Registration goes ahead without a challenge. An accepted request then gives {true, false}, and
  // the worker marks the device registered but not enrolled.
  const auto challenge = request_enrollment_challenge(api_base, bearer, app_id, device_id);
  if (challenge) {
    body["nonce"] = challenge->nonce;
    body["proof"] = challenge->proof;
  }
  const bool accepted = send_registration_request("POST", std::string(api_base) + "/devices/register", bearer, {},
                                                  base::json::to_text(body));
  return {accepted, accepted && challenge.has_value()};
}

bool send_registration_request(std::string_view method, const std::string& url, std::string_view bearer,
                               const QueryPairs& query, const std::optional<std::string>& json_body) {
  std::string target = url;
  // Query values are form-encoded here, so callers pass them raw. The unregistration sends its ids
  // this way and has no body.
  if (!query.empty()) target += "?" + form_urlencoded(query);
  net::HttpRequest request = request_to(method, target, bearer);
  if (json_body) {
    request.headers.emplace_back("Content-Type", "application/json");
    request.body = *json_body;
  }
  const auto response = registration_client().send(request);
  if (!response) {
    log().warn("fcm registration request failed: {}", response.error().message);
    return false;
  }
  // Successful answers are logged as well, at the same warning level as failures.
  log().warn("fcm registration: {} {} -> {} ({} bytes)", method, target, status_text(response->status),
             response->body.size());
  return response->status >= 200 && response->status <= 299;
}

void reset_device_registration_for_testing() {
  (void)device_registration_state().replace({});
  (void)last_status().replace(std::nullopt);
}

}  // namespace morva::scene
