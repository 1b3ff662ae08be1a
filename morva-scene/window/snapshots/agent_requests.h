// Requests of attached agents and of assistive technology, served in the script tick with the live page runtime
// in hand: JSON-RPC requests and in-window agent UI requests from the attach endpoint, the tool-list revision
// notification, and focus, click and set-value actions. Screenshots wait for the next painted frame, which answers
// them from one capture.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "morva-base/error.h"
#include "morva-base/json/json.h"
#include "morva-scene/window/frames/frame_renderer.h"

namespace morva::scene {

class PageRuntimeDriver;

// The agent UI state of the page runtime.
struct AgentUiState {
  bool enabled = false;          // agent UI is on for this app session
  uint64_t snapshot_epoch = 0;   // the runtime's own, fixed while it lives: a reload's new runtime has a new one
  bool operate_allowed = false;  // enabled, and "ui.operate" granted when the app has a consent record
};

// A failed agent UI tool: its error code and message.
struct AgentToolError {
  std::string code;
  std::string message;
};

// One line an attached peer sent, with the session of that peer: an answer goes to the same session or nowhere.
struct AgentRequest {
  uint64_t session = 0;
  std::string text;
  bool oversized = false;  // a line too long to keep, answered with the parse error
};

// A screenshot request waiting for the next painted frame, with its peer's session: the held entry as JSON text
// ({"agentUi": true, "id": id} for the direct form, the JSON-RPC id alone otherwise).
struct PendingScreenshot {
  uint64_t session = 0;
  std::string request;
};

// The attach endpoint with the MCP server and the agent tools over the page runtime it is handed. Every call that
// reads the page takes the runtime the runner holds for the tick; the UI thread never waits on a peer.
class AgentBridge {
 public:
  virtual ~AgentBridge() = default;
  // The lines peers sent since the last call, oldest first.
  [[nodiscard]] virtual std::vector<AgentRequest> take_requests() = 0;
  [[nodiscard]] virtual bool has_requests() const = 0;
  // The session of the attached peer; none while no peer is attached.
  [[nodiscard]] virtual std::optional<uint64_t> attached_session() const = 0;
  // One answer line to the peer of `session`; dropped when that peer has left.
  virtual void write_response(uint64_t session, const std::string& text) = 0;
  // The MCP server's answer to a JSON-RPC request line (the parse error for text that is no JSON or too long);
  // none for a notification.
  [[nodiscard]] virtual std::optional<std::string> handle_mcp_request(PageRuntimeDriver& runtime,
                                                                      const AgentRequest& request) = 0;
  [[nodiscard]] virtual AgentUiState ui_state(PageRuntimeDriver& runtime) = 0;
  // Runs an in-window agent UI action with its arguments.
  [[nodiscard]] virtual std::expected<base::json::Json, AgentToolError> run_ui_tool(
      PageRuntimeDriver& runtime, std::string_view action, const base::json::Json& arguments) = 0;
  // The notification text when the app's declared actions changed since the last one.
  [[nodiscard]] virtual std::optional<std::string> poll_tool_list_revision(PageRuntimeDriver& runtime) = 0;
  // Accessibility actions on a node of the page; the tool's result text (never the value set), or the failure.
  [[nodiscard]] virtual base::Result<std::string> focus(PageRuntimeDriver& runtime, uint32_t node) = 0;
  [[nodiscard]] virtual base::Result<std::string> click(PageRuntimeDriver& runtime, uint32_t node) = 0;
  [[nodiscard]] virtual base::Result<std::string> set_value(PageRuntimeDriver& runtime, uint32_t node,
                                                            const std::string& value) = 0;
};

// One action assistive technology asked for; the node key is the node id as decimal text.
struct AtAction {
  enum class Kind : uint8_t { Focus, Click, SetValue };
  Kind kind = Kind::Focus;
  std::string node_key;
  std::string value;  // SetValue
};
[[nodiscard]] std::string describe(const AtAction& action);

// Serves the queued attach requests over the page runtime: screenshots join `screenshots` (answered after the next
// frame), everything else is answered now, each to the session it came from. True when requests were queued, so
// that a frame is needed.
bool serve_attach_requests(AgentBridge& bridge, PageRuntimeDriver& runtime, std::vector<PendingScreenshot>& screenshots);
// The tool-list revision notification, while a peer is attached.
void serve_tool_list_revision(AgentBridge& bridge, PageRuntimeDriver& runtime);
// Dispatches the actions in order, each with its log line; true when at least one was dispatched. Without a
// page (`bridge` or `runtime` null) every action is dropped with its line.
bool serve_at_actions(AgentBridge* bridge, PageRuntimeDriver* runtime, const std::vector<AtAction>& actions);

// The answer line of each screenshot request, in request order, from one capture (or its failure text).
[[nodiscard]] std::vector<std::string> screenshot_replies(const std::vector<PendingScreenshot>& requests,
                                                          const base::Result<RgbaImage>& capture);

}  // namespace morva::scene
