// The native half of the page's agent host (agent_host.js is the page half; they meet only through JSON text):
// the action listing and the data documents read from the page, an action invoked with its arguments checked
// against the declared input schema and the page pumped while the handler's promise settles, and the check of
// the tool-list revision. Everything runs on the thread that owns the page's runtime.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "morva-base/json/json.h"
#include "morva-scene/page/agent/agent_tools.h"

namespace morva::scene {

class WebPageRuntime;

// The slot the invocation script leaves its latest result in, and the pump steps a pending handler gets.
inline constexpr std::string_view kInvokeResultSlot = "__morvaZunoActionInvokeResult";
inline constexpr int kInvocationPumpAttempts = 8;

// The text as a JSON string literal, for splicing into a script.
[[nodiscard]] std::string json_quote(std::string_view text);

// The agent host's action listing as JSON text; "[]" when the page has no host, its listing throws or the
// evaluation fails.
[[nodiscard]] std::string list_agent_actions(WebPageRuntime& runtime);
// The data documents the app stored, in the host's order; empty on any failure.
[[nodiscard]] std::vector<base::json::Json> list_data_documents(WebPageRuntime& runtime);

// An invocation result text that is still waiting on the handler's promise.
[[nodiscard]] bool invocation_is_pending(std::string_view text);

// Calls an app action: the output value, or the failure's code and message. `groups` is the listing the caller
// read (`agent_action_groups`), whose declaration of the action gives the input schema; `request_id` is the
// JSON-RPC id as text.
[[nodiscard]] ToolOutcome invoke_agent_host_action(WebPageRuntime& runtime, const base::json::Json& groups,
                                                   std::string_view app_id, std::string_view action_name,
                                                   const base::json::Json& arguments, std::string_view request_id);

// True once for each change of the action registry: the check marks the change announced, whoever sends the
// notification. False when the page has no host state or the evaluation fails.
[[nodiscard]] bool take_tool_list_revision(WebPageRuntime& runtime);

}  // namespace morva::scene
