#include "morva-mcp/protocol.h"

#include <nlohmann/json.hpp>

#include <utility>

namespace morva::mcp {

Json jsonrpc_result_response(Json id, Json result) {
  Json response = Json::object();
  response["jsonrpc"] = "2.0";
  response["id"] = std::move(id);
  response["result"] = std::move(result);
  return response;
}

Json jsonrpc_error_response(Json id, int code, std::string_view message, std::optional<Json> data) {
  Json error = Json::object();
  error["code"] = code;
  error["message"] = std::string(message);
  if (data) error["data"] = std::move(*data);
  Json response = Json::object();
  response["jsonrpc"] = "2.0";
  response["id"] = std::move(id);
  response["error"] = std::move(error);
  return response;
}

namespace {

Json text_content(std::string text) {
  Json item = Json::object();
  item["type"] = "text";
  item["text"] = std::move(text);
  return Json::array({std::move(item)});
}

}  // namespace

Json tool_call_result(std::string_view message, std::string_view code, const Json& extra_meta) {
  Json meta = Json::object();
  meta[std::string(kInvokeCodeKey)] = std::string(code);
  for (const auto& [key, value] : extra_meta.items()) meta[key] = value;
  Json result = Json::object();
  result["content"] = text_content(std::string(message));
  result["isError"] = true;
  result["_meta"] = std::move(meta);
  return result;
}

Json tool_output_result(Json output) {
  std::string text;
  if (output.is_string()) {
    text = output.get<std::string>();
  } else if (!output.is_null()) {
    text = base::json::to_text(output);
  }
  Json result = Json::object();
  result["content"] = text_content(std::move(text));
  if (output.is_object()) result["structuredContent"] = std::move(output);
  result["isError"] = false;
  return result;
}

Json tool_descriptor_json(const std::vector<scene::AgentTool>& tools) {
  Json descriptors = Json::array();
  for (const scene::AgentTool& tool : tools) {
    Json descriptor = Json::object();
    descriptor["name"] = tool.app_id + ":" + tool.name;
    descriptor["description"] = tool.description;
    descriptor["inputSchema"] = tool.input_schema;
    if (tool.output_schema) descriptor["outputSchema"] = *tool.output_schema;
    Json meta = Json::object();
    if (tool.required_scope) meta[std::string(kRequiredScopeKey)] = *tool.required_scope;
    if (tool.audit_entity_type) meta[std::string(kAuditEntityTypeKey)] = *tool.audit_entity_type;
    if (!meta.empty()) descriptor["_meta"] = std::move(meta);
    descriptors.push_back(std::move(descriptor));
  }
  return descriptors;
}

Json resource_contents(std::string_view uri, const Json& value) {
  Json contents = Json::object();
  contents["uri"] = std::string(uri);
  contents["mimeType"] = "application/json";
  contents["text"] = base::json::to_text(value);
  return contents;
}

}  // namespace morva::mcp
