// host.auth's script half against a recording bridge and a hand-run timer queue: what it polls, how often, and
// how it finishes a sign-in.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host-functions/tests/recording_bridge.h"

namespace morva::host {
namespace {

using testing::RecordedCall;

// Timers are queued, never run on their own: `flush()` runs the one-shot ones queued so far and gives their delays.
constexpr std::string_view kTimers =
    "globalThis.__timers = []; globalThis.__intervals = [];"
    "globalThis.setTimeout = (f, ms) => { __timers.push([f, ms]); return __timers.length; };"
    "globalThis.setInterval = (f, ms) => { __intervals.push([f, ms]); return __intervals.length; };"
    "globalThis.clearInterval = (id) => { __intervals[id - 1] = null; };"
    "globalThis.flush = () => { const due = __timers.splice(0); due.forEach(t => t[0]()); return due.map(t => t[1]).join(','); };"
    "globalThis.location = { href: 'app://index.html' };";

class HostApiAuthScriptTest : public testing::RecordingBridgeTest {
 protected:
  void SetUp() override { install(R"(["host.auth"])", std::string(kTimers)); }

  std::vector<std::string> methods() const {
    std::vector<std::string> names;
    for (const RecordedCall& call : calls_) names.push_back(call.method);
    return names;
  }
};

TEST_F(HostApiAuthScriptTest, LoginPollsThePreparationThenFollowsTheAuthorizationUrl) {
  int polls = 0;
  answer_ = [&](const RecordedCall& call) -> std::string {
    if (call.method == "login" || (call.method == "loginPoll" && ++polls < 2)) {
      return R"({"ok":true,"value":{"loginPreparing":true}})";
    }
    if (call.method == "loginPoll") {
      return R"({"ok":true,"value":{"authorizeUrl":"https://id.test/authorize?x=1","state":"s","redirectUri":"app://cb","inWindow":true}})";
    }
    return R"({"ok":true,"value":true})";
  };
  EXPECT_EQ(run("flush()"), "0");  // the first session check
  calls_.clear();
  run("globalThis.settled = 'pending'; host.auth.login().then(() => { settled = 'resolved'; }, () => { settled = 'rejected'; });");
  EXPECT_EQ(run("flush()"), "16");
  EXPECT_EQ(run("flush()"), "16");
  EXPECT_EQ(run("flush()"), "");
  EXPECT_EQ(methods(), (std::vector<std::string>{"login", "loginPoll", "loginPoll"}));
  EXPECT_EQ(run("location.href"), "https://id.test/authorize?x=1");
  EXPECT_EQ(run("settled"), "pending");
}

TEST_F(HostApiAuthScriptTest, RequestPollsIdZeroAndSendsNullForNoBody) {
  int polls = 0;
  answer_ = [&](const RecordedCall& call) -> std::string {
    if (call.method == "request" || (call.method == "requestPoll" && ++polls < 2)) {
      return R"({"ok":true,"value":{"requestPending":0}})";
    }
    if (call.method == "requestPoll") return R"({"ok":true,"value":{"status":200,"body":{"n":1}}})";
    return R"({"ok":true,"value":true})";
  };
  run("flush(); globalThis.got = null; host.auth.request(undefined, '/api/me').then(v => { got = JSON.stringify(v); });");
  EXPECT_EQ(calls_.back(), (RecordedCall{"auth", "request", R"({"method":"GET","path":"/api/me","body":null})"}));
  run("flush()");
  run("flush()");
  EXPECT_EQ(calls_.back(), (RecordedCall{"auth", "requestPoll", R"({"id":0})"}));
  EXPECT_EQ(run("got"), R"({"status":200,"body":{"n":1}})");
}

TEST_F(HostApiAuthScriptTest, OnExpiredDrainsEventsWhileACallbackIsRegistered) {
  answer_ = [](const RecordedCall& call) -> std::string {
    if (call.method == "takeEvents") return R"({"ok":true,"value":["session-expired"]})";
    return R"({"ok":true,"value":true})";
  };
  EXPECT_EQ(run("typeof host.auth.onExpired(42)"), "function");
  run("globalThis.heard = []; globalThis.off = host.auth.onExpired(n => heard.push(n));"
      "host.auth.onExpired(() => { throw new Error('ignored'); });");
  run("__intervals.filter(t => t && t[1] === 1500).forEach(t => t[0]());");
  EXPECT_EQ(run("heard.join()"), "session-expired");
  EXPECT_EQ(run("__intervals.filter(t => t && t[1] === 1500).length"), "1");
}

}  // namespace
}  // namespace morva::host
