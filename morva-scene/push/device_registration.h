// Push device registration: the installation announces its device identifier and app id to the assistant API,
// proving that it holds the installation key by signing a nonce the API issues, and withdraws the registration
// when its user signs out. The page's tick runs `push_registration_step` on the UI thread; it only looks at the
// process-wide state under its lock and starts plain worker threads, which make the blocking HTTP requests (no
// redirects followed). A failed attempt waits before the next: 1 s, doubling up to 5 min. Log lines use the
// logger "morva_scene::fcm_registration" at warning level and carry neither tokens nor response bodies.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "morva-base/locked.h"

namespace morva::scene {

// When a failed attempt may be made again.
struct RetryClock {
  std::uint32_t failures = 0;
  std::optional<std::chrono::steady_clock::time_point> not_before;

  void failed(std::chrono::steady_clock::time_point now);
  void reset() { *this = {}; }
  [[nodiscard]] bool ready(std::chrono::steady_clock::time_point now) const { return !not_before || now >= *not_before; }
};

// The wait after `failures` failed attempts in a row (at least one): 1 s, doubling, at most 5 min.
[[nodiscard]] std::chrono::seconds registration_retry_delay(std::uint32_t failures);

struct DeviceRegistrationState {
  std::optional<std::string> push_token;  // the platform push token; Linux has none
  std::optional<std::string> device_id;
  bool registered = false;
  bool identity_in_flight = false;
  bool registration_in_flight = false;
  bool enrolled = false;
  // Counts sign-outs: a registration worker started before the latest one must not mark the device registered.
  std::uint64_t sign_out_generation = 0;
  RetryClock identity_retry;
  RetryClock registration_retry;
};

[[nodiscard]] base::Locked<DeviceRegistrationState>& device_registration_state();

// What the signed-in identity gives the registration: its app id and the access token of its custodied tokens.
struct RegistrationIdentity {
  std::string app_id;
  std::optional<std::string> access_token;
};

// Where the step finds the identity context and the bearer the page runtime last saw on a request to the
// assistant API. An empty function gives nothing.
struct RegistrationSources {
  std::function<std::optional<RegistrationIdentity>()> identity;
  std::function<std::optional<std::string>()> cached_bearer;
};

// One step, on the UI thread: derives the device identity once, then starts a registration when the identity,
// a usable API base and a bearer are known and none is running or done. The status is logged when it changes.
void push_registration_step(const RegistrationSources& sources);

// The sign-out: the device counts as unregistered at once (a registration still running keeps it so), and when
// the identity gives an app id and an access token the unregistration is sent from a worker thread.
void push_registration_sign_out(const std::optional<RegistrationIdentity>& identity);

// Logs "fcm registration: <status>" when the status differs from the last one logged.
void registration_status(std::string_view status);

// ---- The workers and requests ----

struct RegistrationJob {
  std::string api_base;  // checked, without trailing "/"
  std::string bearer;
  std::string device_id;
  std::string app_id;
  std::optional<std::string> push_token;
  bool enrolled = false;
  std::uint64_t sign_out_generation = 0;
};

void installation_key_worker(std::string app_id);
void fcm_registration_worker(RegistrationJob job);
// Sends the unregistration; its outcome is only logged.
void fcm_request_worker(std::string api_base, std::string bearer, std::string device_id, std::string app_id);

struct EnrollmentProof {
  std::string nonce;
  std::string proof;
};
[[nodiscard]] std::optional<EnrollmentProof> request_enrollment_challenge(std::string_view api_base,
                                                                          std::string_view bearer,
                                                                          std::string_view app_id,
                                                                          std::string_view device_id);

struct RegistrationOutcome {
  bool accepted = false;
  bool with_proof = false;
};
[[nodiscard]] RegistrationOutcome register_device(std::string_view api_base, std::string_view bearer,
                                                  std::string_view device_id, std::string_view app_id,
                                                  const std::optional<std::string>& push_token);

using QueryPairs = std::vector<std::pair<std::string, std::string>>;
// True for a status from 200 to 299.
[[nodiscard]] bool send_registration_request(std::string_view method, const std::string& url, std::string_view bearer,
                                             const QueryPairs& query, const std::optional<std::string>& json_body);

// Back to the state of a fresh process: every flag cleared, no status logged yet.
void reset_device_registration_for_testing();

}  // namespace morva::scene
