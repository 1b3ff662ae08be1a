// Requests of attached agents and of assistive technology, served in the script tick with the live page runtime
// in hand: JSON-RPC requests and in-window agent UI requests from the attach endpoint, the tool-list revision
// notification, and focus, click and set-value actions. Screenshots wait for the next painted frame, which answers
// them from one capture.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "morva-base/error.h"
#include "morva-base/json/json.h"
#include "morva-scene/window/frames/frame_renderer.h"

namespace morva::scene {

// The agent UI state of the page runtime.
struct AgentUiState {
  bool enabled = false;          // agent UI is on for this app session
  uint64_t snapshot_epoch = 0;   // advanced by each snapshot
  bool operate_allowed = false;  // enabled, and "ui.operate" granted when the app declares capabilities
};

// A failed agent UI tool: its error code and message.
struct AgentToolError {
  std::string code;
  std::string message;
};

// The attach endpoint with the agent tools of the page runtime it serves.
class AgentBridge {
 public:
  virtual ~AgentBridge() = default;
  // The texts peers sent since the last call, oldest first.
  [[nodiscard]] virtual std::vector<std::string> take_requests() = 0;
  [[nodiscard]] virtual bool has_requests() const = 0;
  [[nodiscard]] virtual bool peer_attached() const = 0;
  // One answer line to the attached peer.
  virtual void write_response(const std::string& text) = 0;
  // The MCP server's answer to a JSON-RPC request text (a parse error for text that is no JSON); none for a
  // notification.
  [[nodiscard]] virtual std::optional<std::string> handle_mcp_request(const std::string& text) = 0;
  [[nodiscard]] virtual AgentUiState ui_state() const = 0;
  // Runs an in-window agent UI action with its arguments.
  [[nodiscard]] virtual std::expected<base::json::Json, AgentToolError> run_ui_tool(
      std::string_view action, const base::json::Json& arguments) = 0;
  // The notification text when the app's declared actions changed since the last one.
  [[nodiscard]] virtual std::optional<std::string> poll_tool_list_revision() = 0;
  // Accessibility actions on a node of the page; the tool's result text, or the failure text.
  [[nodiscard]] virtual base::Result<std::string> focus(uint32_t node) = 0;
  [[nodiscard]] virtual base::Result<std::string> click(uint32_t node) = 0;
  [[nodiscard]] virtual base::Result<std::string> set_value(uint32_t node, const std::string& value) = 0;
};

// One action assistive technology asked for; the node key is the node id as decimal text.
struct AtAction {
  enum class Kind : uint8_t { Focus, Click, SetValue };
  Kind kind = Kind::Focus;
  std::string node_key;
  std::string value;  // SetValue
};
[[nodiscard]] std::string describe(const AtAction& action);

// Serves the queued attach requests: screenshots join `screenshots` (answered after the next frame), everything
// else is answered now. True when requests were queued, so that a frame is needed.
bool serve_attach_requests(AgentBridge& bridge, std::vector<base::json::Json>& screenshots);
// The tool-list revision notification, while a peer is attached.
void serve_tool_list_revision(AgentBridge& bridge);
// Dispatches the actions in order, each with its log line; true when at least one was dispatched. Without a
// page (`bridge` null) every action is dropped with its line.
bool serve_at_actions(AgentBridge* bridge, const std::vector<AtAction>& actions);

// The answer line of each screenshot request, in request order, from one capture (or its failure text).
[[nodiscard]] std::vector<std::string> screenshot_replies(const std::vector<base::json::Json>& requests,
                                                          const base::Result<RgbaImage>& capture);

}  // namespace morva::scene
