// The page's MCP server (JSON-RPC 2.0, one message a line) over a running page: the records of its protocol here
// (envelopes, error codes, tool descriptors, tool-call results, resources), the dispatch of a line in
// dispatcher.h. Members are written in the order built, which is the order on the wire.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "morva-base/json/json.h"
#include "morva-scene/page/agent/agent_tools.h"

namespace morva::mcp {

using base::json::Json;

// JSON-RPC error codes.
inline constexpr int kParseError = -32700;
inline constexpr int kInvalidRequest = -32600;
inline constexpr int kMethodNotFound = -32601;
inline constexpr int kInvalidParams = -32602;
inline constexpr int kInternalError = -32603;

// The whole answer line when an answer cannot be written as text.
inline constexpr std::string_view kInternalErrorLine =
    R"({"jsonrpc":"2.0","id":null,"error":{"code":-32603,"message":"Internal error"}})";
inline constexpr std::string_view kToolListChangedLine =
    R"({"jsonrpc":"2.0","method":"notifications/tools/list_changed"})";

inline constexpr std::string_view kProtocolVersion = "2025-06-18";
inline constexpr std::string_view kServerName = "morva-zuno";
inline constexpr std::string_view kServerVersion = "0.1.0";

// The "_meta" keys of this server.
inline constexpr std::string_view kInvokeCodeKey = "com.vantrel/invokeCode";
inline constexpr std::string_view kRequiredScopeKey = "com.vantrel/requiredScope";
inline constexpr std::string_view kAuditEntityTypeKey = "com.vantrel/auditEntityType";

// {"jsonrpc": "2.0", "id", "result"}.
[[nodiscard]] Json jsonrpc_result_response(Json id, Json result);
// {"jsonrpc": "2.0", "id", "error": {"code", "message", "data" when given}}.
[[nodiscard]] Json jsonrpc_error_response(Json id, int code, std::string_view message,
                                          std::optional<Json> data = std::nullopt);

// A failed tool call's result: the message as text content, "isError": true and the invocation code with the
// extra members in "_meta".
[[nodiscard]] Json tool_call_result(std::string_view message, std::string_view code,
                                    const Json& extra_meta = Json::object());
// A successful tool call's result: the output as text ("" for null, a string as it is, else its JSON text), the
// output itself as "structuredContent" when it is an object, "isError": false.
[[nodiscard]] Json tool_output_result(Json output);

// The tools as tools/list writes them: {"name": "{app_id}:{name}", "description", "inputSchema", "outputSchema"
// when present, "_meta" when not empty}.
[[nodiscard]] Json tool_descriptor_json(const std::vector<scene::AgentTool>& tools);

// {"uri", "mimeType": "application/json", "text": the value's compact JSON}.
[[nodiscard]] Json resource_contents(std::string_view uri, const Json& value);

}  // namespace morva::mcp
