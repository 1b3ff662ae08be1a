// The page as agents see it (page/agent): its tools (the app's declared actions and the built-in UI tools), the
// agent host that declares the actions, the UI tools over the live document, and the page built without a window.
//
// This header holds the tool list: one `AgentTool` per callable action the page's agent host lists, then the nine
// UI tools when the session lets agents operate the UI. It is rebuilt from the page on every call, so that
// registrations the page made between two calls take effect at once.
#pragma once

#include <nlohmann/json.hpp>

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The tools hold schemas and answer values: the records need the whole JSON value (this header has few readers).
#include "morva-base/json/json.h"

namespace morva::scene {

class WebPageRuntime;

// The app id of the built-in UI tools, and the scope that lets agents use them.
inline constexpr std::string_view kUiToolAppId = "ui";
inline constexpr std::string_view kUiOperateScope = "ui.operate";
// Why a session whose consent record lacks that scope may not use them.
inline constexpr std::string_view kUiOperateDenied =
    "the UI-operation tools require the \"ui.operate\" scope, which this app's consent record does not grant";

// One tool of the page's MCP server.
struct AgentTool {
  std::string app_id;
  std::string name;
  std::string description;
  std::optional<std::string> required_scope;
  std::optional<std::string> audit_entity_type;
  base::json::Json input_schema;
  std::optional<base::json::Json> output_schema;
};

// A failed tool: its invocation code and message.
struct ToolFailure {
  std::string code;
  std::string message;

  friend bool operator==(const ToolFailure&, const ToolFailure&) = default;
};
// What a tool answers: its output, or why it failed.
using ToolOutcome = std::expected<base::json::Json, ToolFailure>;

// The action declarations the agent host lists (`list_agent_actions` parsed; empty when that is not a JSON array).
[[nodiscard]] base::json::Json agent_action_groups(WebPageRuntime& runtime);

// The first declaration of the action in a listing: in the first group of that app id that declares it (groups
// of the same app id are searched in turn); whatever its state. Null when none declares it.
[[nodiscard]] const base::json::Json* find_action_declaration(const base::json::Json& groups, std::string_view app_id,
                                                              std::string_view action_name);
// The tool an action declaration describes, whatever its state.
[[nodiscard]] AgentTool action_tool(std::string_view app_id, const base::json::Json& action);
// The tools of a listing, each callable action with a string name in listing order, then the UI tools when
// `with_ui_tools`.
[[nodiscard]] std::vector<AgentTool> agent_tool_list(const base::json::Json& groups, bool with_ui_tools);

// The nine UI tools in their fixed order.
[[nodiscard]] const std::vector<AgentTool>& ui_tool_entries();

// Agents may use the UI tools: agent UI is on for the session and, when the app has a consent record, it grants
// "ui.operate". An app without a record asked for no scoped consent.
[[nodiscard]] bool ui_agent_allowed(const WebPageRuntime& runtime);

// The callable actions, then the UI tools when `ui_agent_allowed`.
[[nodiscard]] std::vector<AgentTool> build_agent_tool_list(WebPageRuntime& runtime);

}  // namespace morva::scene
