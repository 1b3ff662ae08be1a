// host.mcp as a page's script reaches it: the host API script over the real bridge and module switch, with a
// scripted sign-in session and MCP peer.
#include <gtest/gtest.h>

#include "host-functions/dispatch.h"
#include "host-functions/mcp/catalog.h"
#include "host-functions/mcp/module.h"
#include "host-functions/tests/mcp_peer.h"
#include "host-functions/tests/recording_bridge.h"

namespace morva::host {
namespace {

using testing::Json;
using testing::PeerCall;
using testing::Reply;

// Runs page script in a script engine whose bridge function leads through host_call_envelope to
// the native module and on to the scripted peer. open_page builds the context, then the engine,
// the bridge, the stubbed window and the host API; run evaluates source in that engine, and settle
// reports how a promise ended. Tests steer the outcome through tools_, refused_bearer_ and the
// scripted session, and check both what the script saw and what the peer received. A second
// open_page replaces the context and the engine, while the peer's log and the session carry on.
class McpPageTest : public ::testing::Test {
 protected:
  McpPageTest() {
    // Reads tools_ and refused_bearer_ at the time of a request, so a test can change them while
    // its page is open.
    peer_.on_request = [this](const PeerCall& call) {
      // Stands before the bearer check, so a listing succeeds whatever token it carries and a 401
      // falls on the call itself.
      if (call.method == "tools/list") return testing::json_reply(call.id, Json::object({{"tools", tools_}}));
      if (call.request.header("Authorization") == refused_bearer_) return Reply{401, {}, ""};
      return testing::json_reply(call.id, Json::object({{"content", Json::array({"done"})}}));
    };
    // The key matches the audience of the manifest row that open_page writes, which is how the
    // module finds this token.
    session_->tokens = {{"aud-crm", "crm-1"}};
  }

  // A page whose manifest lists the peer as "crm"; `with_session` gives it the scripted sign-in session.
  void open_page(bool with_session = true, std::vector<std::string> capabilities = {"host.mcp"}) {
    // A new context brings new MCP state, so remembered tool flags and queued claims do not pass
    // from one page to the next.
    context_ = std::make_shared<HostCallContext>();
    context_->granted = std::make_shared<GrantedCapabilities>(capabilities.begin(), capabilities.end());
    auto profile = std::make_shared<HostAppProfile>();
    profile->mcp = std::make_shared<const Json>(Json::parse(
        R"({"sors":[{"id":"crm","endpoint":")" + peer_.url() + R"(","audience":"aud-crm","scopeFamily":"crm"}]})"));
    context_->profile = profile;
    // The slot takes its rows from the profile's mcp section, so the profile must be in place
    // first.
    install_mcp_slot(*context_, "file:///apps/crm/index.html");
    // A failed ASSERT in a helper leaves the helper, not the test that called it.
    ASSERT_TRUE(context_->mcp.state);
    if (with_session) context_->session = session_;
    base::Result<js::ScriptEngine> made = js::create_script_engine(js::page_security_origin("file:///apps/crm/", false));
    ASSERT_TRUE(made) << made.error().one_line();
    engine_ = std::move(*made);
    // The bridge function keeps its own shared pointer, so its context stays alive even after
    // another open_page has replaced context_.
    std::shared_ptr<HostCallContext> context = context_;
    // The three arguments are module, method and the method's arguments as JSON text. Refusals
    // come back inside the returned envelope, where the script reads them from error.message.
    ASSERT_TRUE(js::register_global_fn(engine_.realm(), "__morva_host_call",
                                       [context](const js::NativeArgs& args) -> base::Result<js::ScriptValue> {
                                         return js::ScriptValue::string(host_call_envelope(
                                             *context, js::native_arg_string(args, 0), js::native_arg_string(args, 1),
                                             js::native_arg_string(args, 2)));
                                       }));
    // The window's timer and events as the test drives them: `fire()` runs what the poller registered.
    Json names = Json::array();
    // The same names go to both sides: the script learns them from this global, the native gate
    // from context_->granted.
    for (const std::string& name : capabilities) names.push_back(name);
    // An interval's id is its position plus one, so clearInterval(1) empties slot 0. Slots are set
    // to null and not removed, or the ids after them would shift; fire() skips the empty ones.
    ASSERT_TRUE(js::eval_script(engine_.realm(), "globalThis.__ZUNO_CAPABILITIES__ = " + base::json::to_text(names) +
                                                     R"(;
      globalThis.pollers = { interval: [], focus: [] };
      globalThis.setInterval = (f) => { pollers.interval.push(f); return pollers.interval.length; };
      globalThis.clearInterval = (id) => { pollers.interval[id - 1] = null; };
      globalThis.addEventListener = (type, f) => { if (type === 'focus') pollers.focus.push(f); };
      globalThis.removeEventListener = (type, f) => {
        if (type === 'focus') pollers.focus = pollers.focus.filter((g) => g !== f);
      };
      globalThis.fire = () => { pollers.interval.concat(pollers.focus).forEach((f) => f && f()); };)"));
    // Comes last because the host API depends on what was set up above: the bridge function, the
    // capability list and the window stubs.
    testing::eval_host_api_sections(engine_);
  }

  std::string run(const std::string& source) { return testing::run_script(engine_, source); }
  // How the promise settled: "ok <json>" or "err <code>: <message>".
  std::string settle(const std::string& promise_source) {
    // The source is pasted in between parentheses, so it has to be one expression that yields a
    // promise.
    run("globalThis.__settled = 'pending'; (" + promise_source +
        ").then(v => { globalThis.__settled = 'ok ' + JSON.stringify(v); },"
        " e => { globalThis.__settled = 'err ' + e.code + ': ' + e.message; });");
    // A promise that has not settled by now reads "pending", which matches none of the expected
    // texts.
    return run("globalThis.__settled");
  }
  McpAppState& state() { return *context_->mcp.state; }

  testing::McpPeer peer_;
  // Three ways to carry the confirmation flag: absent, the boolean true, and the text "true". Just
  // the boolean makes a tool ask for confirmation.
  Json tools_ = Json::array({Json::object({{"name", "lookup"}}),
                             Json::object({{"name", "delete_all"},
                                           {"_meta", Json::object({{"com.vantrel/requiresConfirmation", true}})}}),
                             Json::object({{"name", "soft"},
                                           {"_meta", Json::object({{"com.vantrel/requiresConfirmation", "true"}})}})});
  // Compared with the whole Authorization value, so a test that wants a refusal must include the
  // "Bearer " prefix; "none" matches no header sent here.
  std::string refused_bearer_ = "none";
  std::shared_ptr<testing::ScriptedSession> session_ = std::make_shared<testing::ScriptedSession>();
  std::shared_ptr<HostCallContext> context_;
  js::ScriptEngine engine_;
};

TEST_F(McpPageTest, GatesAndArgumentsComeBeforeAnyRequest) {
  // Without the capability the script gets no host.mcp at all, and calling the bridge directly is
  // refused by the native side as well.
  open_page(true, {});
  EXPECT_EQ(run("typeof host.mcp"), "undefined");
  EXPECT_EQ(run(R"(JSON.parse(__morva_host_call('mcp', 'sors', '{}')).error.message)"),
            "capability 'host.mcp' is not granted");

  // Without a session, methods that would need a bearer fail before their arguments are looked at:
  // toolsCall({}) reports the session, not the missing SoR. The revision and the registry are
  // local and still answer.
  open_page(false);
  const std::string no_session =
      "err operation_failed: host.mcp failed: host.mcp needs the host.auth session for its KYX bearer (host.auth is not "
      "available in this build)";
  EXPECT_EQ(settle("host.mcp.toolsCall({})"), no_session);
  EXPECT_EQ(settle("host.mcp.catalog()"), no_session);
  EXPECT_EQ(settle("host.mcp.catalogRevision()"), "ok 0");
  EXPECT_EQ(settle("host.mcp.sors()"),
            "ok [{\"id\":\"crm\",\"endpoint\":\"" + peer_.url() + R"(","audience":"aud-crm","scopeFamily":"crm"}])");

  open_page();
  // The bridge reports the missing field, while the same call through host.mcp below arrives with
  // an empty sorId and fails at the registry lookup instead.
  EXPECT_EQ(run(R"(JSON.parse(__morva_host_call('mcp', 'toolsCall', '{}')).error.message)"),
            "missing string field: sorId");
  EXPECT_EQ(settle("host.mcp.toolsCall({})"),
            "err invalid_argument: unknown SoR '' — not a row in this app's mcp.sors registry");
  // Ids are compared by case: the row is 'crm'.
  EXPECT_EQ(settle("host.mcp.resourceRead({ sorId: 'CRM', uri: 'crm://a' })"),
            "err invalid_argument: unknown SoR 'CRM' — not a row in this app's mcp.sors registry");
  EXPECT_EQ(run(R"(JSON.parse(__morva_host_call('mcp', 'nosuch', '{}')).error.message)"),
            "unknown host.mcp method: nosuch");
  // The log spans the three pages opened above, and even an initialize would show in it.
  EXPECT_TRUE(peer_.log().empty());
}

TEST_F(McpPageTest, AToolThatNeedsConfirmationRunsOnlyWhenConfirmed) {
  open_page();
  EXPECT_EQ(settle("host.mcp.toolsCall({ sorId: 'crm', name: 'delete_all' })"),
            "err confirmation_required: host.mcp.toolsCall: tool 'delete_all' requires user confirmation");
  // Confirmation has to be the boolean true; the text 'true' is refused like no confirmation.
  EXPECT_EQ(settle("host.mcp.toolsCall({ sorId: 'crm', name: 'delete_all', confirmed: 'true' })"),
            "err confirmation_required: host.mcp.toolsCall: tool 'delete_all' requires user confirmation");
  EXPECT_EQ(peer_.count("tools/call"), 0u);
  EXPECT_EQ(peer_.count("tools/list"), 1u) << "the flags, once listed, are remembered";
  EXPECT_EQ(settle("host.mcp.toolsCall({ sorId: 'crm', name: 'delete_all', confirmed: true })"),
            R"(ok {"content":["done"]})");
  // The arguments are an array here, not an object, and reach the server as {}.
  EXPECT_EQ(settle("host.mcp.toolsCall({ sorId: 'crm', name: 'soft', arguments: [1] })"), R"(ok {"content":["done"]})")
      << "a flag written as text asks for nothing";
  const std::vector<PeerCall> calls = peer_.calls();
  EXPECT_EQ(base::json::to_text(calls.back().params), R"({"name":"soft","arguments":{}})");
}

TEST_F(McpPageTest, AnUnlistedToolIsAskedForOnEachCall) {
  open_page();
  const std::string none = "err invalid_argument: SoR 'crm' serves no tool named 'x'";
  EXPECT_EQ(settle("host.mcp.toolsCall({ sorId: 'crm', name: 'x' })"), none);
  EXPECT_EQ(settle("host.mcp.toolsCall({ sorId: 'crm', name: 'x' })"), none);
  // A name missing from the listing is not remembered as missing: two calls make two listings, so
  // a tool the server adds later can be found.
  EXPECT_EQ(peer_.count("tools/list"), 2u);
  EXPECT_EQ(peer_.count("tools/call"), 0u);
}

TEST_F(McpPageTest, A401RenewsTheBearerOnce) {
  open_page();
  ASSERT_EQ(settle("host.mcp.toolsList({ sorId: 'crm' })").substr(0, 3), "ok ");
  refused_bearer_ = "Bearer crm-1";
  // The refused call leads to one refresh, then goes out again with the token now stored for the
  // audience, crm-2.
  session_->on_refresh = [](testing::ScriptedSession& session) {
    session.tokens["aud-crm"] = "crm-2";
    return true;
  };
  EXPECT_EQ(settle("host.mcp.toolsCall({ sorId: 'crm', name: 'lookup', arguments: { q: 1 } })"),
            R"(ok {"content":["done"]})");
  EXPECT_EQ(peer_.calls().back().request.header("Authorization"), "Bearer crm-2");
  EXPECT_EQ(base::json::to_text(peer_.calls().back().params), R"({"name":"lookup","arguments":{"q":1}})");

  // This refresh claims success but leaves crm-2 in place, so the repeated call is refused too.
  // That second 401 goes to the page instead of starting another round.
  refused_bearer_ = "Bearer crm-2";
  session_->on_refresh = [](testing::ScriptedSession&) { return true; };
  EXPECT_EQ(settle("host.mcp.toolsCall({ sorId: 'crm', name: 'lookup' })"),
            "err operation_failed: host.mcp.toolsCall failed: MCP endpoint returned HTTP 401: Unauthorized");
  // When the refresh reports that it could not renew, the page is told to log in again and does
  // not see the bare 401.
  session_->on_refresh = [](testing::ScriptedSession&) { return false; };
  EXPECT_EQ(settle("host.mcp.toolsCall({ sorId: 'crm', name: 'lookup' })"),
            "err operation_failed: host.mcp.toolsCall failed: the KYX session expired and could not be renewed — login "
            "again");
}

TEST_F(McpPageTest, ResourceClaimsReachEverySubscriberInOrder) {
  open_page();
  // The wrapper counts drains made through host.mcp. The first subscriber throws after noting its
  // claim, which must keep neither the second subscriber nor the later claims from being served.
  run("globalThis.seen = []; globalThis.drains = 0;"
      "const take = host.mcp.takeResourceUpdates; host.mcp.takeResourceUpdates = () => { drains++; return take(); };"
      "globalThis.offA = host.mcp.onResourceUpdated((c) => { seen.push('a:' + c.uri); throw new Error('ignored'); });"
      "globalThis.offB = host.mcp.onResourceUpdated((c) => seen.push('b:' + c.sorId + '/' + c.uri));");
  // Claims are put straight into the native queue, so no listening stream is needed.
  for (const char* uri : {"crm://1", "crm://2", "crm://3"}) state().signals->push_resource_update("crm", uri);
  run("fire()");
  // Claims go out in the order they were queued, and within a claim the subscribers run in the
  // order they signed up.
  EXPECT_EQ(run("JSON.stringify(seen)"),
            R"(["a:crm://1","b:crm/crm://1","a:crm://2","b:crm/crm://2","a:crm://3","b:crm/crm://3"])");
  EXPECT_EQ(settle("host.mcp.takeResourceUpdates()"), "ok []") << "each claim is handed out once";
  // Unsubscribing twice is allowed. Once both subscribers are gone, polling must end.
  run("offA(); offA(); offB(); globalThis.before = drains;");
  state().signals->push_resource_update("crm", "crm://4");
  run("fire()");
  EXPECT_EQ(run("drains - before"), "0");
  EXPECT_EQ(run("pollers.focus.length"), "0");
}

TEST(McpSlotTest, AMissingOrInvalidSectionFailsEveryMethod) {
  // The first case has no mcp section at all; the second has one whose sors is an object instead
  // of an array.
  const std::pair<std::optional<std::string>, std::string> cases[] = {
      {std::nullopt,
       "host.mcp failed: host.mcp requires an `mcp` section ({ sors: [{ id, endpoint, audience, scopeFamily }] }) in "
       "zuno-package.json"},
      {R"({"sors":{}})", "host.mcp failed: host.mcp: mcp section requires a `sors` array"},
  };
  for (const auto& [section, text] : cases) {
    HostCallContext context;
    context.granted = std::make_shared<GrantedCapabilities>(GrantedCapabilities{"host.mcp"});
    auto profile = std::make_shared<HostAppProfile>();
    if (section) profile->mcp = std::make_shared<const Json>(Json::parse(*section));
    context.profile = profile;
    install_mcp_slot(context, "file:///apps/crm/index.html");
    // With the capability granted and a session present, the section is the one thing left that
    // can fail the calls.
    context.session = std::make_shared<testing::ScriptedSession>();
    // Installing the slot does not itself report the bad section; the error turns up on the method
    // calls. Empty arguments suffice, since the section is judged before them.
    for (const std::string_view method : kMcpMethods) {
      const Json envelope = Json::parse(host_call_envelope(context, "mcp", method, "{}"));
      EXPECT_EQ(envelope["error"]["message"], text) << method;
    }
  }
}

}  // namespace
}  // namespace morva::host
