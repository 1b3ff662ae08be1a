/*
 * Sends single JSON-RPC lines to the MCP server of a page and compares the answers byte for byte,
 * so member order, escaping and spacing are part of what is checked. A ServedPage writes the HTML
 * to a file and builds a headless page from it; the page's scripts register actions and data
 * documents through __ZUNO_AGENT_HOST__, and requests then read that state back as tools and
 * resources. The AgentGrants given to the page decide which tools are listed and which calls are
 * refused. The revision test also changes the registry after loading and polls for the
 * notification, where the order of the polls matters because a poll uses up the change it
 * announces.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "served_page.h"

namespace morva::mcp {
namespace {

using testing::AgentGrants;
using testing::failure_line;
using testing::output_line;
using testing::result_line;
using testing::ServedPage;

// Registers no actions, so what tools/list returns for this page can only be UI tools.
constexpr std::string_view kPlainPage = "<!doctype html><html><body><p>hello</p></body></html>";

// The answer depends on the id member being there, not on its value: "notifications/initialized"
// without an id gets no answer, with id 1 it is an unknown method, and a ping with an explicit
// null id is answered like a normal request. The id comes back as it was sent, even when it is an
// object. Where the line cannot be parsed or is an array, the answer carries a null id.
TEST(McpServerLines, EachLineGetsAtMostOneAnswerWithTheTableCodes) {
  ServedPage page(kPlainPage);
  // The version check comes before the look at the method, and an absent "jsonrpc" gets the same
  // message as a wrong one. An array has no such member, so a batch fails there and the ping
  // inside it is not run. Members of the wrong type count as missing: method 5 gives "missing
  // method", name 5 gives "missing tool name". The ping is answered without an earlier initialize,
  // and initialize answers with the server's own protocol version rather than the requested one.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"   ", "<none>"},
      {"\t\u3000\n", "<none>"},
      {R"({"jsonrpc":"2.0","method":"notifications/initialized"})", "<none>"},
      {"{", R"({"jsonrpc":"2.0","id":null,"error":{"code":-32700,"message":"Parse error"}})"},
      {R"({"jsonrpc":"2.0","id":1,"method":"notifications/initialized"})",
       R"({"jsonrpc":"2.0","id":1,"error":{"code":-32601,"message":"Method not found: notifications/initialized"}})"},
      {R"([{"jsonrpc":"2.0","id":1,"method":"ping"}])",
       R"({"jsonrpc":"2.0","id":null,"error":{"code":-32600,"message":"Invalid request: jsonrpc must be \"2.0\""}})"},
      {R"({"jsonrpc":"1.0","id":7,"method":"ping"})",
       R"({"jsonrpc":"2.0","id":7,"error":{"code":-32600,"message":"Invalid request: jsonrpc must be \"2.0\""}})"},
      {R"({"id":"x","method":"ping"})",
       R"({"jsonrpc":"2.0","id":"x","error":{"code":-32600,"message":"Invalid request: jsonrpc must be \"2.0\""}})"},
      {R"({"jsonrpc":"2.0","id":{"a":[1]},"method":5})",
       R"({"jsonrpc":"2.0","id":{"a":[1]},"error":{"code":-32600,"message":"Invalid request: missing method"}})"},
      {R"({"jsonrpc":"2.0","id":null,"method":"ping"})", R"({"jsonrpc":"2.0","id":null,"result":{}})"},
      {R"({"jsonrpc":"2.0","id":2,"method":"prompts/list"})",
       R"({"jsonrpc":"2.0","id":2,"error":{"code":-32601,"message":"Method not found: prompts/list"}})"},
      {R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-03-26"}})",
       R"({"jsonrpc":"2.0","id":1,"result":{"protocolVersion":"2025-06-18","capabilities":{"tools":)"
       R"({"listChanged":true},"resources":{}},"serverInfo":{"name":"morva-zuno","version":"0.1.0"}}})"},
      {R"({"jsonrpc":"2.0","id":3,"method":"tools/call","params":{"name":5}})",
       R"({"jsonrpc":"2.0","id":3,"error":{"code":-32602,"message":"Invalid params: missing tool name"}})"},
      {R"({"jsonrpc":"2.0","id":3,"method":"resources/read"})",
       R"({"jsonrpc":"2.0","id":3,"error":{"code":-32602,"message":"Invalid params: missing resource uri"}})"},
  };
  // All cases go to one page in table order, so a line that left state behind could affect the
  // ones after it.
  for (const auto& [line, answer] : cases) EXPECT_EQ(page.request(line), answer) << line;
}

TEST(McpServerLines, ToolNamesNeedBothSidesOfTheColon) {
  ServedPage page(kPlainPage);
  // In turn: no colon at all, an empty app id, and an empty action name. The names are pasted
  // unescaped into both the request and the expected message, so a name added here must not need
  // JSON escaping.
  for (const std::string name : {"ui", ":snapshot", "ui:"}) {
    // A malformed name is a protocol error with code -32602, not a tool result with isError,
    // because it fails before any tool is looked up.
    EXPECT_EQ(page.call(name),
              R"({"jsonrpc":"2.0","id":1,"error":{"code":-32602,"message":"Invalid params: tool name must be )"
              R"(\"app_id:action_name\", got \")" + name + R"(\""}})");
  }
  // A well-formed name the page does not list still reaches the agent host, which knows no such action.
  EXPECT_EQ(page.call("demo:nope"),
            R"({"jsonrpc":"2.0","id":1,"error":{"code":-32601,"message":"ZUNO action is not registered",)"
            R"("data":{"com.vantrel/invokeCode":"action_not_found"}}})");
}

// The nine UI tools as tools/list describes them.
constexpr std::string_view kUiDescriptors =
    R"({"name":"ui:snapshot","description":"Read the live UI: focusable and text-bearing nodes with stable node ids )"
    R"(and viewport bounds, plus the focused node.","inputSchema":{"type":"object","properties":{}},"_meta":)"
    R"({"com.vantrel/requiredScope":"ui.operate"}},)"
    R"({"name":"ui:read_node","description":"Read one node in full: attributes, untruncated text, value, and )"
    R"(bounds.","inputSchema":{"type":"object","properties":{"nodeId":{"type":"string","description":)"
    R"("ViewDocument node id from ui:snapshot"}},"required":["nodeId"]},"_meta":{"com.vantrel/requiredScope":)"
    R"("ui.operate"}},)"
    R"({"name":"ui:focus","description":"Focus the node, dispatching blur/focus like a pointer would.",)"
    R"("inputSchema":{"type":"object","properties":{"nodeId":{"type":"string","description":"ViewDocument node )"
    R"(id from ui:snapshot"}},"required":["nodeId"]},"_meta":{"com.vantrel/requiredScope":"ui.operate"}},)"
    R"({"name":"ui:click","description":"Click the node at its center, through the same activation path as a )"
    R"(real click (focus, form activation, submit synthesis, JS handlers).","inputSchema":{"type":"object",)"
    R"("properties":{"nodeId":{"type":"string","description":"ViewDocument node id from ui:snapshot"}},)"
    R"("required":["nodeId"]},"_meta":{"com.vantrel/requiredScope":"ui.operate"}},)"
    R"({"name":"ui:type_text","description":"Focus the node and type text character by character through the )"
    R"(real key path: cancelable keydown, editing default, input event, keyup.","inputSchema":{"type":"object",)"
    R"("properties":{"nodeId":{"type":"string","description":"ViewDocument node id from ui:snapshot"},"text":)"
    R"({"type":"string","description":"Text to type"}},"required":["nodeId","text"]},"_meta":)"
    R"({"com.vantrel/requiredScope":"ui.operate"}},)"
    R"({"name":"ui:set_value","description":"Set a form control's value in one step, dispatching input and )"
    R"(change events.","inputSchema":{"type":"object","properties":{"nodeId":{"type":"string","description":)"
    R"("ViewDocument node id from ui:snapshot"},"value":{"type":"string","description":"New control value"}},)"
    R"("required":["nodeId","value"]},"_meta":{"com.vantrel/requiredScope":"ui.operate"}},)"
    R"({"name":"ui:press_key","description":"Press a key (Enter, Tab, Escape, Backspace, Delete, arrows, Home, )"
    R"(End, or a single character) on the given node, or on the focused node if nodeId is omitted.",)"
    R"("inputSchema":{"type":"object","properties":{"key":{"type":"string","description":"Key name or single )"
    R"(character"},"nodeId":{"type":"string","description":"Target node; defaults to the focused node"}},)"
    R"("required":["key"]},"_meta":{"com.vantrel/requiredScope":"ui.operate"}},)"
    R"({"name":"ui:screenshot","description":"Capture the rendered frame as a PNG (base64 image content). Served )"
    R"(by the windowed app over attach-to-running; headless servers have no frame and error.","inputSchema":)"
    R"({"type":"object","properties":{}},"_meta":{"com.vantrel/requiredScope":"ui.operate"}},)"
    R"({"name":"ui:scroll_into_view","description":"Scroll the nearest scrollable ancestor so the node is )"
    R"(visible.","inputSchema":{"type":"object","properties":{"nodeId":{"type":"string","description":)"
    R"("ViewDocument node id from ui:snapshot"},"block":{"type":"string","enum":["start","center","end",)"
    R"("nearest"],"description":"Vertical alignment; defaults to start"}},"required":["nodeId"]},"_meta":)"
    R"({"com.vantrel/requiredScope":"ui.operate"}})";

// Two registrations of one app: a listed action with every optional member, one that is not callable, one
// without a string name's worth of schema; and a second app registered first but sorted after.
constexpr std::string_view kActionsPage = R"(<!doctype html><body><script>
__ZUNO_AGENT_HOST__.registerActions({appId: "zeta", actions: [{name: "z", state: "callable"}],
  invoke: function () {}});
__ZUNO_AGENT_HOST__.registerActions({appId: "demo", route: "/orders", actions: [
  {name: "place", state: "callable", description: "Place an order", inputSchema: {type: "object"},
   outputSchema: {type: "string"}, requiredScope: "orders.write", auditEntityType: "order"},
  {name: "draft", state: "hidden"},
  {name: "bare", state: "callable"}], invoke: function () {}});
</script></body>)";

// Groups by app id, route and registration; actions by name inside a group.
TEST(McpToolList, CallableActionsThenTheUiToolsInTableOrder) {
  ServedPage page(kActionsPage);
  // "zeta" was registered first but is listed last, and "bare" comes before "place" although the
  // page gives them the other way round. "draft" is left out because its state is not "callable".
  // An action that gives only name and state still gets an empty description and an object input
  // schema, while outputSchema and _meta appear only when the action supplied something for them.
  const std::string actions =
      R"({"name":"demo:bare","description":"","inputSchema":{"type":"object"}},)"
      R"({"name":"demo:place","description":"Place an order","inputSchema":{"type":"object"},"outputSchema":)"
      R"({"type":"string"},"_meta":{"com.vantrel/requiredScope":"orders.write","com.vantrel/auditEntityType":)"
      R"("order"}},{"name":"zeta:z","description":"","inputSchema":{"type":"object"}})";
  // The UI tools follow the page's actions and are not sorted in among them: "ui:snapshot" comes
  // after "zeta:z".
  EXPECT_EQ(page.request(R"({"jsonrpc":"2.0","id":1,"method":"tools/list"})"),
            result_line(R"({"tools":[)" + actions + "," + std::string(kUiDescriptors) + "]}"));
  // The catalogue resource is the very same list.
  EXPECT_EQ(page.request(R"({"jsonrpc":"2.0","id":1,"method":"resources/read","params":{"uri":)"
                         R"("zuno://reference/tools"}})"),
            result_line(R"({"contents":[{"uri":"zuno://reference/tools","mimeType":"application/json","text":)" +
                        scene::json_quote(R"({"tools":[)" + actions + "," + std::string(kUiDescriptors) + "]}") +
                        "}]}"));
}

// Covers the two ways to close the UI tools: the agent_ui switch, and a scope list without
// "ui.operate". The page has no actions of its own, so a closed gate shows as an empty array, with
// the tools member still present.
TEST(McpToolList, WithoutAgentUiOnlyTheActions) {
  ServedPage page(kPlainPage, AgentGrants{.agent_ui = false});
  EXPECT_EQ(page.request(R"({"jsonrpc":"2.0","id":1,"method":"tools/list"})"), result_line(R"({"tools":[]})"));
  // A consent record that does not grant "ui.operate" closes the gate as well; one that grants it opens it.
  ServedPage denied(kPlainPage, AgentGrants{.scopes = std::vector<std::string>{"x"}});
  EXPECT_EQ(denied.request(R"({"jsonrpc":"2.0","id":1,"method":"tools/list"})"), result_line(R"({"tools":[]})"));
  // Differs from the denied page only in the scope it holds, so the change in the answer can only
  // come from the scope.
  ServedPage granted(kPlainPage, AgentGrants{.scopes = std::vector<std::string>{"ui.operate"}});
  // Looking for one name is enough here, since the exact text of the whole list is compared in the
  // test of callable actions.
  EXPECT_NE(granted.request(R"({"jsonrpc":"2.0","id":1,"method":"tools/list"})").find("ui:snapshot"),
            std::string::npos);
}

// Leaving a tool out of the list does not stop a client from calling it by name, so the calls are
// checked on their own. A refusal is a successful JSON-RPC answer whose result has isError true
// and an invoke code, unlike the protocol errors for malformed or unknown names.
TEST(McpGates, UiToolsAndScopedActionsAreRefusedWithoutTheirGrant) {
  ServedPage ui_off(kPlainPage, AgentGrants{.agent_ui = false});
  // The backslashes are part of the expected JSON: failure_line pastes its message in without
  // escaping, so quotes in it must already be escaped.
  EXPECT_EQ(ui_off.call("ui:snapshot"),
            failure_line(R"(the UI-operation tools require the \"ui.operate\" scope, which this app's consent )"
                         R"(record does not grant)",
                         "access_denied"));

  // The scope list is present but holds only "x", so the "orders.write" that "demo:place" asks for
  // is missing.
  ServedPage scoped(kActionsPage, AgentGrants{.scopes = std::vector<std::string>{"x"}});
  // Written out in full because _meta also names the missing scope, which failure_line has no
  // place for.
  EXPECT_EQ(scoped.call("demo:place"),
            result_line(R"({"content":[{"type":"text","text":"Tool \"demo:place\" is missing required scope )"
                        R"(\"orders.write\""}],"isError":true,"_meta":{"com.vantrel/invokeCode":"access_denied",)"
                        R"("com.vantrel/requiredScope":"orders.write"}})"));
  // An action without a required scope passes the check; so does every action of an app with no record.
  EXPECT_EQ(scoped.call("demo:bare"),
            failure_line("ZUNO action handler returned a non-object result", "malformed_result"));
  // No scope list is given at all, which is not the same as a list lacking the scope. The page's
  // handler returns undefined, so "malformed_result" shows that the call got past the scope check
  // and reached the handler.
  ServedPage unrecorded(kActionsPage);
  EXPECT_EQ(unrecorded.call("demo:place"),
            failure_line("ZUNO action handler returned a non-object result", "malformed_result"));
}

TEST(McpResources, DataDocumentsAreListedAndReadByUri) {
  // The "quiet" document has members of the wrong shape on purpose: a number as screen and an
  // array as entities. Neither may turn into a resource. The key "a/b" puts a slash inside an
  // entity name.
  ServedPage page(R"(<!doctype html><body><script>
    __ZUNO_AGENT_HOST__.setDataDocument({appId: "demo", screen: "Home", entities: {orders: [1], "a/b": 2},
                                         forms: {login: {user: ""}}});
    __ZUNO_AGENT_HOST__.setDataDocument({appId: "quiet", screen: 5, entities: [1]});
  </script></body>)");
  // The tool catalogue comes first, then the screen, entities and forms of the document. Entities
  // keep the order the page wrote them in, so "orders" stands before "a/b". The raw strings need
  // the ~ delimiter because names such as "Screen (demo)" contain a parenthesis followed by a
  // quote, which would end a plain raw string.
  EXPECT_EQ(page.request(R"({"jsonrpc":"2.0","id":1,"method":"resources/list"})"),
            result_line(
                R"~({"resources":[{"uri":"zuno://reference/tools","name":"ZUNO tool catalog","description":)~"
                R"~("The runtime's callable MCP tools as JSON (mirrors tools/list).","mimeType":"application/json"},)~"
                R"~({"uri":"zuno://data/demo/screen","name":"Screen (demo)","mimeType":"application/json"},)~"
                R"~({"uri":"zuno://data/demo/entities/orders","name":"Entity orders (demo)","mimeType":)~"
                R"~("application/json"},{"uri":"zuno://data/demo/entities/a/b","name":"Entity a/b (demo)",)~"
                R"~("mimeType":"application/json"},{"uri":"zuno://data/demo/forms/login","name":"Form login (demo)",)~"
                R"~("mimeType":"application/json"}]})~"));

  const auto read = [&](std::string_view uri) {
    return page.request(R"({"jsonrpc":"2.0","id":1,"method":"resources/read","params":{"uri":")" +
                        std::string(uri) + R"("}})");
  };
  // The text is pasted in as it is, so callers pass a complete JSON string literal with its outer
  // quotes.
  const auto contents = [](std::string_view uri, std::string_view text) {
    return result_line(R"({"contents":[{"uri":")" + std::string(uri) +
                       R"(","mimeType":"application/json","text":)" + std::string(text) + "}]}");
  };
  // The value is encoded twice: the screen Home becomes the JSON text "Home" with its quotes, and
  // that text is then quoted again as the value of the text member.
  EXPECT_EQ(read("zuno://data/demo/screen"), contents("zuno://data/demo/screen", R"("\"Home\"")"));
  // Everything after "entities/" is taken as the name, so the slash does not split it. The number
  // 2 arrives as the text 2.
  EXPECT_EQ(read("zuno://data/demo/entities/a/b"), contents("zuno://data/demo/entities/a/b", R"("2")"));
  EXPECT_EQ(read("zuno://data/demo/forms/login"), contents("zuno://data/demo/forms/login", R"("{\"user\":\"\"}")"));
  // In turn: an empty app id, an empty entity name, a screen that is not a string, an unknown
  // entity, an unknown app, an unknown section, an index into an array given as entities, and a
  // URI outside the known roots.
  for (const std::string_view missing : {"zuno://data//screen", "zuno://data/demo/entities/",
                                         "zuno://data/quiet/screen",
                                         "zuno://data/demo/entities/nope", "zuno://data/nobody/screen",
                                         "zuno://data/demo/other", "zuno://data/quiet/entities/0",
                                         "zuno://elsewhere"}) {
    // One code and message serve all these cases, so a client cannot tell an unknown app from an
    // unknown entity; only the echoed URI differs.
    EXPECT_EQ(read(missing), R"({"jsonrpc":"2.0","id":1,"error":{"code":-32601,"message":"Resource not found: )" +
                                 std::string(missing) + R"("}})");
  }
}

TEST(McpToolListRevision, EachRegistryChangeIsAnnouncedOnce) {
  // The registration holds no actions, yet the first poll still announces it. The remover is kept
  // in the global "off" so that a later script can call it.
  ServedPage page(R"(<!doctype html><body><script>
    var off = __ZUNO_AGENT_HOST__.registerActions({appId: "demo", actions: [], invoke: function () {}});
  </script></body>)");
  // The registration made while the page loaded is announced by the first poll.
  EXPECT_EQ(poll_tool_list_revision(page.runtime()).value_or("<none>"),
            R"({"jsonrpc":"2.0","method":"notifications/tools/list_changed"})");
  // The poll before this one used up the change, so nothing is left until the registry changes
  // again.
  EXPECT_FALSE(poll_tool_list_revision(page.runtime()));

  (void)page.js(R"(setTimeout(function () { __ZUNO_AGENT_HOST__.registerActions({appId: "demo",
      actions: [{name: "late", state: "callable"}], invoke: function () {}}); }, 0); "")");
  // A setTimeout callback does not run inside the script that sets it, so the registration happens
  // during these ticks and not in the js call.
  scene::run_runtime_ticks(page.runtime(), 2);
  EXPECT_TRUE(poll_tool_list_revision(page.runtime()));
  EXPECT_FALSE(poll_tool_list_revision(page.runtime()));
  // Removing an empty registration changes nothing; data documents are not part of the list.
  (void)page.js(R"(off(); __ZUNO_AGENT_HOST__.setDataDocument({appId: "demo", screen: "s"}); "")");
  // This poll must come before the next script: it shows that neither off() nor the data document
  // left a change waiting, so the announcement below can only come from unregisterActions.
  EXPECT_FALSE(poll_tool_list_revision(page.runtime()));
  (void)page.js(R"(__ZUNO_AGENT_HOST__.unregisterActions("demo"); "")");
  // The registration holding "late" is still there for "demo", so removing the app's actions by id
  // takes a listed tool away and is announced.
  EXPECT_TRUE(poll_tool_list_revision(page.runtime()));
}

}  // namespace
}  // namespace morva::mcp
