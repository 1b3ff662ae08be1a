// The app's SoR registry and its way out: the manifest rows' checks, bearer renewal on a 401, the catalogue with
// its revision and refetches, and the listener threads.
#include <gtest/gtest.h>

#include <chrono>
#include <system_error>
#include <thread>

#include "host-functions/mcp/catalog.h"
#include "host-functions/tests/mcp_peer.h"
#include "morva-base/testing/log_capture.h"

namespace morva::host {
namespace {

using namespace std::chrono_literals;
using testing::Json;
using testing::PeerCall;
using testing::Reply;
using testing::SeenRequest;

// Folds both results into one string so that a single table can hold them. The angle brackets keep
// a row count from looking like an error message.
std::string parse_error(std::string_view section) {
  const auto rows = parse_mcp_sors(Json::parse(section));
  return rows ? "<" + std::to_string(rows->size()) + " rows>" : rows.error().to_string();
}

TEST(McpRegistryTest, RowsAreCheckedInOrder) {
  const std::pair<const char*, std::string> cases[] = {
      {R"({"sors":{}})", "mcp section requires a `sors` array"},
      {R"({"sors":[]})", "<0 rows>"},
      {R"({"sors":[{"id":"a","endpoint":"https://a.test/mcp","audience":"  ","scopeFamily":"crm"}]})",
       "every mcp.sors row requires a non-empty string `audience`"},
      {R"({"sors":[{"endpoint":5}]})", "every mcp.sors row requires a non-empty string `id`"},
      {R"({"sors":[{"id":"a","endpoint":"example.com/mcp","audience":"x","scopeFamily":"crm"}]})",
       "SoR 'a' endpoint is not a valid URL: invalid URL"},
      {R"({"sors":[{"id":"a","endpoint":"https://a.test/mcp","audience":"x","scopeFamily":"crm"},
                   {"id":"a","endpoint":"https://b.test/mcp","audience":"y","scopeFamily":"crm"}]})",
       "duplicate SoR id 'a' in mcp.sors"},
      // The user's bearer goes with every request: never in the clear off this machine.
      {R"({"sors":[{"id":"a","endpoint":"http://10.0.0.1/mcp","audience":"x","scopeFamily":"crm"}]})",
       "SoR 'a' endpoint must use https unless its host is loopback"},
      {R"({"sors":[{"id":"a","endpoint":"ftp://a.test/mcp","audience":"x","scopeFamily":"crm"}]})",
       "SoR 'a' endpoint must use https unless its host is loopback"},
      {R"({"sors":[{"id":"a","endpoint":"http://127.0.0.1:9/mcp","audience":"x","scopeFamily":"crm"},
                   {"id":"b","endpoint":"http://[::1]:9/mcp","audience":"x","scopeFamily":"crm"},
                   {"id":"c","endpoint":"https://crm.test/mcp","audience":"x","scopeFamily":"crm"}]})",
       "<3 rows>"},
  };
  for (const auto& [section, expected] : cases) {
    const std::string got = parse_error(section);
    // Compares only as many characters as the expected text has, so a message may go on after it,
    // as the one for an invalid URL can.
    EXPECT_EQ(got.substr(0, expected.size()), expected) << section;
  }
}

TEST(McpRegistryTest, IdsAreComparedExactly) {
  const McpAppState state(*parse_mcp_sors(Json::parse(
                              R"({"sors":[{"id":"crm","endpoint":"https://c.test","audience":"x","scopeFamily":"f"}]})")),
                          {});
  EXPECT_EQ(resolve_sor(state, "crm")->endpoint, "https://c.test");
  // Ids are case-sensitive, and the message repeats the id as the caller wrote it.
  EXPECT_EQ(resolve_sor(state, "CRM").error().to_string(),
            "unknown SoR 'CRM' — not a row in this app's mcp.sors registry");
}

// Two SoRs on two scripted peers, audiences "aud-crm" and "aud-mail".
class McpAppTest : public ::testing::Test {
 protected:
  McpAppTest() {
    // Tokens are kept by audience, and a row's audience selects its bearer. Different values for
    // the two peers make a mix-up visible in the Authorization header.
    session_.tokens = {{"aud-crm", "crm-1"}, {"aud-mail", "mail-1"}};
    for (testing::McpPeer* peer : {&crm_, &mail_}) {
      // By default a peer lists one tool, "t", and answers any other method with empty content.
      // Tests replace the handler of the peer they are interested in.
      peer->on_request = [](const PeerCall& call) {
        if (call.method != "tools/list") return testing::json_reply(call.id, Json::object({{"content", Json::array()}}));
        return testing::json_reply(call.id, Json::object({{"tools", Json::array({Json::object({{"name", "t"}})})}}));
      };
    }
  }
  // Returned by pointer so that a test can destroy the state at a moment of its choosing. The
  // short reconnect delay keeps a listener that comes back within a test's waiting time.
  std::unique_ptr<McpAppState> make_state() {
    std::vector<SorRow> rows = {{"crm", crm_.url(), "aud-crm", "crm"}, {"mail", mail_.url(), "aud-mail", "mail"}};
    auto state = std::make_unique<McpAppState>(std::move(rows), McpEgressRule{net::AddressSpace::Local});
    state->reconnect_delay = 100ms;
    return state;
  }
  // Waits (at most five seconds) until the SoR's listener shows `status`.
  static bool settles(McpAppState& state, const std::string& id, ListenerStatus status) {
    // The status changes on the listener's own thread, so it is polled, 500 times at 10 ms, and
    // the wait ends as soon as it matches.
    for (int i = 0; i < 500; ++i) {
      if (listener_status(state, id) == status) return true;
      std::this_thread::sleep_for(10ms);
    }
    return false;
  }
  static Reply open_stream(std::string first_events = "") {
    Reply reply{200, {{"Content-Type", "text/event-stream"}}, ""};
    // The line starting with a colon is a comment in the event-stream format: it puts bytes on the
    // wire without forming an event. Any first events follow in the same piece, with no delay.
    reply.pieces = {{": open\n\n" + first_events, 0ms}};
    // Held longer than any wait in these tests, so a stream does not end by itself while a test is
    // looking at it.
    reply.hold = 30s;
    return reply;
  }

  // The peers belong to the fixture while each test keeps its state in a local variable, so the
  // listeners are joined before the peers they talk to go away.
  testing::McpPeer crm_;
  testing::McpPeer mail_;
  testing::ScriptedSession session_;
};

TEST_F(McpAppTest, A401RenewsTheSessionOnceAndSendsAgainWithTheNewBearer) {
  auto state = make_state();
  const SorRow row = *resolve_sor(*state, "crm");
  std::vector<std::string> bearers;
  // Refuses only the old bearer and notes each one in order of arrival, which shows both how many
  // requests were sent and what each carried.
  crm_.on_request = [&](const PeerCall& call) {
    bearers.push_back(call.request.header("Authorization"));
    if (call.request.header("Authorization") == "Bearer crm-1") return Reply{401, {}, ""};
    return testing::json_reply(call.id, Json::object({{"contents", Json::array()}}));
  };
  // The new token is put into the session itself, so the second attempt succeeds only if the
  // bearer is looked up again after the refresh.
  session_.on_refresh = [](testing::ScriptedSession& session) {
    session.tokens["aud-crm"] = "crm-2";
    return true;
  };
  const auto read = [&] {
    // The request is passed as a function of the bearer because it may have to run twice, each
    // time with a different one.
    return with_renewed_session<Json>(*egress_client(*state, row), session_, row, "host.mcp.resourceRead",
                                      [](McpClient& client, const Bearer& bearer) {
                                        return mcp_resources_read(client, "crm://a", bearer);
                                      });
  };
  ASSERT_TRUE(read());
  EXPECT_EQ(bearers, (std::vector<std::string>{"Bearer crm-1", "Bearer crm-2"}));
  EXPECT_EQ(session_.refreshes, 1);

  // A second 401 after the renewal is the caller's.
  session_.tokens["aud-crm"] = "crm-1";
  // This refresh reports success but leaves crm-1 in place, so the second attempt gets a 401 too.
  // The caller then sees the HTTP error, not the message about an expired session.
  session_.on_refresh = [](testing::ScriptedSession&) { return true; };
  const auto twice = read();
  ASSERT_FALSE(twice);
  EXPECT_EQ(twice.error().to_string(), "host.mcp.resourceRead failed: MCP endpoint returned HTTP 401: Unauthorized");

  // A session that cannot be renewed.
  session_.on_refresh = [](testing::ScriptedSession&) { return false; };
  EXPECT_EQ(read().error().to_string(),
            "host.mcp.resourceRead failed: the KYX session expired and could not be renewed — login again");
  // With no token for the audience there is nothing to renew: the error asks for a login and names
  // the audience, although on_refresh would still return false.
  session_.tokens.erase("aud-crm");
  EXPECT_EQ(read().error().to_string(),
            "host.mcp.resourceRead failed: no KYX session token carries audience 'aud-crm' (SoR 'crm') — login required");
}

TEST_F(McpAppTest, ACatalogueFetchesOnlyWhatIsStaleOrMissing) {
  auto state = make_state();
  mail_.on_request = [](const PeerCall&) { return Reply{503, {}, ""}; };
  // One SoR's failure does not fail the catalogue: crm's tool is listed, and mail's error stands
  // beside it under its own id.
  const Json first = build_catalog(*state, session_);
  EXPECT_EQ(base::json::to_text(first),
            R"({"revision":0,"entries":[{"sorId":"crm","source":"server","tool":{"name":"t"}}],"errors":[{"sorId":"mail",)"
            R"("message":"host.mcp.toolsList failed: MCP endpoint returned HTTP 503: Service Unavailable"}]})");
  const Json second = build_catalog(*state, session_);
  // Only successes are cached. After two builds crm has had one fetch and mail two.
  EXPECT_EQ(second["errors"].size(), 1u);
  EXPECT_EQ(crm_.count("tools/list"), 1u) << "a cached SoR is not fetched again";
  EXPECT_EQ(mail_.count("tools/list"), 2u) << "a failed SoR is fetched again";
  // The listener is opened by a thread of its own: wait for its GET rather than race it.
  for (int i = 0; i < 1000 && crm_.count("GET") == 0; ++i) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(crm_.count("GET"), 1u) << "a SoR with tools gets its listener";
  EXPECT_EQ(mail_.count("GET"), 0u) << "one whose fetch failed does not";
}

TEST_F(McpAppTest, AToolListChangeRaisesTheRevisionAndRefetchesThatSorOnly) {
  auto state = make_state();
  // The stream reports a change as soon as it opens, so the revision rises from 0 to 1 without any
  // further call by the test.
  crm_.on_get = [](const SeenRequest&) {
    return open_stream("data: {\"jsonrpc\":\"2.0\",\"method\":\"notifications/tools/list_changed\"}\n\n");
  };
  ASSERT_EQ(build_catalog(*state, session_)["revision"], 0);
  // The listener thread raises the revision, so the test has to wait for it. Building again too
  // early would find crm's cached tools still valid.
  for (int i = 0; i < 500 && state->signals->revision() == 0; ++i) std::this_thread::sleep_for(10ms);
  ASSERT_EQ(state->signals->revision(), 1u);
  const Json next = build_catalog(*state, session_);
  EXPECT_EQ(next["revision"], 1);
  EXPECT_EQ(crm_.count("tools/list"), 2u);
  EXPECT_EQ(mail_.count("tools/list"), 1u);
  EXPECT_EQ(crm_.count("GET"), 1u) << "the running listener is kept";
  // The peer's latest call is the refetch, as the GET had to come first to deliver the change. It
  // carries crm's own bearer.
  EXPECT_EQ(crm_.calls().back().request.header("Authorization"), "Bearer crm-1");
}

TEST_F(McpAppTest, A405EndsListeningForGoodAndA401UntilTheNextCall) {
  auto state = make_state();
  // In MCP a 405 to the GET means that the server offers no stream, so asking again is pointless.
  // A 401 may be cured by a new token, so each later catalogue call tries once more.
  crm_.on_get = [](const SeenRequest&) { return Reply{405, {}, ""}; };
  mail_.on_get = [](const SeenRequest&) { return Reply{401, {}, ""}; };
  for (int call = 0; call < 10; ++call) {
    (void)build_catalog(*state, session_);
    // Both listeners must have ended before the next round. One still running would be kept, and
    // mail would then see fewer than ten GETs.
    ASSERT_TRUE(settles(*state, "crm", ListenerStatus::NoStream));
    ASSERT_TRUE(settles(*state, "mail", ListenerStatus::Failed));
  }
  EXPECT_EQ(crm_.count("GET"), 1u);
  EXPECT_EQ(mail_.count("GET"), 10u);
}

TEST_F(McpAppTest, DroppingTheStateStopsAndJoinsEveryListener) {
  auto state = make_state();
  crm_.on_get = [](const SeenRequest&) { return open_stream(); };
  mail_.on_get = [](const SeenRequest&) { return open_stream(); };
  (void)build_catalog(*state, session_);
  // Waits until both streams have been requested, so that the reset below meets listeners that are
  // busy with a connection and not threads that have yet to begin.
  for (int i = 0; i < 500 && (crm_.count("GET") == 0 || mail_.count("GET") == 0); ++i) std::this_thread::sleep_for(10ms);
  ASSERT_EQ(listener_status(*state, "crm"), ListenerStatus::Running);
  const auto started = std::chrono::steady_clock::now();
  state.reset();
  // Each stream would have stayed open thirty seconds; each thread sees its flag within a quarter second.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 3s);
}

TEST_F(McpAppTest, AThreadTheSystemRefusesLeavesTheListenerFailedAndTheCallGoesOn) {
  auto state = make_state();
  int attempts = 0;
  // Stands in for thread creation and throws the error std::thread gives when the system has no
  // thread to spare. The return type is written out because the body never returns a value to
  // deduce it from.
  state->start_thread = [&](const std::string& name, std::function<void()>) -> std::thread {
    EXPECT_TRUE(name == "mcp-listen-crm" || name == "mcp-listen-mail") << name;
    ++attempts;
    throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
  };
  // Has to exist before the build, or the message logged while starting the listeners would be
  // missed.
  base::testing::LogCapture log("host_functions::mcp::catalog");
  const Json catalog = build_catalog(*state, session_);
  // Both tools are still listed: a listener only reports later changes, and the fetch does not
  // depend on it.
  EXPECT_EQ(catalog["entries"].size(), 2u);
  EXPECT_EQ(listener_status(*state, "crm"), ListenerStatus::Failed);
  EXPECT_NE(log.text().find("failed to spawn thread: "), std::string::npos) << log.text();
  // The next call asks again.
  (void)build_catalog(*state, session_);
  // Two SoRs over two calls make four attempts, so a failed start is not final in the way a 405
  // is.
  EXPECT_EQ(attempts, 4);
}

}  // namespace
}  // namespace morva::host
