// Device registration against a scripted assistant API on the loopback interface: the statuses a step logs, the
// registration with its proof and each way the enrollment challenge can fail, the wait after a failure, sign-out
// with its unregistration and a registration that ends after it, the rules for the API base, and what stays out
// of the log.
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>

#include <nlohmann/json.hpp>

#include "morva-base/json/text.h"
#include "morva-base/testing/scoped_env.h"
#include "morva-net/tests/loopback_server.h"
#include "morva-scene/push/assistant_api.h"
#include "morva-scene/push/device_registration.h"
#include "morva-scene/push/installation_key.h"
#include "pollox-client/tests/test_support.h"

namespace morva::scene {
namespace {

using base::json::Json;
using net::testing::LoopbackServer;
using net::testing::Reply;
using net::testing::SeenRequest;
using namespace std::chrono_literals;

// Decodes one segment of a compact JSON Web Signature.
Json jws_segment(const std::string& proof, int index) {
  // Each round moves past one dot. In "aa.bb.cc", index 1 finds the dot at 2, starts at 3 and
  // takes 2 characters, "bb". For the last segment no further dot is found, and the length then
  // reaches past the end, which substr cuts to the rest of the string.
  std::size_t start = 0;
  for (int i = 0; i < index; ++i) start = proof.find('.', start) + 1;
  const auto bytes = decode_base64url(proof.substr(start, proof.find('.', start) - start));
  EXPECT_TRUE(bytes);
  return Json::parse(bytes->begin(), bytes->end());
}

// Keeps the order in which the object yields its members. The lists the tests compare with are not
// alphabetical, so they fix the order of the fields in a request body as well as their names.
std::vector<std::string> member_names(const Json& object) {
  std::vector<std::string> names;
  for (const auto& [name, value] : object.items()) names.push_back(name);
  return names;
}

// Gives each test a loopback API with scripted answers, an in-memory key store and captured log
// lines, around registration state that belongs to the whole process. The order of the members
// matters: the server's handler uses mutex_ and replies_, so both are made before it and destroyed
// after it, and env_ needs the server's URL, so it comes after the server.
class DeviceRegistrationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_device_registration_for_testing();
    clear_lumo_api_base_override();
    // The opener holds its own share of the store, so the store lives as long as the opener does,
    // whatever becomes of the fixture.
    set_installation_key_store([store = store_]() -> base::Result<std::shared_ptr<platform::CredentialStore>> {
      return std::static_pointer_cast<platform::CredentialStore>(store);
    });
  }
  void TearDown() override {
    // Work still in flight must end before the store and the state are reset. Otherwise a late key
    // load could open the per-user credential store, which the next call puts back, or a late
    // answer could write into the state of the following test.
    wait_until([] {
      const auto state = device_registration_state().get();
      return !state.identity_in_flight && !state.registration_in_flight;
    });
    set_installation_key_store(nullptr);
    reset_device_registration_for_testing();
    clear_lumo_api_base_override();
  }

  // The assistant API's answers, by path; a path not named is a 404.
  void answer(const std::string& path, Reply reply) {
    // The handler reads the same map while it serves requests, so changes take the lock it takes.
    std::lock_guard lock(mutex_);
    replies_[path] = std::move(reply);
  }
  std::vector<SeenRequest> requests_to(const std::string& path) const {
    std::vector<SeenRequest> out;
    // Compares the whole path with its query, whereas the server's handler looks answers up
    // without the query.
    for (auto& request : server_.requests()) {
      if (request.path == path) out.push_back(request);
    }
    return out;
  }

  // Looks at the condition before the clock, so one that already holds returns true without
  // sleeping. False means that the time ran out; callers that depend on the condition assert the
  // result.
  static bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds timeout = 5s) {
    const auto until = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
      if (std::chrono::steady_clock::now() > until) return false;
      std::this_thread::sleep_for(2ms);
    }
    return true;
  }
  // Runs steps, as the page's tick does, until `done` holds.
  bool tick_until(const std::function<bool()>& done, std::chrono::milliseconds timeout = 5s) {
    // The step comes before the check, so at least one step runs even when the condition holds
    // from the start.
    return wait_until([&] {
      push_registration_step(sources_);
      return done();
    }, timeout);
  }
  // Both flags are needed: a test that goes on while an attempt is in flight could count its
  // requests too early.
  static bool registered() {
    const auto state = device_registration_state().get();
    return state.registered && !state.registration_in_flight;
  }

  std::shared_ptr<platform::MemoryCredentialStore> store_ = std::make_shared<platform::MemoryCredentialStore>();
  std::mutex mutex_;
  // The nonce "n-1" must come back in the registration and its proof. The registration's answer is
  // 25 bytes long and holds a word that the log must not contain, so one body serves to check both
  // the logged length and the silence about content.
  std::map<std::string, Reply> replies_{{"/api/devices/enrollment-challenge", {200, {}, R"({"nonce":"n-1"})"}},
                                        {"/api/devices/register", {200, {}, "registered-and-remembered"}}};
  LoopbackServer server_{[this](const SeenRequest& request) {
    std::lock_guard lock(mutex_);
    // The query is cut off for the lookup, so a DELETE to "/api/devices?deviceId=..." is looked up
    // as "/api/devices" and, unless a test names that path, gets the 404.
    const std::string path = request.path.substr(0, request.path.find('?'));
    const auto found = replies_.find(path);
    return found == replies_.end() ? Reply{404, {}, "not found"} : found->second;
  }};
  // Two slashes at the end of the base: requests still get exactly one before "devices".
  base::testing::ScopedEnv env_{{"LUMO_API_BASE", server_.url("/api//")}, {"MORVA_ZUNO_DEV_URL", std::nullopt}};
  // Read afresh through the lambda below whenever a step asks for it, so a test can change the
  // identity after the fixture is built.
  std::optional<RegistrationIdentity> identity_ = RegistrationIdentity{"app.test", "tok-secret"};
  RegistrationSources sources_{[this] { return identity_; }, nullptr};
  pollox::testing::LogLines logs_{{"morva_scene::fcm_registration"}};
};

TEST_F(DeviceRegistrationTest, WithoutABearerTheStepsWaitAndSayEachStatusOnce) {
  // The shell's sources: no identity context and no bearer cached by the page.
  sources_ = {};
  // Waits for the key first, so that the hundred steps after it all stop at the missing bearer.
  // The two exact counts then show that a status is logged when it changes and not once per step.
  ASSERT_TRUE(tick_until([] { return device_registration_state().get().device_id.has_value(); }));
  for (int i = 0; i < 100; ++i) push_registration_step(sources_);
  EXPECT_EQ(logs_.count("fcm registration: waiting for device identity"), 1u);
  EXPECT_EQ(logs_.count("fcm registration: waiting for session bearer"), 1u);
  EXPECT_EQ(logs_.lines().size(), 2u) << ::testing::PrintToString(logs_.lines());
  EXPECT_TRUE(server_.requests().empty());
  // The identity is the installation key's for the default app id.
  EXPECT_EQ(device_registration_state().get().device_id, installation_device_id("lumo-app"));

  // A bearer the page runtime saw on its own requests to the API serves as well.
  sources_.cached_bearer = [] { return std::optional<std::string>("page-bearer"); };
  ASSERT_TRUE(tick_until(registered));
  EXPECT_EQ(requests_to("/api/devices/register").at(0).header("Authorization"), "Bearer page-bearer");
}

TEST_F(DeviceRegistrationTest, RegistersOnceWithAProofOfTheInstallationKey) {
  ASSERT_TRUE(tick_until(registered));
  // Steps after success must be idle; the counts of exactly one challenge and one registration
  // below would show any repeat.
  for (int i = 0; i < 20; ++i) push_registration_step(sources_);
  const auto state = device_registration_state().get();
  EXPECT_TRUE(state.enrolled);
  ASSERT_TRUE(state.device_id);
  EXPECT_EQ(state.device_id, installation_device_id("app.test"));

  const auto challenges = requests_to("/api/devices/enrollment-challenge");
  ASSERT_EQ(challenges.size(), 1u);
  EXPECT_EQ(challenges[0].method, "POST");
  EXPECT_EQ(challenges[0].header("Authorization"), "Bearer tok-secret");
  EXPECT_EQ(challenges[0].body, "");
  const auto registrations = requests_to("/api/devices/register");
  ASSERT_EQ(registrations.size(), 1u);
  EXPECT_EQ(registrations[0].header("Authorization"), "Bearer tok-secret");
  EXPECT_EQ(registrations[0].header("Content-Type"), "application/json");
  const Json body = Json::parse(registrations[0].body);
  EXPECT_EQ(member_names(body), (std::vector<std::string>{"deviceId", "appId", "platform", "nonce", "proof"}));
  EXPECT_EQ(body["deviceId"], *state.device_id);
  EXPECT_EQ(body["appId"], "app.test");
  EXPECT_EQ(body["platform"], "linux");
  EXPECT_EQ(body["nonce"], "n-1");
  // The proof signs the nonce with the names of this device and app.
  const Json claims = jws_segment(body["proof"].get<std::string>(), 1);
  EXPECT_EQ(member_names(claims), (std::vector<std::string>{"nonce", "deviceId", "appId", "iat"}));
  EXPECT_EQ(claims["nonce"], "n-1");
  EXPECT_EQ(claims["deviceId"], *state.device_id);
  EXPECT_EQ(jws_segment(body["proof"].get<std::string>(), 0)["alg"], "ES256");

  // The key worker may finish before the step that started it looks again, so the wait for it is logged at most once.
  EXPECT_LE(logs_.count("fcm registration: waiting for device identity"), 1u);
  for (const char* status : {"all preconditions met \u2014 posting to /devices", "already registered"}) {
    EXPECT_EQ(logs_.count(std::string("fcm registration: ") + status), 1u) << status;
  }
  // Status and length of each answer, never its body or the bearer.
  EXPECT_EQ(logs_.count("fcm registration: POST " + server_.url("/api/devices/register") + " -> 200 OK (25 bytes)"),
            1u);
  // Searches every captured line, including those of the challenge request, for a piece of the
  // answer's body and for the bearer.
  for (const auto& line : logs_.lines()) {
    EXPECT_EQ(line.find("remembered"), std::string::npos) << line;
    EXPECT_EQ(line.find("tok-secret"), std::string::npos) << line;
  }
}

// A challenge without a usable nonce costs the device its enrollment but not its registration. The
// cases are a nonce that is not a string, a redirect, a doubled member, an array in place of an
// object, broken JSON and a server error.
TEST_F(DeviceRegistrationTest, AChallengeThatGivesNoNonceStillRegistersWithoutProof) {
  struct Case {
    Reply challenge;
    std::string logged;  // a line the attempt writes, or empty
  };
  const Case cases[] = {
      {{200, {}, R"({"nonce":7})"}, ""},
      {{302, {{"Location", "/elsewhere"}}, ""}, "/api/devices/enrollment-challenge -> 302 Found (0 bytes)"},
      {{200, {}, R"({"nonce":"a","nonce":"b"})"}, ""},
      {{200, {}, R"(["n-1"])"}, ""},
      {{200, {}, "{not-for-the-log"}, "/api/devices/enrollment-challenge returned unreadable JSON: "},
      {{500, {}, "stack trace not-for-the-log"}, "-> 500 Internal Server Error (27 bytes)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.challenge.body);
    // The previous case left the device registered, and without the reset the steps would send
    // nothing. The server's requests and the log are not reset, so the registrations are counted
    // from `before`, and each logged text has to occur in one case only.
    reset_device_registration_for_testing();
    answer("/api/devices/enrollment-challenge", c.challenge);
    const std::size_t before = requests_to("/api/devices/register").size();
    ASSERT_TRUE(tick_until(registered));
    // Registered and enrolled are separate: without a proof only the first is set.
    EXPECT_FALSE(device_registration_state().get().enrolled);
    const auto registrations = requests_to("/api/devices/register");
    ASSERT_EQ(registrations.size(), before + 1);
    // Nonce and proof are left out altogether, not sent empty.
    EXPECT_EQ(member_names(Json::parse(registrations.back().body)),
              (std::vector<std::string>{"deviceId", "appId", "platform"}));
    if (!c.logged.empty()) {
      EXPECT_EQ(logs_.count(c.logged), 1u) << ::testing::PrintToString(logs_.lines());
    }
  }
  for (const auto& line : logs_.lines()) EXPECT_EQ(line.find("not-for-the-log"), std::string::npos) << line;
}

TEST_F(DeviceRegistrationTest, AFailedAttemptWaitsBeforeTheNext) {
  std::vector<std::chrono::steady_clock::time_point> attempts;
  std::mutex attempts_mutex;
  // A server of its own, since the answer depends on the number of the attempt: 503 for the first,
  // 200 from the second on. The challenge gets a 404 here, so these registrations carry no proof.
  LoopbackServer flaky([&](const SeenRequest& request) {
    if (request.path != "/api/devices/register") return Reply{404, {}, ""};
    std::lock_guard lock(attempts_mutex);
    attempts.push_back(std::chrono::steady_clock::now());
    return Reply{attempts.size() == 1 ? 503 : 200, {}, ""};
  });
  base::testing::ScopedEnv env{{"LUMO_API_BASE", flaky.url("/api")}};
  ASSERT_TRUE(tick_until(registered));
  ASSERT_EQ(attempts.size(), 2u);
  // One failure means a delay of one second. The steps keep running every few milliseconds in
  // between, so an attempt that ignored the delay would come far too early.
  EXPECT_GE(attempts[1] - attempts[0], 1s);
  EXPECT_EQ(logs_.count("fcm registration: waiting to retry registration"), 1u);
  EXPECT_EQ(logs_.count("-> 503 Service Unavailable (0 bytes)"), 1u);
  // Success forgets the failures.
  EXPECT_EQ(device_registration_state().get().registration_retry.failures, 0u);
}

TEST(RegistrationRetry, WaitsOneSecondDoublingUpToFiveMinutes) {
  // The delay doubles from 1 second: 9 failures give 256, and the 512 of the tenth is cut to 300.
  // The huge count checks that the doubling does not overflow or wrap round to a short delay.
  const std::pair<std::uint32_t, std::int64_t> delays[] = {{1, 1}, {2, 2}, {3, 4}, {9, 256}, {10, 300}, {4000000000, 300}};
  for (const auto& [failures, seconds] : delays) EXPECT_EQ(registration_retry_delay(failures).count(), seconds) << failures;
}

TEST_F(DeviceRegistrationTest, SignOutUnregistersAndTheNextStepRegistersAgain) {
  // The colon in the app id shows that the query is percent-encoded: it must arrive as
  // "dev%3Aapp".
  identity_ = RegistrationIdentity{"dev:app", "tok-secret"};
  ASSERT_TRUE(tick_until(registered));
  const std::string device_id = *device_registration_state().get().device_id;
  push_registration_sign_out(identity_);
  // Checked without waiting: the flags are already down when the sign-out returns, while the
  // DELETE is still waited for.
  EXPECT_FALSE(device_registration_state().get().registered);
  EXPECT_FALSE(device_registration_state().get().enrolled);
  ASSERT_TRUE(wait_until([&] { return requests_to("/api/devices?deviceId=" + device_id + "&appId=dev%3Aapp").size() == 1; }));
  const auto removal = requests_to("/api/devices?deviceId=" + device_id + "&appId=dev%3Aapp").at(0);
  EXPECT_EQ(removal.method, "DELETE");
  EXPECT_EQ(removal.header("Authorization"), "Bearer tok-secret");
  EXPECT_EQ(removal.body, "");
  // The server sees the request before the client has logged its answer, so the line needs a wait
  // of its own.
  EXPECT_TRUE(logs_.wait_for("fcm registration: DELETE " + server_.url("/api/devices?deviceId=")));
  ASSERT_TRUE(tick_until(registered));
  EXPECT_EQ(requests_to("/api/devices/register").size(), 2u);

  // Without an access token nothing is sent, but the device still counts as signed out.
  push_registration_sign_out(RegistrationIdentity{"dev:app", std::nullopt});
  EXPECT_FALSE(device_registration_state().get().registered);
  // Nothing signals that a request was not sent, so the test allows 100 ms for a stray one to
  // arrive. The count stays at the one DELETE of the first sign-out.
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(server_.count("/api/devices?deviceId=" + device_id + "&appId=dev%3Aapp"), 1u);
}

TEST_F(DeviceRegistrationTest, ARegistrationEndingAfterSignOutLeavesTheDeviceUnregistered) {
  // The answer is held back for 300 ms, so that the sign-out falls between the request and its
  // answer.
  answer("/api/devices/register", {200, {}, "", 300ms});
  ASSERT_TRUE(tick_until([] { return device_registration_state().get().registration_in_flight; }));
  push_registration_sign_out(RegistrationIdentity{"app.test", std::nullopt});
  // Waits without running steps, since a step could start the second registration before the
  // checks below. The late 200 must not mark the device as registered again.
  ASSERT_TRUE(wait_until([] { return !device_registration_state().get().registration_in_flight; }));
  EXPECT_EQ(requests_to("/api/devices/register").size(), 1u);
  EXPECT_FALSE(device_registration_state().get().registered);
  // The next step registers the signed-in device afresh.
  ASSERT_TRUE(tick_until(registered));
  EXPECT_EQ(requests_to("/api/devices/register").size(), 2u);
}

TEST_F(DeviceRegistrationTest, AKnownPushTokenTravelsAndAnEnrolledDeviceUpdatesIt) {
  answer("/api/devices/fcm-token", {200, {}, ""});
  // Written straight into the shared state, in place of a push service handing out a token.
  device_registration_state().lock()->push_token = "push-1";
  ASSERT_TRUE(tick_until(registered));
  EXPECT_EQ(member_names(Json::parse(requests_to("/api/devices/register").at(0).body)),
            (std::vector<std::string>{"deviceId", "appId", "platform", "fcmToken", "nonce", "proof"}));
  // A device enrolled earlier but not registered now sends the token update instead, with a fresh proof.
  device_registration_state().lock()->registered = false;
  ASSERT_TRUE(tick_until(registered));
  EXPECT_EQ(requests_to("/api/devices/register").size(), 1u);
  const auto updates = requests_to("/api/devices/fcm-token");
  ASSERT_EQ(updates.size(), 1u);
  const Json body = Json::parse(updates[0].body);
  // The update names no platform, unlike the registration above.
  EXPECT_EQ(member_names(body), (std::vector<std::string>{"deviceId", "appId", "fcmToken", "nonce", "proof"}));
  EXPECT_EQ(body["fcmToken"], "push-1");
  EXPECT_TRUE(device_registration_state().get().enrolled);
}

TEST_F(DeviceRegistrationTest, TheBearerGoesOnlyToAnHttpsOrLoopbackBase) {
  using base::testing::ScopedEnv;
  // Folds value and error into one string, so that good and refused bases fit in the same table.
  const auto base_or_error = [] {
    auto checked = checked_lumo_api_base();
    return checked ? *checked : "error: " + checked.error().message();
  };
  {
    // Hides the base that the fixture set, until the end of this block. With neither variable
    // there is nothing to send to; a development URL alone brings in the built-in development
    // base.
    ScopedEnv env{{"LUMO_API_BASE", std::nullopt}};
    EXPECT_EQ(base_or_error(), "error: waiting for assistant API base");
    ScopedEnv development{{"MORVA_ZUNO_DEV_URL", "http://localhost:5173/"}};
    EXPECT_EQ(base_or_error(), kDevelopmentLumoApiBase);
  }
  // Trailing slashes go, however many. Plain http passes for a loopback host only: a private
  // network address is refused, and so is a name that merely begins with "localhost". Another
  // scheme, or none, counts as no valid URL.
  const std::pair<const char*, std::string> bases[] = {
      {"https://api.example/v1//", "https://api.example/v1"},
      {"http://localhost:9/api/", "http://localhost:9/api"},
      {"http://[::1]:9/api", "http://[::1]:9/api"},
      {"http://10.0.0.1/api", "error: assistant API base must use https unless its host is loopback"},
      {"http://localhost.example/api", "error: assistant API base must use https unless its host is loopback"},
      {"ftp://h/api", "error: assistant API base is not a valid URL"},
      {"api.example/v1", "error: assistant API base is not a valid URL"},
  };
  for (const auto& [text, expected] : bases) {
    ScopedEnv env{{"LUMO_API_BASE", text}};
    EXPECT_EQ(base_or_error(), expected) << text;
  }
  // The manifest's base wins over the environment; a blank one leaves the earlier one in force.
  set_lumo_api_base_override("  https://manifest.example/api ");
  set_lumo_api_base_override("   ");
  EXPECT_EQ(base_or_error(), "https://manifest.example/api");

  // A refused base: the step says why and starts nothing.
  set_lumo_api_base_override("http://10.0.0.1/api");
  // The device identity does not depend on the base, so it still appears. The steps after it get
  // as far as the base check and stop there, with the reason logged once.
  ASSERT_TRUE(tick_until([] { return device_registration_state().get().device_id.has_value(); }));
  for (int i = 0; i < 10; ++i) push_registration_step(sources_);
  EXPECT_EQ(logs_.count("fcm registration: assistant API base must use https unless its host is loopback"), 1u);
  EXPECT_FALSE(device_registration_state().get().registration_in_flight);
  EXPECT_EQ(logs_.count("all preconditions met"), 0u);
}

}  // namespace
}  // namespace morva::scene
