// The built-in UI tools over a page's live document: the argument readers, the reads (the snapshot of what an agent
// can see or act on, one node in full), and the page's turns that follow an operation. The operations, and the one
// entry every tool runs through, are in ui_operations.h. UI thread only; nothing is kept between calls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "morva-base/error.h"
#include "morva-base/json/json.h"
#include "morva-scene/page/agent/agent_tools.h"
#include "morva-web/dom/view_document.h"

namespace morva::web {
class FormControlStates;
}
namespace morva::js {
struct LayoutReadState;
}

namespace morva::scene {

class WebPageRuntime;

// How a UI tool fails: code "ui_action_failed" and the tool's message.
using UiToolError = ToolFailure;
inline constexpr std::string_view kUiActionFailed = "ui_action_failed";
// A tool's answer object, or its message.
using UiToolResult = base::Result<base::json::Json>;

// The failure of a tool that needs the page's live document when it has none.
[[nodiscard]] UiToolResult no_live_document();

// The snapshot's cut of each node's direct text, in Unicode scalar values; `read_node` reads it whole.
inline constexpr std::size_t kSnapshotTextLimit = 200;

// The string member `key` of the arguments; "missing required string argument {key}" otherwise.
[[nodiscard]] base::Result<std::string> required_tool_arg(const base::json::Json& arguments, std::string_view key);
[[nodiscard]] std::optional<std::string> optional_tool_arg(const base::json::Json& arguments, std::string_view key);

// Brings the layout-read state up to every committed write; fails when no flush was ever installed.
[[nodiscard]] base::Result<void> require_layout_flush(WebPageRuntime& runtime);

// Runs `count` turns of the page: deferred tasks promoted, one tick, its outputs kept for the host.
void run_runtime_ticks(WebPageRuntime& runtime, int count);

// The node's direct text: its text children trimmed, empty ones dropped, joined with one space.
[[nodiscard]] std::string direct_text(const web::ViewDocument& document, web::NodeId id);
// Whether the snapshot lists the node.
[[nodiscard]] bool snapshot_includes_node(const web::ViewDocument& document, const web::FormControlStates& states,
                                          web::NodeId id);
// The node's record (`id` names a live element), its bounds read from `layout` as the last flush left it: its
// text cut to `text_limit` scalar values (none: whole), and every attribute when `with_attributes`.
[[nodiscard]] base::json::Json snapshot_node_json(const js::LayoutReadState& layout, const web::ViewDocument& document,
                                                  const web::FormControlStates& states, web::NodeId id,
                                                  std::optional<std::size_t> text_limit, bool with_attributes);

// {"focused": id or null, "nodes": [...]}.
[[nodiscard]] UiToolResult ui_agent_snapshot(WebPageRuntime& runtime);
[[nodiscard]] UiToolResult ui_agent_read_node(WebPageRuntime& runtime, const base::json::Json& arguments);

// A 32-bit float as agents read it: its shortest decimal (0.1f is 0.1, 460.0f is 460); null when not finite.
[[nodiscard]] base::json::Json float_json(float value);

// The control's current value text; none when the page knows none, and for a password field, whose value never
// goes to agents.
[[nodiscard]] std::optional<std::string> agent_visible_value(const web::ViewDocument& document,
                                                             const web::FormControlStates& states, web::NodeId id);

}  // namespace morva::scene
