/*
 * Sorts every line an attached peer sent into one of three paths: an object with an "agentUi"
 * member goes to the in-window handler, a permitted MCP screenshot call is parked, and the rest
 * goes to the bridge's MCP server. A parked screenshot keeps only its session and the JSON needed
 * to rebuild its reply; after the frame, screenshot_replies turns the whole list into answer
 * lines. Accessibility actions take a separate path, from node key to node id to a bridge call,
 * and report through the log instead of a reply.
 */
#include "morva-scene/window/snapshots/agent_requests.h"

#include <charconv>

#include <nlohmann/json.hpp>

#include "morva-base/json/text.h"
#include "morva-base/log.h"
#include "morva-base/progress.h"
#include "morva-base/url.h"
#include "morva-scene/page/agent/agent_tools.h"
#include "morva-scene/window/snapshots/image_files.h"

namespace morva::scene {

namespace {

using base::json::Json;

// The failure shape of the direct form, {"id", "ok": false, "error": {"code", "message"}}, which
// is not a JSON-RPC error object.
Json ui_error(const Json& id, std::string_view code, std::string_view message) {
  Json answer = Json::object();
  answer["id"] = id;
  answer["ok"] = false;
  answer["error"] = Json{{"code", code}, {"message", message}};
  return answer;
}

// A signed, fractional or text value counts as missing, so a malformed number gives none instead
// of an exception from get.
std::optional<uint64_t> unsigned_member(const Json& object, const char* name) {
  const auto found = object.find(name);
  if (found == object.end() || !found->is_number_unsigned()) return std::nullopt;
  return found->get<uint64_t>();
}

// An in-window request: screenshots of the current snapshot wait for the frame, everything else is answered.
std::optional<Json> serve_ui_request(AgentBridge& bridge, PageRuntimeDriver& runtime, uint64_t session,
                                     const Json& request, std::vector<PendingScreenshot>& screenshots) {
  const AgentUiState state = bridge.ui_state(runtime);
  const Json& action_value = request["agentUi"];
  const Json id = request.contains("id") ? request["id"] : Json(nullptr);
  const std::optional<uint64_t> epoch = unsigned_member(request, "epoch");
  // A request without an epoch is never current: with the runtime at epoch 7, "epoch": 7 passes,
  // while 6 or no epoch at all does not.
  const bool current = epoch && *epoch == state.snapshot_epoch;
  // All three conditions must hold before the request is parked. When one fails, control falls
  // through to the checks below, which pick the error that names the reason. Comparing with a
  // literal is also fine for a non-string value: it is just unequal.
  if (action_value == "screenshot" && state.operate_allowed && current) {
    Json entry = Json::object();
    entry["agentUi"] = true;
    entry["id"] = id;
    screenshots.push_back({session, base::json::to_text(entry)});
    // No answer here tells serve_attach_requests to write nothing now; the reply comes from
    // screenshot_replies.
    return std::nullopt;
  }
  if (!state.enabled) return ui_error(id, "access_denied", "agent UI is disabled for this app session");
  // The direct form is held to the same scope as the JSON-RPC tools: an app whose consent record does not grant
  // "ui.operate" is not operated (or shown) through it either.
  if (!state.operate_allowed) return ui_error(id, "access_denied", kUiOperateDenied);
  if (!action_value.is_string()) return ui_error(id, "invalid_request", "agentUi action is required");
  const std::string action = action_value.get<std::string>();
  // A snapshot is exempt because its output is where the peer gets the epoch that the other
  // actions must send back.
  if (action != "snapshot" && !current) {
    return ui_error(id, "stale_snapshot", "take a fresh UI snapshot before acting");
  }
  if (action == "screenshot") {
    return ui_error(id, "frame_required", "screenshot must be served by the native frame handler");
  }
  const Json arguments = request.contains("arguments") ? request["arguments"] : Json::object();
  auto result = bridge.run_ui_tool(runtime, action, arguments);
  if (!result) return ui_error(id, result.error().code, result.error().message);
  Json output = std::move(*result);
  // The snapshot's own epoch, so that the next action made from it is current.
  if (action == "snapshot" && output.is_object()) output["epoch"] = state.snapshot_epoch;
  Json answer = Json::object();
  answer["id"] = id;
  answer["ok"] = true;
  answer["output"] = std::move(output);
  return answer;
}

// False is no rejection: such a request goes on to the MCP server, which answers it. The name is
// looked up only after contains, because operator[] on a const object must not be given a missing
// key.
bool is_mcp_screenshot(const Json& request) {
  if (!request.is_object()) return false;
  const auto method = request.find("method");
  const auto params = request.find("params");
  return method != request.end() && *method == "tools/call" && params != request.end() && params->is_object() &&
         params->contains("name") && (*params)["name"] == "ui:screenshot";
}

// The whole key must be a decimal number that fits 32 bits: "42" gives 42, while "", "-1", "42px"
// and "4294967296" give none.
std::optional<uint32_t> node_of(std::string_view key) {
  uint32_t node = 0;
  const auto [end, error] = std::from_chars(key.data(), key.data() + key.size(), node);
  if (error != std::errc() || end != key.data() + key.size() || key.empty()) return std::nullopt;
  return node;
}

}  // namespace

// The value of a set-value action is left out, so the log lines built from this text do not show
// what was entered.
std::string describe(const AtAction& action) {
  switch (action.kind) {
    case AtAction::Kind::Focus: return "focus(" + action.node_key + ")";
    case AtAction::Kind::Click: return "click(" + action.node_key + ")";
    case AtAction::Kind::SetValue: return "set_value(" + action.node_key + ")";
  }
  return "unknown";
}

bool serve_attach_requests(AgentBridge& bridge, PageRuntimeDriver& runtime, std::vector<PendingScreenshot>& screenshots) {
  const std::vector<AgentRequest> requests = bridge.take_requests();
  for (const AgentRequest& request : requests) {
    // An oversized line becomes a failed parse without its text being read. It then matches
    // neither branch below and reaches handle_mcp_request, which gets the original request and its
    // flag.
    const base::Result<Json> parsed =
        request.oversized ? base::Result<Json>(base::fail("oversized")) : base::json::parse_json_text(request.text);
    // The member's presence decides, whatever its value: {"agentUi": null} is answered as a bad
    // direct request and never reaches the MCP server.
    if (parsed && parsed->is_object() && parsed->contains("agentUi")) {
      if (std::optional<Json> answer = serve_ui_request(bridge, runtime, request.session, *parsed, screenshots)) {
        bridge.write_response(request.session, base::json::to_text(*answer));
      }
      continue;
    }
    // Without the operate grant the call is not parked; it falls to the MCP server, so the peer
    // still gets its answer in this tick.
    if (parsed && is_mcp_screenshot(*parsed) && bridge.ui_state(runtime).operate_allowed) {
      screenshots.push_back({request.session, base::json::to_text(parsed->contains("id") ? (*parsed)["id"] : Json(nullptr))});
      continue;
    }
    if (std::optional<std::string> answer = bridge.handle_mcp_request(runtime, request)) {
      bridge.write_response(request.session, *answer);
    }
  }
  return !requests.empty();
}

void serve_tool_list_revision(AgentBridge& bridge, PageRuntimeDriver& runtime) {
  const std::optional<uint64_t> session = bridge.attached_session();
  // The session comes first, so the bridge is not polled while no peer is attached; it reports
  // changes relative to its last notification.
  if (!session) return;
  if (std::optional<std::string> notification = bridge.poll_tool_list_revision(runtime)) {
    bridge.write_response(*session, *notification);
  }
}

bool serve_at_actions(AgentBridge* bridge, PageRuntimeDriver* runtime, const std::vector<AtAction>& actions) {
  bool dispatched = false;
  for (const AtAction& action : actions) {
    // Tested inside the loop so that each dropped action gets its own log line.
    if (!bridge || !runtime) {
      base::write_stderr_line("[a11y] dropping AT action " + describe(action) +
                              ": no live web document to dispatch into");
      continue;
    }
    // Starts as a failure and is replaced only once the key parses, so a bad key and a failed
    // bridge call share the log branch below.
    base::Result<std::string> result = base::fail("invalid node key \"" + action.node_key + "\"");
    if (const std::optional<uint32_t> node = node_of(action.node_key)) {
      switch (action.kind) {
        case AtAction::Kind::Focus: result = bridge->focus(*runtime, *node); break;
        case AtAction::Kind::Click: result = bridge->click(*runtime, *node); break;
        case AtAction::Kind::SetValue: result = bridge->set_value(*runtime, *node, action.value); break;
      }
    }
    if (result) {
      dispatched = true;
      base::progress("a11y", "AT action " + describe(action) + " dispatched: " + *result);
    } else {
      base::write_stderr_line("[a11y] AT action " + describe(action) + " not dispatched: " + result.error().one_line());
    }
  }
  return dispatched;
}

std::vector<std::string> screenshot_replies(const std::vector<PendingScreenshot>& pending,
                                            const base::Result<RgbaImage>& capture) {
  std::vector<std::string> replies;
  // Returns before the capture is looked at, so a frame nobody asked about costs no PNG encoding.
  if (pending.empty()) return replies;
  // One capture and one encoding serve every request of the frame.
  std::optional<std::string> failure;
  std::string data;
  uint32_t width = 0;
  uint32_t height = 0;
  if (!capture) {
    failure = capture.error().one_line();
  } else if (base::Result<std::vector<uint8_t>> png = encode_image("png", *capture); !png) {
    // encode_image's "pixel buffer" message is about the capture, not the encoder, and is passed
    // on as it is; other messages get the "png encode: " prefix.
    failure = png.error().one_line().starts_with("pixel buffer") ? png.error().one_line()
                                                                 : "png encode: " + png.error().one_line();
  } else {
    data = base::encode_base64(std::string_view(reinterpret_cast<const char*>(png->data()), png->size()));
    width = capture->width;
    height = capture->height;
  }
  for (const PendingScreenshot& entry : pending) {
    const Json request = base::json::parse_json_text(entry.request).value_or(Json(nullptr));
    Json reply = Json::object();
    // Tells the two held forms apart: the direct form was stored as an object with "agentUi":
    // true, while for JSON-RPC the stored text is the id alone, such as 7 or "a", and goes
    // straight into the reply below.
    const bool ui = request.is_object() && request.contains("agentUi") && request["agentUi"] == Json(true);
    if (ui) {
      reply["id"] = request.contains("id") ? request["id"] : Json(nullptr);
      if (failure) {
        reply["ok"] = false;
        reply["error"] = Json{{"code", "screenshot_failed"}, {"message", *failure}};
      } else {
        reply["ok"] = true;
        reply["output"] = Json{{"mimeType", "image/png"}, {"width", width}, {"height", height}, {"data", data}};
      }
    } else {
      reply["jsonrpc"] = "2.0";
      reply["id"] = request;
      if (failure) {
        // -32603 is JSON-RPC's internal error code.
        reply["error"] = Json{{"code", -32603}, {"message", "screenshot failed: " + *failure}};
      } else {
        Json image = Json{{"type", "image"}, {"data", data}, {"mimeType", "image/png"}, {"width", width}, {"height", height}};
        reply["result"] = Json{{"content", Json::array({std::move(image)})}};
      }
    }
    // The reply carries no session, so its position is the only link: replies[i] belongs to the
    // session of pending[i].
    replies.push_back(base::json::to_text(reply));
  }
  return replies;
}

}  // namespace morva::scene
