/*
 * Turns the JSON listing of the page's agent host into `AgentTool` records and appends a fixed
 * table of UI tools that is built once. `build_agent_tool_list` reads the listing and the
 * session's permission and hands both to `agent_tool_list`, which walks groups and then actions.
 * Members are read through `string_member`, so a malformed declaration loses a field or is skipped
 * and does not fail the whole list. `find_action_declaration` searches the same listing for the
 * raw declaration when an action is invoked.
 */
#include "morva-scene/page/agent/agent_tools.h"

#include <nlohmann/json.hpp>

#include <array>
#include <utility>

#include "morva-base/json/text.h"
#include "morva-scene/page/runtime/web_page_runtime.h"

namespace morva::scene {

namespace {

using base::json::Json;

// A fragment, not a whole JSON value: one member without braces or a trailing comma, spliced into
// the `properties` object by `node_schema` and by the `scroll_into_view` row.
constexpr std::string_view kNodeIdProperty =
    R"("nodeId":{"type":"string","description":"ViewDocument node id from ui:snapshot"})";

// A tool's input schema that takes a node id and the extra properties given (each `"name":{...}`), all required.
std::string node_schema(std::string_view extra_name = {}, std::string_view extra_property = {}) {
  // `extra_name` must repeat the name used inside `extra_property`, since one fills `required` and
  // the other `properties`. For "text" the result has the properties nodeId and text and
  // `"required":["nodeId","text"]`; without an extra it ends in `"required":["nodeId"]`.
  std::string text = R"({"type":"object","properties":{)" + std::string(kNodeIdProperty);
  if (!extra_name.empty()) text += "," + std::string(extra_property);
  text += R"(},"required":["nodeId")";
  if (!extra_name.empty()) text += ",\"" + std::string(extra_name) + "\"";
  return text + "]}";
}

// The views point at string literals, while the schema is an owned string because some rows put
// theirs together at run time.
struct UiToolRow {
  std::string_view name;
  std::string_view description;
  std::string schema;
};

std::vector<AgentTool> make_ui_tool_entries() {
  // Each name must match a branch of `run_ui_agent_tool`: a row without one would be listed and
  // then answer "unknown ui tool". A further row needs the array size raised too.
  const std::array<UiToolRow, 9> rows = {{
      {"snapshot",
       "Read the live UI: focusable and text-bearing nodes with stable node ids and viewport bounds, plus the "
       "focused node.",
       R"({"type":"object","properties":{}})"},
      {"read_node", "Read one node in full: attributes, untruncated text, value, and bounds.", node_schema()},
      {"focus", "Focus the node, dispatching blur/focus like a pointer would.", node_schema()},
      {"click",
       "Click the node at its center, through the same activation path as a real click (focus, form activation, "
       "submit synthesis, JS handlers).",
       node_schema()},
      {"type_text",
       "Focus the node and type text character by character through the real key path: cancelable keydown, "
       "editing default, input event, keyup.",
       node_schema("text", R"("text":{"type":"string","description":"Text to type"})")},
      {"set_value", "Set a form control's value in one step, dispatching input and change events.",
       node_schema("value", R"("value":{"type":"string","description":"New control value"})")},
      {"press_key",
       "Press a key (Enter, Tab, Escape, Backspace, Delete, arrows, Home, End, or a single character) on the given "
       "node, or on the focused node if nodeId is omitted.",
       R"({"type":"object","properties":{"key":{"type":"string","description":"Key name or single character"},)"
       R"("nodeId":{"type":"string","description":"Target node; defaults to the focused node"}},"required":["key"]})"},
      {"screenshot",
       "Capture the rendered frame as a PNG (base64 image content). Served by the windowed app over "
       "attach-to-running; headless servers have no frame and error.",
       R"({"type":"object","properties":{}})"},
      {"scroll_into_view", "Scroll the nearest scrollable ancestor so the node is visible.",
       R"({"type":"object","properties":{)" + std::string(kNodeIdProperty) +
           R"(,"block":{"type":"string","enum":["start","center","end","nearest"],)"
           R"("description":"Vertical alignment; defaults to start"}},"required":["nodeId"]})"},
  }};
  std::vector<AgentTool> tools;
  tools.reserve(rows.size());
  for (const UiToolRow& row : rows) {
    base::Result<Json> schema = base::json::parse_json_text(row.schema);
    // The schema texts are all written in this function, so one that does not parse is a
    // programming error, not a condition to report to the agent.
    if (!schema) base::invariant_failed("built-in UI tool schema should parse as JSON");
    tools.push_back(AgentTool{.app_id = std::string(kUiToolAppId),
                              .name = std::string(row.name),
                              .description = std::string(row.description),
                              .required_scope = std::string(kUiOperateScope),
                              .input_schema = std::move(*schema)});
  }
  return tools;
}

// A missing member and one of another type read the same: `"name": 5` gives nothing, as if there
// were no name.
std::optional<std::string> string_member(const Json& object, std::string_view key) {
  const auto found = object.find(key);
  if (found == object.end() || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

bool is_callable(const Json& action) {
  // The last term tests only that a string name is present, so an empty name passes.
  return action.is_object() && string_member(action, "state") == "callable" && string_member(action, "name");
}

}  // namespace

const std::vector<AgentTool>& ui_tool_entries() {
  // Built on the first call and kept for the rest of the program, so the returned reference stays
  // valid.
  static const std::vector<AgentTool> tools = make_ui_tool_entries();
  return tools;
}

bool ui_agent_allowed(const WebPageRuntime& runtime) {
  if (!runtime.agent_ui_enabled) return false;
  // No consent record and an empty one differ: without a record the tools are allowed, while a
  // record that holds no scopes refuses them.
  return !runtime.consented_scopes || runtime.consented_scopes->contains(std::string(kUiOperateScope));
}

// The pointer leads into `groups` itself, so it is good only while the caller keeps that listing
// alive and unchanged.
const Json* find_action_declaration(const Json& groups, std::string_view app_id, std::string_view action_name) {
  if (!groups.is_array()) return nullptr;
  for (const Json& group : groups) {
    if (!group.is_object() || string_member(group, "appId") != app_id) continue;
    const auto actions = group.find("actions");
    if (actions == group.end() || !actions->is_array()) continue;
    for (const Json& action : *actions) {
      if (action.is_object() && string_member(action, "name") == action_name) return &action;
    }
  }
  return nullptr;
}

AgentTool action_tool(std::string_view app_id, const Json& action) {
  AgentTool tool{.app_id = std::string(app_id), .name = string_member(action, "name").value_or("")};
  tool.description = string_member(action, "description").value_or("");
  const auto input = action.find("inputSchema");
  // Without a declared schema the tool is advertised as taking any object. This default exists
  // only in the tool record: `invoke_agent_host_action` reads the raw declaration, finds no schema
  // there and checks nothing.
  tool.input_schema = input != action.end() ? *input : Json{{"type", "object"}};
  if (const auto output = action.find("outputSchema"); output != action.end()) tool.output_schema = *output;
  // An absent scope stays absent and does not become an empty string, so readers can tell that
  // none was declared.
  tool.required_scope = string_member(action, "requiredScope");
  tool.audit_entity_type = string_member(action, "auditEntityType");
  return tool;
}

std::vector<AgentTool> agent_tool_list(const Json& groups, bool with_ui_tools) {
  std::vector<AgentTool> tools;
  // A listing that is not an array counts as empty. The conditional yields a temporary, which the
  // range-for keeps alive for the whole loop.
  for (const Json& group : groups.is_array() ? groups : Json::array()) {
    if (!group.is_object()) continue;
    const std::string app_id = string_member(group, "appId").value_or("");
    const auto actions = group.find("actions");
    if (actions == group.end() || !actions->is_array()) continue;
    for (const Json& action : *actions) {
      // Actions in another state are left out of the list, though `find_action_declaration` still
      // finds them.
      if (is_callable(action)) tools.push_back(action_tool(app_id, action));
    }
  }
  if (with_ui_tools) tools.insert(tools.end(), ui_tool_entries().begin(), ui_tool_entries().end());
  return tools;
}

std::vector<AgentTool> build_agent_tool_list(WebPageRuntime& runtime) {
  return agent_tool_list(agent_action_groups(runtime), ui_agent_allowed(runtime));
}

}  // namespace morva::scene
