// The identity broker: its messages, its decision against the identity service's registrations, the local-socket
// server (over a private runtime folder) and a consumer app's sign-in through it.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>

#include <cstdlib>
#include <atomic>
#include <deque>
#include <fstream>
#include <future>
#include <mutex>
#include <sstream>
#include <thread>

#include "host-functions/broker/authorize.h"
#include "host-functions/broker/client.h"
#include "host-functions/broker/deep_links.h"
#include "host-functions/broker/flip.h"
#include "host-functions/broker/launch.h"
#include "host-functions/broker/messages.h"
#include "host-functions/broker/pending_resume.h"
#include "host-functions/broker/server.h"
#include "host-functions/modules/intent/pending_intents.h"
#include "host-functions/tests/auth_fixture.h"
#include "morva-base/testing/log_capture.h"
#include "morva-base/base64url.h"
#include "morva-scene/window/startup/window_reveal.h"
#include "platform/app_launch/app_launch.h"
#include "platform/user_pipe/user_pipe.h"

namespace morva::host {
namespace {

using base::json::Json;
using testing::AuthTest;

TEST(BrokerMessagesTest, RequestsAndAnswersReadAsWrittenAndWriteInOrder) {
  // Key order, an unknown key and a null tenant make no difference on reading: both texts give the
  // same request, and the absent tenant is left out on writing.
  for (const std::string_view text : {R"({"clientId":"a","codeChallenge":"c"})",
                                      R"({"codeChallenge":"c","tenantKey":null,"clientId":"a","x":1})"}) {
    base::Result<CodeRequest> request = read_code_request(text);
    ASSERT_TRUE(request) << text;
    EXPECT_EQ(write_code_request(*request), R"({"clientId":"a","codeChallenge":"c"})");
  }
  EXPECT_EQ(write_code_request({"a", "c", "t"}), R"({"clientId":"a","codeChallenge":"c","tenantKey":"t"})");
  EXPECT_EQ(write_code_response(read_code_response(R"({"reason":"no","status":"denied"})").value()),
            R"({"status":"denied","reason":"no"})");
  // The status decides which fields are read, so a `code` of the wrong type does no harm beside
  // `no_session`.
  EXPECT_EQ(read_code_response(R"({"status":"no_session","code":5})").value(), CodeResponse::no_session());
  EXPECT_EQ(read_code_response(R"({"status":"issued","code":"k","redirect_uri":"r","expires_in_seconds":600})")
                .value()
                .expires_in_seconds,
            600u);
  // The list of tenants is written even when it is empty.
  EXPECT_EQ(write_code_response({CodeResponse::Kind::WorkspaceRequired, {}, {}, 0, {}, {}, {}}),
            R"({"status":"workspace_required","tenant_keys":[]})");

  // Each of these is a decoding error.
  for (const std::string_view text : {
           R"({"status":"issued","code":"k","redirect_uri":"r","expires_in_seconds":600.0})",
           R"({"status":"issued","code":"k","redirect_uri":"r","expires_in_seconds":-1})",
           R"({"status":"issued","code":"k","redirect_uri":"r"})",
           R"({"status":"Issued"})",
           R"({"reason":"x"})",
           R"({"status":"denied","reason":"a","reason":"b"})",
           R"({"status":"denied","reason":"a"} x)",
       }) {
    EXPECT_FALSE(read_code_response(text)) << text;
  }
  EXPECT_NE(read_code_response(R"({"status":"issued","code":"k","redirect_uri":"r"})").error().one_line().find(
                "expires_in_seconds"),
            std::string::npos);
  // A repeated key is an error rather than the last one winning, and a number is not converted to
  // a client id.
  EXPECT_FALSE(read_code_request(R"({"clientId":"a","clientId":"b","codeChallenge":"c"})"));
  EXPECT_FALSE(read_code_request(R"({"clientId":1,"codeChallenge":"c"})"));
}

TEST(BrokerMessagesTest, FlipLinksCarryOneBoundedCanonicalPayload) {
  const std::string prefix = "vantrel-id://broker/authorize";
  const FlipRequest flip{"s1", {"notes", "c", std::nullopt}, "notes://broker/reply"};
  // The request travels as the link's `flip` parameter. flip_payload_text undoes the link
  // encoding, given the same prefix, and read_flip_request then parses the text.
  const std::string link = flip_link(prefix, write_flip_request(flip));
  EXPECT_EQ(read_flip_request(flip_payload_text(link, prefix).value()).value().reply_to, "notes://broker/reply");

  EXPECT_EQ(flip_payload_text(prefix + "?other=1", prefix).error().one_line(), "flip URL carries no `flip` parameter");
  // The bound counts encoded characters and is inclusive: 8192 pass and 8193 do not. The accepted
  // payload decodes to 6144 bytes that are not JSON, which shows that this step leaves parsing to
  // read_flip_request.
  EXPECT_TRUE(flip_payload_text(prefix + "?flip=" + std::string(8192, 'A'), prefix));
  EXPECT_EQ(flip_payload_text(prefix + "?flip=" + std::string(8193, 'A'), prefix).error().one_line(),
            "flip payload is too large");
  // Base64url is taken without padding here, so a link with `=` added is refused instead of being
  // a second spelling of the same payload.
  EXPECT_TRUE(flip_payload_text(link + "=", prefix).error().one_line().starts_with("flip payload is not base64url: "));
  // Built by hand because a FlipRequest has a reply address to write; the link decodes, and only
  // reading the request finds the field missing.
  const std::string no_reply = flip_link(prefix, R"({"state":"s","request":{"clientId":"a","codeChallenge":"c"}})");
  EXPECT_NE(read_flip_request(flip_payload_text(no_reply, prefix).value()).error().one_line().find("replyTo"),
            std::string::npos);
}

TEST(BrokerAuthorisationTest, CallersMatchTheirMergedRegistration) {
  // Two rows for one client merge when they agree once surrounding spaces are trimmed: "A" and " A
  // " give "A".
  const std::vector<BrokerApp> same = {{"app", {}, "A", {}, {}, {}}, {"app", {}, " A ", {}, {}, {}}};
  EXPECT_EQ(merge_registration(same, "app", UnsignedDesktopApp{}).value().desktop_signing_identity, "A");
  const std::vector<BrokerApp> conflicting = {{"app", {}, "A", {}, {}, {}}, {"app", {}, "B", {}, {}, {}}};
  // The conflict is refused for an Android caller too, although the signing identities in dispute
  // are the desktop ones.
  for (const BrokerPeer& caller : std::vector<BrokerPeer>{SignedDesktopApp{"A"}, AndroidApp{"p", "d"}}) {
    EXPECT_EQ(merge_registration(conflicting, "app", caller).error().reason,
              "app 'app' is registered with conflicting desktop signing identities");
  }

  // match_caller_registration returns the reason for a refusal, so a true value here means refused
  // and an empty one means matched. The last argument permits unsigned callers: with it, an
  // Android registration that lists no digest is accepted on the package name alone.
  const BrokerRegistration android{{}, "com.x", {}, {}};
  EXPECT_TRUE(match_caller_registration(AndroidApp{"com.x", "ab"}, android, false));
  EXPECT_FALSE(match_caller_registration(AndroidApp{"com.x", "ab"}, android, true));
  // Digests compare without regard to case or colons: "AB:CD" matches "abcd". Once a digest is
  // registered, a caller without one is refused even when unsigned callers are permitted.
  const BrokerRegistration with_digest{{}, "com.x", "AB:CD", {}};
  EXPECT_FALSE(match_caller_registration(AndroidApp{"com.x", "abcd"}, with_digest, false));
  EXPECT_EQ(match_caller_registration(AndroidApp{"com.x", std::nullopt}, with_digest, true),
            "Android app 'com.x' presented no signing certificate to match against its registration");
  EXPECT_EQ(match_caller_registration(UnsignedDesktopApp{42}, {}, false),
            "caller (pid 42) carries no code signature; set MORVA_BROKER_ALLOW_UNSIGNED_CALLERS=1 on a development "
            "machine to permit this");
  // Permitting unsigned callers does not extend to a peer that could not be identified at all.
  EXPECT_EQ(match_caller_registration(UnidentifiedPeer{}, {}, true), "the peer could not be identified on this platform");
  EXPECT_EQ(describe_peer(UnsignedDesktopApp{7}), "unsigned pid 7");
}

// The broker's tests run their sockets in a private runtime folder of their own.
class BrokerTest : public AuthTest {
 protected:
  static void SetUpTestSuite() {
    // Static, so the folder outlasts the suite: the detached server threads go on using their
    // sockets in it. Suites derived from this class run this function again and share the same
    // folder.
    static base::testing::TempDir runtime;
    ::chmod(runtime.path().c_str(), 0700);
    ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
  }
  void SetUp() override {
    AuthTest::SetUp();
    // The broker's state belongs to the process, not to the fixture, so requests parked by one
    // test would otherwise still be counted in the next.
    reset_broker_state_for_testing();
  }

  // The replies are handed out one for each API call, in order. A script must therefore list them
  // in the sequence in which the broker asks, listings included.
  void script_api(Json answers) const { issuer.control({{"api", std::move(answers)}}); }

  // The answer the identity app's host gives `request` for an unsigned caller, with unsigned callers permitted.
  CodeResponse authorize(const CodeRequest& request) { return broker_authorize(*host, request, UnsignedDesktopApp{1}, true); }

  // Serves on a socket of its own name; the server thread lives for the rest of the process.
  std::string serve(std::chrono::milliseconds timeout = kBrokerRequestTimeout) {
    static int count = 0;
    // The process id keeps parallel test runs apart, and the counter keeps servers within one run
    // apart, since earlier ones are still listening.
    const std::string name = "broker-test-" + std::to_string(::getpid()) + "-" + std::to_string(++count) + ".sock";
    // The thread captures copies and not `this`, because it outlives the fixture.
    std::thread([host = host, name, timeout] { run_broker_server(host, true, {name, timeout}); }).detach();
    // Tries to connect for up to about 2 s (200 tries, 10 ms apart), so that a caller does not ask
    // before the socket exists. The successful probe is closed at once, and the server sees it as
    // a peer that sent nothing.
    for (int i = 0; i < 200 && !platform::connect_user_pipe(name); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return name;
  }
};

// The service's listing reply: status 200 and one row for each pair. A client registered for two
// tenants appears as two pairs.
Json apps(std::initializer_list<std::pair<const char*, const char*>> client_tenants) {
  Json rows = Json::array();
  for (const auto& [client, tenant] : client_tenants) rows.push_back({{"clientId", client}, {"tenantKey", tenant}});
  return Json{{"status", 200}, {"body", rows}};
}

TEST_F(BrokerTest, AuthorisationAsksTheIdentityServiceAndSortsItsAnswers) {
  sign_in();
  const CodeRequest request{"notes", "challenge", std::nullopt};
  // The request names no tenant, and in that case the script supplies the listing twice. The
  // tenants arrive as w2, w1 and are answered sorted.
  script_api(Json::array({apps({{"notes", "w2"}, {"notes", "w1"}}), apps({{"notes", "w2"}, {"notes", "w1"}})}));
  EXPECT_EQ(authorize(request).tenant_keys, (std::vector<std::string>{"w1", "w2"}));

  script_api(Json::array({apps({{"notes", "w1"}}), apps({{"notes", "w1"}}),
                          {{"status", 200}, {"body", {{"status", "ISSUED"}, {"code", "k"}, {"redirectUri", "r"}}}}}));
  // With a single registered tenant there is nothing to choose, so the broker goes on to ask for
  // the code with w1.
  const CodeResponse issued = authorize(request);
  // The reply gave no lifetime, and the answer carries 60 seconds in its place.
  EXPECT_EQ(issued, (CodeResponse{CodeResponse::Kind::Issued, "k", "r", 60, {}, {}, {}}));
  // The tenant sent is the one found in the listing, since the request had none.
  const Json sent = issuer.requests_to("/api/broker/authorize")[0]["json"];
  EXPECT_EQ(sent, Json::parse(R"({"clientId":"notes","tenantKey":"w1","codeChallenge":"challenge","deviceId":null,"approveConsent":false})"));

  struct Case {
    std::string reply;  // the identity service's answer to the authorisation
    CodeResponse expected;
  };
  // The sorting rule: 401 means no session, 503 means unavailable, and 404 or a reply that makes
  // no sense is a denial. The service's statuses are upper case, so `issued`, which is the
  // broker's own spelling towards its clients, is unknown here.
  const std::vector<Case> cases = {
      {R"({"status":401})", CodeResponse::no_session()},
      {R"({"status":503})", CodeResponse::unavailable("KYX unavailable: answered 503 for POST /api/broker/authorize")},
      {R"({"status":404})", CodeResponse::denied("KYX answered 404 for POST /api/broker/authorize")},
      {R"({"status":200,"body":{"status":"issued"}})", CodeResponse::denied("KYX answered an unknown broker status 'issued'")},
      {R"({"status":200,"body":{"status":"ISSUED","code":"k"}})",
       CodeResponse::denied("KYX reported ISSUED without a code and redirect uri")},
  };
  for (const Case& test : cases) {
    // A 401 is retried once after a renewal: the service refuses both.
    const Json reply = Json::parse(test.reply);
    // These requests name their tenant, so one listing comes before the authorisation reply.
    Json replies = Json::array({apps({{"notes", "w1"}}), reply});
    if (reply["status"] == 401) replies.push_back(reply);
    script_api(replies);
    EXPECT_EQ(authorize({"notes", "c", "w1"}), test.expected) << test.reply;
  }
}

TEST_F(BrokerTest, AServiceThatCannotBeReachedIsUnavailableWhateverItsPort) {
  // Port 4011 names "401" in the transport's text; the kind of failure decides, not the text.
  auto far = make_host(custody.store());
  // Shares the custody store but has its own name, and relies on port 4011 having no listener. The
  // session stored for it below must not become visible to `far`, which is expected to have none.
  auto unreachable = AuthHost::create("dev.morva.zuno.auth.test.far",
                                      {"http://127.0.0.1:4011", "vantrel-id", std::string(testing::kRedirect), {"openid"}},
                                      custody.store());
  ASSERT_TRUE(unreachable);
  // The tokens are stored directly, without a sign-in. They are there to get past the check for a
  // session, so that the broker really tries the network.
  TokenSet set;
  set.access_token = "a";
  set.id_claims = Json::object();
  ASSERT_TRUE((*unreachable)->token_store->store((*unreachable)->custody_scope, set));
  const CodeResponse answer = broker_authorize(**unreachable, {"notes", "c", "w1"}, UnsignedDesktopApp{1}, true);
  EXPECT_EQ(answer.kind, CodeResponse::Kind::Unavailable) << answer.debug_form();
  EXPECT_TRUE(answer.reason.starts_with("KYX unavailable: ")) << answer.reason;
  // Without a session at all the answer waits for a sign-in.
  EXPECT_EQ(broker_authorize(*far, {"notes", "c", "w1"}, UnsignedDesktopApp{1}, true), CodeResponse::no_session());
  // The caller is checked before the session: the same host without a session denies an unsigned
  // caller instead of telling it to wait for a sign-in.
  EXPECT_EQ(broker_authorize(*far, {"notes", "c", "w1"}, UnsignedDesktopApp{1}, false).kind, CodeResponse::Kind::Denied);
}

// One request line over the socket; the answer line, empty when the broker closed without one.
std::string ask(const std::string& socket, std::string_view line) {
  base::Result<platform::UserPipeStream> stream = platform::connect_user_pipe(socket);
  // Failures come back as text, so a comparison in the calling test shows what went wrong. This
  // also suits the threads that call it.
  if (!stream) return "no connection: " + stream.error().one_line();
  if (!stream->write_all(line)) return "write failed";
  std::string answer;
  char buffer[1024];
  // Reads until the broker closes the connection, with at most 20 s of silence before each read.
  // An answer followed by an open connection would cost the caller that whole wait.
  while (platform::wait_readable(*stream, std::chrono::seconds(20)).value_or(false)) {
    base::Result<std::size_t> got = stream->read(buffer, sizeof buffer);
    if (!got || *got == 0) break;
    answer.append(buffer, *got);
  }
  return answer;
}

TEST_F(BrokerTest, TheServerAnswersChecksAndDropsBadOrSilentPeers) {
  // A short timeout, so that the silent peer below is dropped after 300 ms instead of the default.
  const std::string socket = serve(std::chrono::milliseconds(300));
  // No newline ends this text, so it does not form a request line; the connection closes without
  // an answer.
  EXPECT_EQ(ask(socket, std::string(8193, 'x')), "");
  // A clientId of spaces counts as missing. Unlike the oversized text, a complete but bad line
  // gets a denial.
  EXPECT_EQ(ask(socket, R"({"clientId":"  ","codeChallenge":"x"})" "\n"),
            R"({"status":"denied","reason":"broker request requires a clientId"})" "\n");
  EXPECT_TRUE(ask(socket, "{nope\n").starts_with(R"({"status":"denied","reason":")"));
  // A peer that says nothing is dropped, and the next one is served.
  base::Result<platform::UserPipeStream> silent = platform::connect_user_pipe(socket);
  ASSERT_TRUE(silent);
  // The silent peer connected first, so this answer shows that it does not block the server for
  // good.
  EXPECT_EQ(ask(socket, R"({"clientId":"a","codeChallenge":" "})" "\n"),
            R"({"status":"denied","reason":"broker request requires a codeChallenge"})" "\n");
  // The broker closed the silent connection.
  char byte = 0;
  ASSERT_TRUE(platform::wait_readable(*silent, std::chrono::seconds(5)).value_or(false));
  // Readable with 0 bytes is the end of the stream. A read error becomes 1 and fails the check, so
  // it cannot pass for an orderly close.
  EXPECT_EQ(silent->read(&byte, 1).value_or(1), 0u);
}

// Waits until `count` requests are parked at the broker.
bool parked(std::size_t count) {
  // Polls for up to about 5 s. The final comparison is for equality, so more parked requests than
  // expected also fail.
  for (int i = 0; i < 500 && pending_desktop_request_count() < count; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return pending_desktop_request_count() == count;
}

TEST_F(BrokerTest, ParkedRequestsAreAnsweredByTheNextSignInAndOnlyFinalAnswersLeave) {
  const std::string socket = serve();
  // No session: each request waits on its connection, in the order they came.
  std::vector<std::string> answers(3);
  std::vector<std::thread> asking;
  for (int i = 0; i < 3; ++i) {
    const std::string client = "app" + std::to_string(i);
    // `i` and `client` are copied because both change or end with the iteration while the thread
    // still runs.
    asking.emplace_back([&, i, client] {
      // Each thread writes only its own element of a vector sized beforehand, and the test reads
      // an element after joining its thread, so no lock is needed.
      answers[i] = ask(socket, R"({"clientId":")" + client + R"(","codeChallenge":"c","tenantKey":"w1"})" "\n");
    });
    // The next request starts only once this one is parked. That fixes the order of arrival, on
    // which the order of the scripted replies below depends.
    ASSERT_TRUE(parked(i + 1));
  }
  EXPECT_EQ(current_broker_context()->host, host);
  sign_in();
  const Json issued = {{"status", 200}, {"body", {{"status", "ISSUED"}, {"code", "k"}, {"redirectUri", "r"}, {"expiresInSeconds", 30}}}};
  const Json refused = {{"status", 401}};
  // Seven replies for three requests, taken in the order they were parked: two for app0, three for
  // app1, whose 401 is tried again after a renewal, and two for app2. Handling the requests in
  // another order would give them each other's replies.
  script_api(Json::array({apps({{"app0", "w1"}}), issued,                    // issued
                          apps({{"app1", "w1"}}), refused, refused,          // no session, after one renewal
                          apps({{"app2", "w1"}}), {{"status", 404}}}));      // denied
  broker_after_identity_sign_in();
  // app1 is not joined yet: its connection is still open without an answer, and joining it here
  // would hang until its read times out.
  asking[0].join();
  asking[2].join();
  EXPECT_EQ(answers[0], R"({"status":"issued","code":"k","redirect_uri":"r","expires_in_seconds":30})" "\n");
  EXPECT_EQ(answers[2], R"({"status":"denied","reason":"KYX answered 404 for POST /api/broker/authorize"})" "\n");
  ASSERT_EQ(pending_desktop_request_count(), 1u) << "the no-session answer stays parked";

  // The remaining request runs through the whole decision again, listing included, since its first
  // answer was not kept.
  script_api(Json::array({apps({{"app1", "w1"}}), issued}));
  answer_pending_desktop_requests(*host);
  asking[1].join();
  EXPECT_TRUE(answers[1].starts_with(R"({"status":"issued")")) << answers[1];
  EXPECT_EQ(pending_desktop_request_count(), 0u);
}

TEST_F(BrokerTest, WaitingClientsRaiseABackgroundIdentityAppOncePerKey) {
  ::setenv("MORVA_ZUNO_BACKGROUND_LAUNCH", "1", 1);
  (void)scene::take_window_reveal_request();
  const CodeRequest request{"notes", "c", "w1"};
  const CodeResponse consent{CodeResponse::Kind::ConsentRequired, {}, {}, 0, "Notes", {}, {}};
  // Taking the reveal request also clears it, so each check below sees only what the call just
  // before it caused.
  surface_broker_window(request, consent);
  EXPECT_TRUE(scene::take_window_reveal_request());
  // The kind of answer has changed but the client and tenant have not, so the window is not raised
  // a second time.
  surface_broker_window(request, CodeResponse::no_session());
  EXPECT_FALSE(scene::take_window_reveal_request());
  surface_broker_window({"other", "c", std::nullopt}, CodeResponse::no_session());
  EXPECT_TRUE(scene::take_window_reveal_request());
  // A final answer ends the wait for this client and tenant. The next time they have to wait, the
  // window is raised again.
  surface_broker_window(request, CodeResponse::denied("x"));
  surface_broker_window(request, consent);
  EXPECT_TRUE(scene::take_window_reveal_request());
  ::unsetenv("MORVA_ZUNO_BACKGROUND_LAUNCH");
  // A new key would raise the window, but the app no longer counts as launched in the background.
  surface_broker_window({"third", "c", std::nullopt}, CodeResponse::no_session());
  EXPECT_FALSE(scene::take_window_reveal_request());
  // One consent entry per client, the newest last.
  EXPECT_EQ(take_pending_consents(), std::vector<Json>{Json::parse(R"({"clientId":"notes","appName":"Notes","tenant":"w1"})")});
}

TEST_F(BrokerTest, AConsumerSignsInWithACodeOnlyItCanRedeem) {
  sign_in();
  const std::string socket = serve();
  auto consumer = make_host(custody.store(), "notes");
  // The consumer names no tenant, so two listings come before the code, as in the authorisation
  // test.
  script_api(Json::array({apps({{"notes", "w1"}}), apps({{"notes", "w1"}}),
                          {{"status", 200},
                           {"body", {{"status", "ISSUED"}, {"code", "{code}"}, {"redirectUri", std::string(testing::kRedirect)}}}}}));
  BrokerClientOptions options;
  options.socket_name = socket;
  // One call covers the whole path: ask over the socket, have the server authorise against the
  // service, then redeem the code at the token endpoint.
  const BrokerLoginOutcome outcome = login_via_broker(*consumer, options);
  ASSERT_EQ(outcome.kind, BrokerLoginOutcome::Kind::Claims) << outcome.reason;
  EXPECT_EQ(outcome.claims["sub"], "user-1");
  // The claims are the consumer's own: the user is the one signed in at the identity app, but the
  // audience is `notes`.
  EXPECT_EQ(outcome.claims["aud"], "notes");
  // The consumer's own verifier redeemed the code that the broker's authorisation bound to its challenge.
  const Json token_requests = issuer.requests_to("/token");
  // The last request is the one to check, since earlier ones may belong to the identity app's own
  // sign-in.
  EXPECT_EQ(token_requests.back()["form"]["client_id"], "notes");
}

TEST_F(BrokerTest, AConsumerReportsEachWayTheBrokerFails) {
  auto consumer = make_host(custody.store(), "notes");
  BrokerClientOptions options;
  options.socket_name = "nobody-listens.sock";
  ::testing::internal::CaptureStderr();
  // The identity app is not marked as running, so a failed connection is not retried; the search
  // from position 1 below confirms a single attempt.
  EXPECT_EQ(login_via_broker(*consumer, options).kind, BrokerLoginOutcome::Kind::Unreachable);
  std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(log.find("[broker] ask/redeem failed: the Vantrel ID broker is not reachable: "), 0u) << log;
  EXPECT_EQ(log.find("[broker] ask/redeem failed", 1), std::string::npos) << log;

  // With the identity app said to be running, its socket may still be on the way, so the client
  // keeps trying until the retry window ends.
  options.identity_app_running = true;
  options.retry_window = std::chrono::milliseconds(400);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(login_via_broker(*consumer, options).kind, BrokerLoginOutcome::Kind::Unreachable);
  log = ::testing::internal::GetCapturedStderr();
  std::size_t attempts = 0;
  // Counts the attempts by their log lines, stepping one character past each match to find the
  // next.
  for (std::size_t at = log.find("ask/redeem failed"); at != std::string::npos; at = log.find("ask/redeem failed", at + 1)) {
    ++attempts;
  }
  // Loose bounds for a 400 ms window: enough attempts to prove a retry with pauses between them,
  // with room for a slow machine.
  EXPECT_GE(attempts, 4u);
  EXPECT_LE(attempts, 10u);

  // No session at the broker: the request parks, and the consumer gives the page back after its answer time.
  options.socket_name = serve();
  // The server holds the request without answering, as this test has not signed in. The consumer's
  // own limit of 1 s ends the wait.
  options.answer_timeout = std::chrono::seconds(1);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(login_via_broker(*consumer, options).kind, BrokerLoginOutcome::Kind::ReturnedEarly);
  log = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("[broker] no answer from Vantrel ID within 1 s; finish there, then sign in again"), std::string::npos)
      << log;

  // A broker that answers at once without a code, or refuses: no retry.
  options.identity_app_running = false;
  // Valid JSON followed by other text is not an answer: the third case counts as a broker that
  // could not be reached, not as one that refused.
  for (const auto& [line, kind] : std::vector<std::pair<std::string, BrokerLoginOutcome::Kind>>{
           {R"({"status":"no_session"})", BrokerLoginOutcome::Kind::ReturnedEarly},
           {R"({"status":"denied","reason":"not yours"})", BrokerLoginOutcome::Kind::Refused},
           {R"({"status":"no_session"} trailing)", BrokerLoginOutcome::Kind::Unreachable}}) {
    // The outcome differs in each case, so its number gives every listener a socket name of its
    // own.
    const std::string name = "scripted-" + std::to_string(static_cast<int>(kind)) + ".sock";
    base::Result<platform::UserPipeListener> listener = platform::create_user_pipe(name);
    ASSERT_TRUE(listener);
    int served = 0;
    // `line` is a structured binding and is copied into the capture, so the thread does not depend
    // on the loop's variable.
    std::thread broker([&, line = line] {
      while (base::Result<platform::UserPipeStream> peer = listener->accept()) {
        char buffer[512];
        (void)peer->read(buffer, sizeof buffer);
        if (!peer->write_all(line + "\n")) break;
        // Stops after one connection. A client that asks once is enough to let the join below
        // return.
        if (++served == 1) break;
      }
    });
    options.socket_name = name;
    const BrokerLoginOutcome outcome = login_via_broker(*consumer, options);
    broker.join();
    EXPECT_EQ(outcome.kind, kind) << line;
    if (kind == BrokerLoginOutcome::Kind::Refused) {
      EXPECT_EQ(outcome.reason, "not yours");
    }
  }

  // The identity app never asks itself.
  EXPECT_EQ(login_via_broker(*host, options).kind, BrokerLoginOutcome::Kind::ReturnedEarly);
}

TEST(IdentityAppLaunchTest, TheIdentityAppStartsDetachedWithoutThisShellsSettings) {
  base::testing::TempDir folder;
  const std::filesystem::path app = folder.path() / "vantrel-id";
  const std::filesystem::path seen = folder.path() / "seen.env";
  {
    // The inner block closes the file, so the whole script is on disk before it is started.
    std::ofstream script(app);
    // The environment is written under another name and then renamed, so the wait below cannot
    // find a half-written file. Both names are relative, so the test also needs the app to start
    // in its own folder.
    script << "#!/bin/sh\nenv > seen.tmp && mv seen.tmp seen.env\n";
  }
  std::filesystem::permissions(app, std::filesystem::perms::owner_all);
  ::setenv("ZUNO_VANTREL_ID_PATH", (folder.path() / "missing").c_str(), 1);
  // A configured path that does not exist is not taken on faith: the lookup finds no app.
  EXPECT_FALSE(find_identity_app());
  ::setenv("ZUNO_VANTREL_ID_PATH", app.c_str(), 1);
  ::setenv("MORVA_TEST_SECRET", "1", 1);
  ::setenv("VITE_TOKEN", "1", 1);
  ::setenv("KEEP_ME", "yes", 1);
  EXPECT_TRUE(launch_identity_app());
  // The launch does not wait for the app, so its output is polled for up to about 5 s.
  for (int i = 0; i < 500 && !std::filesystem::exists(seen); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::ifstream file(seen);
  std::stringstream text;
  text << file.rdbuf();
  std::vector<std::string> ours;
  bool kept = false;
  for (std::string line; std::getline(text, line);) {
    // Gathers every variable with one of the three prefixes, so that one that slipped through
    // would show up by name in the failure.
    if (line.starts_with("MORVA_") || line.starts_with("ZUNO_") || line.starts_with("VITE_")) ours.push_back(line);
    kept = kept || line == "KEEP_ME=yes";
  }
  // The launch setting itself starts with MORVA_, so it must be added after the inherited
  // variables with that prefix are removed. KEEP_ME shows that the rest of the environment passes
  // through.
  EXPECT_EQ(ours, std::vector<std::string>{"MORVA_ZUNO_BACKGROUND_LAUNCH=1"});
  EXPECT_TRUE(kept);
  // The environment is shared by the whole test process, so later tests would see these values.
  for (const char* name : {"ZUNO_VANTREL_ID_PATH", "MORVA_TEST_SECRET", "VITE_TOKEN", "KEEP_ME"}) ::unsetenv(name);

  // The test's own binary is sure to be running, which gives a known match; adding an argument it
  // was not started with must rule it out.
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
  EXPECT_TRUE(platform::user_process_runs(self));
  EXPECT_FALSE(platform::user_process_runs(self, "--an-argument-nobody-passes"));
  EXPECT_FALSE(platform::user_process_runs(app));
}


// ---- Flip links, the parked flip request and its pump ----

class FlipTest : public BrokerTest {
 protected:
  void SetUp() override {
    BrokerTest::SetUp();
    reset_flip_state_for_testing();
    reset_deep_links_for_testing();
    // The intent queue is shared by the process as well, so links left by another test are thrown
    // away.
    with_pending_intents([](std::deque<PendingIntent>& queue) { queue.clear(); });
    // Time is the fixture's `now` and moves only when a test adds to it, so lifetimes of minutes
    // are tested without waiting.
    set_flip_clock([this] { return now; });
    // Replies are recorded here instead of being opened through the system.
    set_flip_reply_launcher([this](const std::string& link) { replies.push_back(link); });
  }
  void TearDown() override {
    // The clock and the launcher refer to this fixture, and a worker may refer to a test's locals,
    // so all three hooks are removed before those objects go away.
    set_flip_clock(nullptr);
    set_flip_reply_launcher(nullptr);
    set_flip_recheck_worker(nullptr);
    reset_flip_state_for_testing();
    reset_deep_links_for_testing();
  }

  // Empties the queue as it reads, so each call returns the links that arrived since the previous
  // one.
  std::vector<std::string> intents() const {
    std::vector<std::string> urls;
    with_pending_intents([&](std::deque<PendingIntent>& queue) {
      for (const PendingIntent& intent : queue) urls.push_back(intent.url);
      queue.clear();
    });
    return urls;
  }

  // Runs the pump until the recheck under way has been collected.
  void collect_recheck() {
    // Each pending_consents call is one turn of the pump, and the pump is what collects a finished
    // recheck. The helper also expects an empty list on every turn, so it suits only tests where
    // no consent is waiting at that point.
    for (int i = 0; i < 500 && flip_recheck_state().lock()->has_value(); ++i) {
      EXPECT_EQ(pending_consents(), Json::array());
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_FALSE(flip_recheck_state().lock()->has_value());
  }

  // Hands the answer in directly, so a test can choose how the request waits without a broker
  // decision.
  void park(const CodeResponse& answer) { answer_flip_request(host, kFlip, true, UnidentifiedPeer{}, answer); }

  const FlipRequest kFlip{"st-1", {"notes", "challenge", std::nullopt}, "notes://broker/reply"};
  std::chrono::steady_clock::time_point now{std::chrono::hours(1)};
  std::vector<std::string> replies;
};

TEST_F(FlipTest, DeepLinksAreSortedIntoFlipsRepliesAndIntents) {
  set_current_broker_context(BrokerContext{host, true});
  set_broker_url_scheme("vantrel");
  base::testing::LogCapture inbound("morva_scene::broker_flip::inbound");
  base::testing::LogCapture flips("morva_scene::broker_flip");
  const auto authorize = [](std::string_view scheme, const FlipRequest& flip) {
    return flip_link(std::string(scheme) + "://broker/authorize", write_flip_request(flip));
  };
  // A reply address in the broker's own scheme would send the answer back to the identity app.
  const FlipRequest own_reply{"s", {"notes", "c", std::nullopt}, "vantrel://broker/reply"};
  // The scheme is the consumer's, but the path is not the reply path.
  const FlipRequest no_reply{"s", {"notes", "c", std::nullopt}, "notes://broker/elsewhere"};

  open_deep_link("vantrel://broker/authorize?other=1");
  // `1x` starts with a digit and so is no valid scheme, and `other` is not this app's. Both links
  // go to the app's intents unchanged, while a bad link in the broker's own scheme is refused and
  // logged.
  open_deep_link(authorize("1x", kFlip));
  open_deep_link(authorize("other", kFlip));
  open_deep_link(authorize("vantrel", own_reply));
  open_deep_link(authorize("vantrel", no_reply));
  open_deep_link("notes://broker/reply?flip=abc");
  EXPECT_EQ(intents(), (std::vector<std::string>{authorize("1x", kFlip), authorize("other", kFlip)}));
  // Set by the reply link above; reading the flag clears it, so one callback is seen once.
  EXPECT_TRUE(take_broker_callback_flag());
  EXPECT_FALSE(take_broker_callback_flag());
  EXPECT_EQ(flip_sign_in_result(), "the broker replied but no sign-in was in flight — was the app relaunched?");
  const std::string log = inbound.text();
  EXPECT_NE(log.find("broker flip: refused a malformed request: flip URL carries no `flip` parameter"), std::string::npos) << log;
  EXPECT_NE(log.find("broker flip: refused reply address vantrel://broker/reply"), std::string::npos) << log;
  EXPECT_NE(log.find("broker flip: refused reply address notes://broker/elsewhere"), std::string::npos) << log;
  // A refused flip is only logged. No reply goes out, not even a denial, since its reply address
  // was not accepted.
  EXPECT_TRUE(replies.empty());

  // A flip's caller cannot be identified here, so the broker denies it, and the consumer is told so.
  open_deep_link(authorize("vantrel", kFlip));
  ASSERT_EQ(replies.size(), 1u);
  // The reply is itself a flip link, built on the consumer's reply address, and it carries the
  // request's state back so the consumer can match the two.
  const FlipReply reply = read_flip_reply(flip_payload_text(replies[0], kFlip.reply_to).value()).value();
  EXPECT_EQ(reply.state, "st-1");
  EXPECT_EQ(reply.response.kind, CodeResponse::Kind::Denied);
  EXPECT_EQ(reply.response.reason, "the peer could not be identified on this platform");
  EXPECT_NE(flips.text().find("broker flip: replying to notes://broker/reply"), std::string::npos);
  EXPECT_EQ((inbound.text() + flips.text()).find("?flip="), std::string::npos) << "no link payload is logged";

  // Without a launcher for the consumer's scheme, the log names the reply address alone.
  set_flip_reply_launcher(nullptr);
  // Opening a link may also log through the intent module, so its output is checked for payloads
  // too.
  base::testing::LogCapture intents_log("morva_scene::web_page_runtime::host_functions::intent");
  open_deep_link(authorize("vantrel", kFlip));
  EXPECT_NE(flips.text().find("broker flip: no system launcher on this platform for notes://broker/reply"),
            std::string::npos) << flips.text();
  EXPECT_EQ((inbound.text() + flips.text() + intents_log.text()).find("?flip="), std::string::npos);

  // An app that is not the identity app treats the link as its own.
  set_current_broker_context(BrokerContext{make_host(custody.store(), "notes"), true});
  open_deep_link(authorize("vantrel", kFlip));
  EXPECT_EQ(intents(), std::vector<std::string>{authorize("vantrel", kFlip)});
}

TEST_F(FlipTest, AFlipBeforeTheBrokerIsReadyWaitsForItWithinItsLifetime) {
  const std::string link = flip_link("vantrel://broker/authorize", write_flip_request(kFlip));
  // Neither a broker context nor a scheme is set yet, so the flip is kept for later. Taking it out
  // empties the place for the next link.
  open_deep_link(link);
  ASSERT_TRUE(take_early_flip_request().has_value());

  set_broker_url_scheme("vantrel");
  base::testing::LogCapture flips("morva_scene::broker_flip");
  open_deep_link(link);
  // One second past the 180 s lifetime. The stale request is dropped with a log line, and the
  // consumer gets no reply.
  now += std::chrono::seconds(181);
  answer_early_flip_request({host, true});
  EXPECT_NE(flips.text().find("aged out before the broker was ready"), std::string::npos);
  EXPECT_TRUE(replies.empty());

  open_deep_link(link);
  // The same link, opened afresh, counts its age from the current clock and is answered at once.
  answer_early_flip_request({host, true});
  EXPECT_EQ(replies.size(), 1u) << "answered (denied: the caller is unidentified)";
}

TEST_F(FlipTest, ParkedRequestsAreRecheckedAsTheirAnswersAllow) {
  EXPECT_EQ(pending_consents(), Json::array()) << "an app that never brokered";
  std::atomic<int> rechecks = 0;
  std::vector<CodeResponse> answers;
  std::mutex answers_mutex;
  // Replaces the real decision and may run on another thread, hence the atomic counter and the
  // mutex. It takes the front of `answers`, so a test must queue an answer before each recheck it
  // sets off.
  set_flip_recheck_worker([&](AuthHost&, const CodeRequest& request, const BrokerPeer&, bool) {
    EXPECT_EQ(request.client_id, "notes");
    ++rechecks;
    std::scoped_lock lock(answers_mutex);
    CodeResponse answer = answers.front();
    answers.erase(answers.begin());
    return answer;
  });
  const auto answer_next = [&](CodeResponse answer) {
    std::scoped_lock lock(answers_mutex);
    answers.push_back(std::move(answer));
  };

  // Unavailable: rechecked by the pump itself, 2 s after the last recheck and not sooner.
  park(CodeResponse::unavailable("down"));
  answer_next(CodeResponse::unavailable("still down"));
  answer_next({CodeResponse::Kind::WorkspaceRequired, {}, {}, 0, {}, {"w1", "w2"}, {}});
  // Covers 0 s and 1 s after parking. The further second added below reaches the 2 s limit, and
  // that turn of the pump starts the recheck.
  for (const int seconds : {0, 1}) {
    now += std::chrono::seconds(seconds);
    EXPECT_EQ(pending_consents(), Json::array());
    EXPECT_FALSE(flip_recheck_state().lock()->has_value()) << seconds;
  }
  now += std::chrono::seconds(1);
  EXPECT_EQ(pending_consents(), Json::array());
  collect_recheck();
  EXPECT_EQ(rechecks, 1);
  ASSERT_TRUE(held_flip_request().lock()->has_value()) << "unavailable again: still parked";
  // The interval counts from the latest recheck, so another unavailable answer puts the next one 2
  // s further on.
  EXPECT_EQ((*held_flip_request().lock())->last_recheck, now);

  // Workspace required: parked without rechecks of its own.
  now += std::chrono::seconds(2);
  EXPECT_EQ(pending_consents(), Json::array());
  collect_recheck();
  EXPECT_EQ(rechecks, 2);
  // Thirty seconds is far past the recheck interval but still within the request's lifetime, so
  // the missing recheck is due to the kind of answer and not to expiry.
  now += std::chrono::seconds(30);
  EXPECT_EQ(pending_consents(), Json::array());
  EXPECT_FALSE(flip_recheck_state().lock()->has_value());
  EXPECT_EQ(rechecks, 2);

  // A sign-in rechecks it; issued, the consumer gets its reply and nothing stays parked.
  answer_next({CodeResponse::Kind::Issued, "code", "notes://cb", 60, {}, {}, {}});
  // The sign-in starts the recheck by itself; the clock has not moved.
  broker_after_identity_sign_in();
  collect_recheck();
  EXPECT_EQ(rechecks, 3);
  EXPECT_FALSE(held_flip_request().lock()->has_value());
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(read_flip_reply(flip_payload_text(replies[0], kFlip.reply_to).value()).value().response.code, "code");
}

TEST_F(FlipTest, AParkedRequestExpiresAndALateRecheckIsDropped) {
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  // Shared, so the worker owns its counter and does not refer to the test's locals.
  auto rechecks = std::make_shared<std::atomic<int>>(0);
  set_flip_recheck_worker([released, rechecks](AuthHost&, const CodeRequest&, const BrokerPeer&, bool) {
    ++*rechecks;
    // Holds the recheck open until the test releases it, so that the request can expire while its
    // answer is still on the way.
    released.wait();
    return CodeResponse{CodeResponse::Kind::Issued, "late", "r", 60, {}, {}, {}};
  });
  park({CodeResponse::Kind::ConsentRequired, {}, {}, 0, "Notes", {}, {}});
  broker_after_identity_sign_in();
  broker_after_identity_sign_in();  // one recheck under way: a second sign-in starts none
  base::testing::LogCapture flips("morva_scene::broker_flip");
  // The limit is exact: at 179 s the consent is still listed, and at 180 s the request is gone.
  now += std::chrono::seconds(179);
  EXPECT_EQ(pending_consents(), Json::parse(R"([{"clientId":"notes","appName":"Notes","tenant":null}])"));
  EXPECT_TRUE(held_flip_request().lock()->has_value());
  now += std::chrono::seconds(1);
  EXPECT_EQ(pending_consents(), Json::array());
  EXPECT_FALSE(held_flip_request().lock()->has_value());
  EXPECT_NE(flips.text().find("broker flip: parked request expired without invoking its callback"), std::string::npos);
  release.set_value();
  // Expiry removed the request but left the recheck running. It still has to be collected before
  // the test ends, and its answer finds no request to complete.
  collect_recheck();
  EXPECT_TRUE(replies.empty()) << "the late answer is dropped";
  EXPECT_EQ(*rechecks, 1);
}

TEST_F(FlipTest, OneAppWaitsAtATimeAndTheSameAppReplacesItsRequest) {
  base::testing::LogCapture flips("morva_scene::broker_flip");
  park(CodeResponse::no_session());
  const FlipRequest other{"st-2", {"mail", "c", std::nullopt}, "mail://broker/reply"};
  // A different client neither takes the place of the waiting request nor gets a reply; it is only
  // logged.
  answer_flip_request(host, other, true, UnidentifiedPeer{}, CodeResponse::no_session());
  EXPECT_EQ((*held_flip_request().lock())->request.request.client_id, "notes");
  EXPECT_NE(flips.text().find("broker flip: ignored a second app while another request is waiting"), std::string::npos);
  // The same client asking again, as after a restart, replaces its own request. The later reply
  // must carry the new state, because the old one no longer has a sign-in waiting for it.
  FlipRequest again = kFlip;
  again.state = "st-3";
  answer_flip_request(host, again, true, UnidentifiedPeer{}, CodeResponse::no_session());
  EXPECT_EQ((*held_flip_request().lock())->request.state, "st-3");
  EXPECT_NE(flips.text().find("replacing=true waiting_on=no session in Vantrel ID"), std::string::npos) << flips.text();
  EXPECT_TRUE(replies.empty());
}

}  // namespace
}  // namespace morva::host
