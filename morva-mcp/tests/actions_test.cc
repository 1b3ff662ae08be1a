#include <gtest/gtest.h>

#include <string>

#include "served_page.h"

namespace morva::mcp {
namespace {

using testing::failure_line;
using testing::output_line;
using testing::result_line;
using testing::ServedPage;

// One app whose handler answers by action name, counting its calls in `calls`; `pumps` counts the pump steps
// since the "never" call (an animation frame that asks for the next one runs once a step).
constexpr std::string_view kActionsPage = R"(<!doctype html><body><script>
var calls = 0, pumps = 0, requests = [];
function countPumps() { pumps += 1; requestAnimationFrame(countPumps); }
function answer(request, output) {
  return {ok: true, requestId: request.requestId, actionName: request.actionName, output: output};
}
__ZUNO_AGENT_HOST__.registerActions({appId: "demo", actions: [
    {name: "search", state: "callable", inputSchema: {type: "object", required: ["q"]}},
    {name: "done", state: "callable"}, {name: "object", state: "callable"}, {name: "nothing", state: "callable"},
    {name: "never", state: "callable"}, {name: "later", state: "callable"}, {name: "other", state: "callable"},
    {name: "throws", state: "callable"}, {name: "refuses", state: "callable"}, {name: "rejects", state: "callable"},
    {name: "remote", state: "callable", inputSchema: {$ref: "http://example.test/schema.json"}},
    {name: "hidden"}],
  invoke: function (request) {
    calls += 1;
    requests.push(request);
    switch (request.actionName) {
      case "search": case "hidden": return answer(request, request.input);
      case "done": return answer(request, "done");
      case "object": return answer(request, {n: 1});
      case "nothing": return {ok: true, requestId: request.requestId, actionName: request.actionName};
      case "never": pumps = 0; requestAnimationFrame(countPumps); return new Promise(function () {});
      case "later":
        return new Promise(function (resolve) { setTimeout(function () { resolve(answer(request, 7)); }, 0); });
      case "other": return {ok: true, requestId: "other", actionName: request.actionName};
      case "throws": throw new Error("out of stock");
      case "refuses":
        return {ok: false, requestId: request.requestId, actionName: request.actionName,
                error: {code: "sold_out", message: "nothing left"}};
      case "rejects": return Promise.reject(new TypeError("bad"));
    }
  }});
__ZUNO_AGENT_HOST__.registerActions({appId: "bare", actions: [{name: "x", state: "callable"}]});
</script></body>)";

TEST(McpActions, OutputsBecomeTextAndStructuredContent) {
  ServedPage page(kActionsPage);
  EXPECT_EQ(page.call("demo:done"), result_line(R"({"content":[{"type":"text","text":"done"}],"isError":false})"));
  EXPECT_EQ(page.call("demo:object"), output_line(R"({"n":1})"));
  EXPECT_EQ(page.call("demo:nothing"), result_line(R"({"content":[{"type":"text","text":""}],"isError":false})"));
  // The arguments reach the handler as a value, the JSON-RPC id as text.
  EXPECT_EQ(page.call("demo:search", R"({"q":"tea","n":[1,2]})"), output_line(R"({"q":"tea","n":[1,2]})"));
  EXPECT_EQ(page.js("JSON.stringify(requests[requests.length - 1])"),
            R"({"requestId":"1","actionName":"search","input":{"q":"tea","n":[1,2]}})");
  // Declared without "callable", not listed, yet callable by its name.
  EXPECT_EQ(page.call("demo:hidden", R"({"h":true})"), output_line(R"({"h":true})"));
}

TEST(McpActions, SchemaFailuresStopTheCallBeforeTheHandler) {
  ServedPage page(kActionsPage);
  const std::string answer = page.call("demo:search", "{}");
  EXPECT_TRUE(answer.starts_with(
      R"({"jsonrpc":"2.0","id":1,"error":{"code":-32602,"message":"ZUNO action input failed schema validation: )"))
      << answer;
  EXPECT_TRUE(answer.ends_with(R"(","data":{"com.vantrel/invokeCode":"invalid_input"}}})")) << answer;
  // A schema naming another document is never fetched: it does not compile.
  const std::string remote = page.call("demo:remote", "{}");
  EXPECT_TRUE(remote.starts_with(
      R"({"jsonrpc":"2.0","id":1,"error":{"code":-32602,"message":"ZUNO action inputSchema is invalid: )"))
      << remote;
  EXPECT_TRUE(remote.ends_with(R"(","data":{"com.vantrel/invokeCode":"invalid_schema"}}})")) << remote;
  EXPECT_EQ(page.js("calls"), "0");
}

TEST(McpActions, PendingHandlersArePumpedEightStepsAtMost) {
  ServedPage page(kActionsPage);
  EXPECT_EQ(page.call("demo:later"), result_line(R"({"content":[{"type":"text","text":"7"}],"isError":false})"));
  EXPECT_EQ(page.call("demo:never"),
            failure_line("ZUNO action did not settle during the synchronous invocation pump", "action_pending"));
  EXPECT_EQ(page.js("pumps"), "8");
}

TEST(McpActions, HandlerFailuresAreToolResults) {
  ServedPage page(kActionsPage);
  EXPECT_EQ(page.call("demo:other"),
            failure_line("ZUNO action handler returned a malformed result", "malformed_result"));
  EXPECT_EQ(page.call("demo:throws"), failure_line("out of stock", "action_failed"));
  EXPECT_EQ(page.call("demo:refuses"), failure_line("nothing left", "sold_out"));
  EXPECT_EQ(page.call("demo:rejects"), failure_line("bad", "action_failed"));
  EXPECT_EQ(page.call("bare:x"),
            R"({"jsonrpc":"2.0","id":1,"error":{"code":-32601,"message":"ZUNO action is registered without an )"
            R"(invoke handler","data":{"com.vantrel/invokeCode":"action_not_callable"}}})");
  // Without the agent host the invocation itself answers.
  (void)page.js("delete globalThis.__ZUNO_AGENT_HOST__; ''");
  EXPECT_EQ(page.call("demo:done"), failure_line("ZUNO agent host is not installed", "host_unavailable"));
}

TEST(McpActions, AgentHostRegistryKeepsOneEntryPerActionAndTheLaterHandler) {
  ServedPage page(R"(<!doctype html><body><script>
    var first = __ZUNO_AGENT_HOST__.registerActions({appId: "a", actions: [{name: "go", state: "callable"}],
      invoke: function (r) { return {ok: true, requestId: r.requestId, actionName: r.actionName, output: 1}; }});
    __ZUNO_AGENT_HOST__.registerActions({appId: "a", actions: [{name: "go", state: "callable"}],
      invoke: function (r) { return {ok: true, requestId: r.requestId, actionName: r.actionName, output: 2}; }});
    var state = __MORVA_ZUNO_AGENT_HOST_STATE__;
    var before = state.revision;
    first();
  </script></body>)");
  EXPECT_EQ(page.js("JSON.stringify([state.order.length, state.revision - before])"), "[1,0]");
  EXPECT_EQ(page.call("a:go"), result_line(R"({"content":[{"type":"text","text":"2"}],"isError":false})"));
  EXPECT_EQ(page.js(R"(try { __ZUNO_AGENT_HOST__.registerActions({appId: "a", actions: [{}]}); } catch (e) {
      e.message + "|" + state.order.length })"),
            "ZUNO action registration requires action name|1");
}

TEST(McpActions, ThePagesOwnInvocationsSettleTheSameWay) {
  ServedPage page(R"(<!doctype html><body><script>
    __ZUNO_AGENT_HOST__.registerActions({appId: "a", actions: [{name: "later", state: "callable"}],
      invoke: function (r) { return Promise.resolve({ok: true, requestId: r.requestId, actionName: r.actionName,
                                                     output: "soon"}); }});
    var settled = "";
    __ZUNO_AGENT_HOST__.invokeActionAsync("a", "later", {}, 0).then(function (result) {
      settled = JSON.stringify(result); });
  </script></body>)");
  EXPECT_EQ(page.js("settled"), R"({"ok":true,"requestId":"","actionName":"later","output":"soon"})");
  EXPECT_EQ(page.js(R"(__ZUNO_AGENT_HOST__.invokeAction("a", "later", {}, "r"))"),
            R"({"ok":false,"requestId":"r","actionName":"later","error":{"code":"action_pending",)"
            R"("message":"ZUNO action returned a promise"}})");
}

}  // namespace
}  // namespace morva::mcp
