// The host API script against a recording fake of the bridge native: what each wrapper sends, and how envelopes
// become values, rejections and throws.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "host-functions/tests/recording_bridge.h"

namespace morva::host {
namespace {

using testing::RecordedCall;

constexpr std::string_view kNull = R"({"ok":true,"value":null})";
constexpr std::string_view kActionsDenied =
    R"({"ok":false,"error":{"code":"capability_denied","message":"capability 'host.actions' is not granted"}})";

class HostApiScriptTest : public testing::RecordingBridgeTest {
 protected:
  void SetUp() override { install("[]"); }

  // Runs `promise_source`, settles it and gives how it settled: "ok <json>" or "err <name>/<code>/<message>".
  std::string settle(const std::string& promise_source) {
    run("globalThis.__settled = 'pending'; Promise.resolve().then(() => " + promise_source +
        ").then(v => { globalThis.__settled = 'ok ' + JSON.stringify(v); },"
        " e => { globalThis.__settled = 'err ' + e.name + '/' + e.code + '/' + e.message; });");
    return run("globalThis.__settled");
  }
};

TEST_F(HostApiScriptTest, InvokeSendsTheRequestWithAGeneratedIdAndCallsTheAgentHost) {
  run("globalThis.seen = []; globalThis.__ZUNO_AGENT_HOST__ = { invokeActionAsync(a, n, i, r) {"
      " seen.push([a, n, i, r]); return { ok: true, output: a + n }; } };");
  EXPECT_EQ(settle("host.actions.invoke({ app_id: 'a', action_name: 'b' })"), R"(ok {"ok":true,"output":"ab"})");
  EXPECT_EQ(settle("host.actions.invoke({ appId: 'c', actionName: 'd', input: { n: 1 } })"),
            R"(ok {"ok":true,"output":"cd"})");
  EXPECT_EQ(settle("host.actions.invoke({ appId: 'e', actionName: 'f', requestId: 'mine' })"),
            R"(ok {"ok":true,"output":"ef"})");
  EXPECT_EQ(calls_, (std::vector<RecordedCall>{
                        {"actions", "invoke", R"({"appId":"a","actionName":"b","requestId":"host-action-1","input":null})"},
                        {"actions", "invoke", R"({"appId":"c","actionName":"d","requestId":"host-action-2","input":{"n":1}})"},
                        {"actions", "invoke", R"({"appId":"e","actionName":"f","requestId":"mine","input":null})"},
                    }));
  EXPECT_EQ(run("JSON.stringify(seen)"),
            R"([["a","b",null,"host-action-1"],["c","d",{"n":1},"host-action-2"],["e","f",null,"mine"]])");
  // The synchronous form answers JSON text.
  run("globalThis.__ZUNO_AGENT_HOST__ = { invokeAction(a, n) { return JSON.stringify({ ok: true, output: n }); } };");
  EXPECT_EQ(settle("host.actions.invoke({ appId: 'a', actionName: 'x' })"), R"(ok {"ok":true,"output":"x"})");
}

TEST_F(HostApiScriptTest, ADeniedCallRejectsBeforeTheAgentHostIsAsked) {
  answer_ = [](const RecordedCall&) { return std::string(kActionsDenied); };
  run("globalThis.asked = 0; globalThis.__ZUNO_AGENT_HOST__ = { listActions() { asked++; return []; },"
      " invokeActionAsync() { asked++; } };");
  const std::string denied = "err HostFunctionError/capability_denied/capability 'host.actions' is not granted";
  EXPECT_EQ(settle("host.actions.list()"), denied);
  EXPECT_EQ(settle("host.actions.invoke({ appId: 'a', actionName: 'b' })"), denied);
  EXPECT_EQ(run("asked"), "0");
  EXPECT_EQ(calls_.size(), 2u);
}

TEST_F(HostApiScriptTest, MissingAgentHostPiecesRejectAfterTheNativeCall) {
  EXPECT_EQ(settle("host.actions.list()"), "err HostFunctionError/host_unavailable/ZUNO action host is not installed");
  run("globalThis.__ZUNO_AGENT_HOST__ = {};");
  EXPECT_EQ(settle("host.actions.list()"),
            "err HostFunctionError/host_unavailable/ZUNO action listing is not installed");
  EXPECT_EQ(settle("host.actions.invoke({ appId: 'a', actionName: 'b' })"),
            "err HostFunctionError/host_unavailable/ZUNO action invocation is not installed");
  EXPECT_EQ(calls_.size(), 3u);
}

TEST_F(HostApiScriptTest, PathCallsAreSynchronousAndThrowTheirErrors) {
  answer_ = [](const RecordedCall& call) {
    if (call.method == "join") return std::string(R"({"ok":true,"value":"a/3"})");
    return std::string(R"({"ok":false,"error":{"code":"invalid_argument","message":"missing string field: path"}})");
  };
  EXPECT_EQ(run("host.path.join('a', null, 3)"), "a/3");
  EXPECT_EQ(run("try { host.path.basename(0); 'returned' } catch (e) { e.name + '/' + e.code + '/' + e.message }"),
            "HostFunctionError/invalid_argument/missing string field: path");
  EXPECT_EQ(calls_, (std::vector<RecordedCall>{{"path", "join", R"({"segments":["a","","3"]})"},
                                               {"path", "basename", R"({"path":""})"}}));
}

TEST_F(HostApiScriptTest, EnvCallsResolveWithTheValueAndSendTextKeys) {
  answer_ = [](const RecordedCall&) { return std::string(R"({"ok":true,"value":"hi"})"); };
  EXPECT_EQ(settle("host.env.get('GREETING')"), R"(ok "hi")");
  EXPECT_EQ(settle("host.env.has(undefined)"), R"(ok "hi")");
  EXPECT_EQ(settle("host.env.list()"), R"(ok "hi")");
  EXPECT_EQ(calls_, (std::vector<RecordedCall>{{"env", "get", R"({"key":"GREETING"})"},
                                               {"env", "has", R"({"key":""})"},
                                               {"env", "list", "{}"}}));
}

TEST_F(HostApiScriptTest, AnErrorWithoutCodeOrMessageGetsTheDefaults) {
  answer_ = [](const RecordedCall&) { return std::string(R"({"ok":false,"error":{}})"); };
  EXPECT_EQ(settle("host.env.get('A')"), "err HostFunctionError/host_error/Host function failed");
}

TEST_F(HostApiScriptTest, WithoutTheBridgeEveryCallFailsAsUnavailable) {
  run("delete globalThis.__morva_host_call;");
  EXPECT_EQ(run("try { globalThis.p = host.env.get('A'); 'no throw' } catch (e) { 'threw' }"), "no throw");
  EXPECT_EQ(settle("globalThis.p"), "err HostFunctionError/host_unavailable/Host function bridge is not installed");
  EXPECT_EQ(run("try { host.path.join('a'); 'returned' } catch (e) { e.code + '/' + e.message }"),
            "host_unavailable/Host function bridge is not installed");
  EXPECT_TRUE(calls_.empty());
}

TEST_F(HostApiScriptTest, VaultCallsSendTextsWithFalseKeysAndMissingValuesEmpty) {
  answer_ = [](const RecordedCall& call) {
    return call.method == "listKeys" ? std::string(R"({"ok":true,"value":["a"]})") : std::string(kNull);
  };
  EXPECT_EQ(settle("host.vault.get(null)"), "ok null");
  EXPECT_EQ(settle("host.vault.put(0, undefined)"), "ok null");
  EXPECT_EQ(settle("host.vault.put('k', 12)"), "ok null");
  EXPECT_EQ(settle("host.vault.put('k', false)"), "ok null");
  EXPECT_EQ(settle("host.vault.delete('k')"), "ok null");
  EXPECT_EQ(settle("host.vault.listKeys()"), R"(ok ["a"])");
  EXPECT_EQ(calls_, (std::vector<RecordedCall>{
                        {"vault", "get", R"({"key":""})"},
                        {"vault", "put", R"({"key":"","value":""})"},
                        {"vault", "put", R"({"key":"k","value":"12"})"},
                        {"vault", "put", R"({"key":"k","value":"false"})"},
                        {"vault", "delete", R"({"key":"k"})"},
                        {"vault", "listKeys", "{}"},
                    }));
}

TEST_F(HostApiScriptTest, EverySectionKeepsTheSameHostObject) {
  EXPECT_EQ(run("[typeof host.actions, typeof host.path, typeof host.env, typeof host.process, typeof window === 'undefined' "
                "|| window.host === globalThis.host].join()"),
            "object,object,object,undefined,true");
}

TEST_F(HostApiScriptTest, FileWrappersSendTextArgumentsAndShellStartsAJobAtOnce) {
  EXPECT_EQ(settle("host.fs.writeTextFile(undefined, null)"), "ok null");
  EXPECT_EQ(settle("host.fs.readTextFile(5)"), "ok null");
  EXPECT_EQ(settle("host.fs.pickSaveTextFile()"), "ok null");
  answer_ = [](const RecordedCall&) { return std::string(R"({"ok":false,"error":{"code":"invalid_argument","message":"no"}})"); };
  EXPECT_EQ(settle("host.shell.exec({ command: 'ls' })"), "err HostFunctionError/invalid_argument/no");
  EXPECT_EQ(calls_, (std::vector<RecordedCall>{{"fs", "writeTextFile", R"({"path":"","contents":""})"},
                                               {"fs", "readTextFile", R"({"path":"5"})"},
                                               {"fs", "pickSaveTextFile", "{}"},
                                               {"shell", "execStart", R"({"command":"ls"})"}}));
}

TEST_F(HostApiScriptTest, AProcessHandleReplaysEarlyLinesAndEndsWithTheExit) {
  EXPECT_EQ(run("typeof host.process"), "undefined");
  ASSERT_TRUE(js::eval_script(engine_.realm(), "globalThis.__ZUNO_CAPABILITIES__ = ['host.process'];"));
  ASSERT_TRUE(js::eval_builtin_script(engine_.realm(), host_api_sections()[3].name, host_api_sections()[3].source));
  answer_ = [](const RecordedCall& call) -> std::string {
    if (call.method == "spawn") return R"({"ok":true,"value":{"id":4}})";
    return R"({"ok":true,"value":{"events":[{"kind":"stdout","line":"a"},{"kind":"stderr","line":"e"},)"
           R"({"kind":"stdout","line":"b"},{"kind":"exit","code":3,"success":false}],"done":true}})";
  };
  EXPECT_EQ(settle("host.process.spawn(['sh', 7], { cwd: 'x' }).then((child) => { globalThis.child = child; "
                   "const seen = []; child.onStdout((line) => seen.push('out ' + line)); "
                   "child.onStderr((line) => { seen.push('err ' + line); throw new Error('ignored'); }); "
                   "child.onExit((exit) => seen.push('exit ' + exit.code)); "
                   "return child.wait().then((exit) => ({ seen, exit })); })"),
            R"(ok {"seen":["out a","out b","err e","exit 3"],"exit":{"code":3,"success":false}})");
  EXPECT_EQ(settle("child.kill()"), "ok null");
  EXPECT_EQ(calls_, (std::vector<RecordedCall>{{"process", "spawn", R"({"argv":["sh","7"],"cwd":"x","env":{}})"},
                                               {"process", "poll", R"({"id":4})"}}));
}

}  // namespace
}  // namespace morva::host
