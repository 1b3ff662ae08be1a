/*
 * Answers MCP requests against a page's runtime. A line is trimmed and parsed, its envelope is
 * checked, and the method name picks a handler whose JSON goes back out as compact text. Requests
 * that are malformed or name something absent become JSON-RPC errors, while other tool failures,
 * such as a refused scope, become ordinary results that carry an error code. The tool list and the
 * resource catalog come from the same builder, and listed data URIs have the form that the reading
 * side takes apart.
 */
#include "morva-mcp/dispatcher.h"

#include <nlohmann/json.hpp>

#include <exception>
#include <utility>
#include <vector>

#include "morva-base/json/text.h"
#include "morva-base/utf8.h"
#include "morva-mcp/protocol.h"
#include "morva-scene/page/agent/agent_host.h"
#include "morva-scene/page/agent/agent_tools.h"
#include "morva-scene/page/agent/ui_operations.h"
#include "morva-scene/page/runtime/web_page_runtime.h"

namespace morva::mcp {

namespace {

constexpr std::string_view kCatalogUri = "zuno://reference/tools";
constexpr std::string_view kDataUriPrefix = "zuno://data/";

// Null for a missing key and also for a value that is no object, so absent params, held as JSON
// null, can be probed without a check first. The pointer leads into `object` and is good only
// while that lives unchanged.
const Json* member(const Json& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  const auto found = object.find(key);
  return found == object.end() ? nullptr : &*found;
}

// A member of another type counts as missing, so callers report both cases with one message.
const Json* string_member(const Json& object, std::string_view key) {
  const Json* value = member(object, key);
  return value != nullptr && value->is_string() ? value : nullptr;
}

// Keeps the page's own failure code beside the JSON-RPC number, since two page codes can share one
// number: "action_not_found" and "action_not_callable" both go out as kMethodNotFound.
Json invoke_code_data(std::string_view code) {
  Json data = Json::object();
  data[std::string(kInvokeCodeKey)] = std::string(code);
  return data;
}

// `listChanged` is the promise that poll_tool_list_revision keeps. The empty resources object says
// that resources are supported, with no optional feature. The client's params are not consulted,
// so the protocol version is the same whatever it asked for.
Json initialize_result() {
  Json tools = Json::object();
  tools["listChanged"] = true;
  Json capabilities = Json::object();
  capabilities["tools"] = std::move(tools);
  capabilities["resources"] = Json::object();
  Json server = Json::object();
  server["name"] = std::string(kServerName);
  server["version"] = std::string(kServerVersion);
  Json result = Json::object();
  result["protocolVersion"] = std::string(kProtocolVersion);
  result["capabilities"] = std::move(capabilities);
  result["serverInfo"] = std::move(server);
  return result;
}

Json tools_list_result(scene::WebPageRuntime& runtime) {
  Json result = Json::object();
  result["tools"] = tool_descriptor_json(scene::build_agent_tool_list(runtime));
  return result;
}

// The request id as the agent host receives it.
std::string request_id_text(const Json& id) {
  // A string id goes through without quotes and any other as its JSON text, so 7 and "7" reach the
  // host as the same text. The JSON-RPC envelope still carries the id in its own type.
  if (id.is_null()) return "";
  if (id.is_string()) return id.get<std::string>();
  return base::json::to_text(id);
}

// Splits the tool name, checks the scope, runs the tool, then sorts its failure into an error or a
// result. The scope check has to stay ahead of the run, since an action may already have changed
// the page by the time it answers.
Json tools_call(scene::WebPageRuntime& runtime, const Json& id, const Json& params) {
  const Json* name_value = string_member(params, "name");
  if (name_value == nullptr) return jsonrpc_error_response(id, kInvalidParams, "Invalid params: missing tool name");
  const std::string name = name_value->get<std::string>();
  // The first colon splits, so "demo:a:b" is action "a:b" of app "demo". "demo", ":echo" and
  // "demo:" are refused, which leaves both halves non-empty below.
  const std::size_t colon = name.find(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 == name.size()) {
    return jsonrpc_error_response(
        id, kInvalidParams,
        "Invalid params: tool name must be \"app_id:action_name\", got " + scene::json_quote(name));
  }
  const std::string app_id = name.substr(0, colon);
  const std::string action_name = name.substr(colon + 1);

  // The scope check reads the called action's declaration, listed as a tool or not.
  const Json groups = scene::agent_action_groups(runtime);
  // The one reading of `groups` serves the listing, the declaration lookup and the invocation, so
  // the scope is checked against the same declarations that the call is given.
  const std::vector<scene::AgentTool> tools = scene::agent_tool_list(groups, scene::ui_agent_allowed(runtime));
  std::optional<scene::AgentTool> tool;
  for (const scene::AgentTool& candidate : tools) {
    if (candidate.app_id == app_id && candidate.name == action_name) {
      tool = candidate;
      break;
    }
  }
  if (!tool) {
    // An action that is declared but not listed gets its scope checked too. When no declaration is
    // found either, `tool` stays empty and the invocation below reports the outcome.
    if (const Json* declaration = scene::find_action_declaration(groups, app_id, action_name)) {
      tool = scene::action_tool(app_id, *declaration);
    }
  }
  // Unset consented scopes turn this check off, whereas a set that is present but empty refuses
  // every tool that requires a scope. The refusal is a tool result with the missing scope in its
  // metadata, so the client can tell what to ask for.
  if (tool && tool->required_scope && runtime.consented_scopes &&
      !runtime.consented_scopes->contains(*tool->required_scope)) {
    Json meta = Json::object();
    meta[std::string(kRequiredScopeKey)] = *tool->required_scope;
    return jsonrpc_result_response(id, tool_call_result("Tool " + scene::json_quote(name) +
                                                            " is missing required scope " +
                                                            scene::json_quote(*tool->required_scope),
                                                        "access_denied", meta));
  }

  // Absent arguments are passed on as JSON null, not as an empty object.
  const Json* arguments_value = member(params, "arguments");
  Json arguments = arguments_value != nullptr ? *arguments_value : Json();
  scene::ToolOutcome outcome;
  if (app_id == scene::kUiToolAppId) {
    // Asked again at the call, because a client can name a UI tool that the list left out.
    outcome = scene::ui_agent_allowed(runtime)
                  ? scene::run_ui_agent_tool(runtime, action_name, std::move(arguments))
                  : std::unexpected(scene::ToolFailure{"access_denied", std::string(scene::kUiOperateDenied)});
  } else {
    outcome = scene::invoke_agent_host_action(runtime, groups, app_id, action_name, arguments, request_id_text(id));
  }
  if (outcome) return jsonrpc_result_response(id, tool_output_result(std::move(*outcome)));
  const scene::ToolFailure& failure = outcome.error();
  // These four codes mean that the call itself was wrong: no such callable action, or input that
  // doesn't fit. They become JSON-RPC errors with the page's code in the data.
  if (failure.code == "action_not_found" || failure.code == "action_not_callable") {
    return jsonrpc_error_response(id, kMethodNotFound, failure.message, invoke_code_data(failure.code));
  }
  if (failure.code == "invalid_input" || failure.code == "invalid_schema") {
    return jsonrpc_error_response(id, kInvalidParams, failure.message, invoke_code_data(failure.code));
  }
  // Any other failure, "access_denied" among them, is a result marked with its code and not a
  // protocol error.
  return jsonrpc_result_response(id, tool_call_result(failure.message, failure.code));
}

Json resource(std::string uri, std::string name) {
  Json entry = Json::object();
  entry["uri"] = std::move(uri);
  entry["name"] = std::move(name);
  entry["mimeType"] = "application/json";
  return entry;
}

Json resources_list(scene::WebPageRuntime& runtime) {
  Json resources = Json::array();
  Json catalog = Json::object();
  catalog["uri"] = std::string(kCatalogUri);
  catalog["name"] = "ZUNO tool catalog";
  catalog["description"] = "The runtime's callable MCP tools as JSON (mirrors tools/list).";
  catalog["mimeType"] = "application/json";
  resources.push_back(std::move(catalog));
  for (const Json& document : scene::list_data_documents(runtime)) {
    const Json* app = string_member(document, "appId");
    // Without an app id there is no URI to list the document under.
    if (app == nullptr) continue;
    const std::string app_id = app->get<std::string>();
    const std::string data = std::string(kDataUriPrefix) + app_id;
    if (string_member(document, "screen") != nullptr) {
      resources.push_back(resource(data + "/screen", "Screen (" + app_id + ")"));
    }
    for (const auto& [family, label] : {std::pair{"entities", "Entity"}, std::pair{"forms", "Form"}}) {
      const Json* members = member(document, family);
      if (members == nullptr || !members->is_object()) continue;
      for (const auto& [key, value] : members->items()) {
        resources.push_back(
            resource(data + "/" + family + "/" + key, std::string(label) + " " + key + " (" + app_id + ")"));
      }
    }
  }
  Json result = Json::object();
  result["resources"] = std::move(resources);
  return result;
}

// The value a data URI names: the document's screen, or one of its entities or forms; none for a miss.
std::optional<Json> data_resource(scene::WebPageRuntime& runtime, std::string_view uri) {
  if (!uri.starts_with(kDataUriPrefix)) return std::nullopt;
  const std::string_view rest = uri.substr(kDataUriPrefix.size());
  const std::size_t slash = rest.find('/');
  if (slash == std::string_view::npos || slash == 0) return std::nullopt;
  const std::string_view app_id = rest.substr(0, slash);
  const std::string_view tail = rest.substr(slash + 1);
  for (const Json& document : scene::list_data_documents(runtime)) {
    const Json* app = string_member(document, "appId");
    // The first document with this app id decides: each path after this line returns, so a later
    // one with the same id is not looked at.
    if (app == nullptr || app->get<std::string>() != app_id) continue;
    if (tail == "screen") {
      const Json* screen = member(document, "screen");
      // A null screen is a miss, unlike a null entity or form, which is found and returned as JSON
      // null.
      if (screen == nullptr || screen->is_null()) return std::nullopt;
      return *screen;
    }
    for (std::string_view family : {"entities", "forms"}) {
      // The size test demands at least one character of key and keeps the index in range: "forms/"
      // has 6 characters, not more than 5 + 1, and is passed over. The key is all that follows, so
      // it may itself contain slashes.
      if (!tail.starts_with(family) || tail.size() <= family.size() + 1 || tail[family.size()] != '/') continue;
      const Json* members = member(document, family);
      const Json* value = members != nullptr ? member(*members, tail.substr(family.size() + 1)) : nullptr;
      if (value == nullptr) return std::nullopt;
      return *value;
    }
    return std::nullopt;
  }
  return std::nullopt;
}

Json resources_read(scene::WebPageRuntime& runtime, const Json& id, const Json& params) {
  const Json* uri_value = string_member(params, "uri");
  if (uri_value == nullptr) return jsonrpc_error_response(id, kInvalidParams, "Invalid params: missing resource uri");
  const std::string uri = uri_value->get<std::string>();
  std::optional<Json> value;
  // The catalog is computed on each read, so it shows the same tools that tools/list would at that
  // moment.
  if (uri == kCatalogUri) {
    value = tools_list_result(runtime);
  } else {
    value = data_resource(runtime, uri);
  }
  if (!value) return jsonrpc_error_response(id, kMethodNotFound, "Resource not found: " + uri);
  Json result = Json::object();
  result["contents"] = Json::array({resource_contents(uri, *value)});
  return jsonrpc_result_response(id, std::move(result));
}

}  // namespace

Json dispatch_mcp_request(scene::WebPageRuntime& runtime, const Json& request) {
  // Taken before any check, so that every error below can carry it; a request without one is
  // answered with a null id.
  const Json* id_value = member(request, "id");
  const Json id = id_value != nullptr ? *id_value : Json();
  const Json* jsonrpc = string_member(request, "jsonrpc");
  if (jsonrpc == nullptr || jsonrpc->get<std::string>() != "2.0") {
    return jsonrpc_error_response(id, kInvalidRequest, "Invalid request: jsonrpc must be \"2.0\"");
  }
  const Json* method_value = string_member(request, "method");
  if (method_value == nullptr) return jsonrpc_error_response(id, kInvalidRequest, "Invalid request: missing method");
  const std::string method = method_value->get<std::string>();
  const Json* params_value = member(request, "params");
  // Missing params become JSON null, which the handlers then see as having no members.
  const Json params = params_value != nullptr ? *params_value : Json();

  if (method == "initialize") return jsonrpc_result_response(id, initialize_result());
  if (method == "ping") return jsonrpc_result_response(id, Json::object());
  if (method == "tools/list") return jsonrpc_result_response(id, tools_list_result(runtime));
  if (method == "tools/call") return tools_call(runtime, id, params);
  if (method == "resources/list") return jsonrpc_result_response(id, resources_list(runtime));
  if (method == "resources/read") return resources_read(runtime, id, params);
  return jsonrpc_error_response(id, kMethodNotFound, "Method not found: " + method);
}

std::optional<std::string> handle_mcp_request_text(scene::WebPageRuntime& runtime, std::string_view line) {
  const std::string_view trimmed = base::trim_white_space(line);
  if (trimmed.empty()) return std::nullopt;
  base::Result<Json> request = base::json::parse_json_text(trimmed);
  Json answer;
  if (!request) {
    // Text that doesn't parse has no id to echo, so the answer carries null.
    answer = jsonrpc_error_response(nullptr, kParseError, "Parse error");
  } else if (request->is_object() && !request->contains("id")) {
    // Returning before the dispatch also means that a tools/call sent without an id does not run
    // its tool. Arrays and plain values are no notifications: they go on to the dispatch, which
    // refuses them with a null id.
    return std::nullopt;  // a notification: accepted, never answered
  } else {
    answer = dispatch_mcp_request(runtime, *request);
  }
  // If the answer can't be written as text, the fixed internal error line takes its place, so the
  // request still gets its one answer.
  try {
    return base::json::to_text(answer);
  } catch (const std::exception&) {
    return std::string(kInternalErrorLine);
  }
}

std::optional<std::string> answer_input_line(scene::WebPageRuntime& runtime, const InputLine& line) {
  // Decided before the text is looked at, so an oversized line gets an answer even if it was blank
  // or a notification.
  if (line.oversized) return std::string(kParseErrorLine);
  return handle_mcp_request_text(runtime, line.text);
}

std::optional<std::string> poll_tool_list_revision(scene::WebPageRuntime& runtime) {
  // Taking the revision uses it up, so a caller that drops the returned line has dropped that
  // announcement.
  if (!scene::take_tool_list_revision(runtime)) return std::nullopt;
  return std::string(kToolListChangedLine);
}

}  // namespace morva::mcp
