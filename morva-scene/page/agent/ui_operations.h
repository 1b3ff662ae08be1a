// The UI tools that act on a page: focus, click, typing, setting a value, a key press and scrolling into view. Each
// goes through the path real input takes (host focus, the click path, keydown with its queued editing default and
// keyup, input and change events, scroll events), then lets the page run a few turns so that the answer reflects
// what its handlers did. A failure before the first dispatch leaves the page as it was.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "morva-base/json/json.h"
#include "morva-scene/page/agent/ui_tools.h"
#include "morva-scene/page/input/default_actions.h"

namespace morva::scene {

class WebPageRuntime;

// The turns between the phases of one key press, and after an operation.
inline constexpr int kTurnsBetweenPhases = 1;
inline constexpr int kTurnsAfterOperation = 4;

// What one key press sends: the DOM key, code and keyCode, the text it types, and the editing default queued
// behind its keydown (none: nothing happens after it).
struct AgentKey {
  std::string key;
  std::string code;
  std::uint32_t key_code = 0;
  std::string text;
  std::optional<EditCommand> command;

  friend bool operator==(const AgentKey&, const AgentKey&) = default;
};

// The key of a named key (Enter, Tab, Escape, Backspace, Delete, the arrows, Home, End); none for other names.
[[nodiscard]] std::optional<AgentKey> named_agent_key(std::string_view name);
// The key that types one character: a letter's KeyX and upper-case code, a digit's DigitN, Space, else
// "Unidentified" and 0; it inserts the character.
[[nodiscard]] AgentKey key_for_char(char32_t c);

// The operations by node id text, as assistive technology also calls them.
[[nodiscard]] UiToolResult ui_agent_focus(WebPageRuntime& runtime, const std::string& node_id);
[[nodiscard]] UiToolResult ui_agent_click(WebPageRuntime& runtime, const std::string& node_id);
[[nodiscard]] UiToolResult ui_agent_set_value(WebPageRuntime& runtime, const std::string& node_id,
                                              const std::string& value);

// The tools over their arguments objects.
[[nodiscard]] UiToolResult ui_agent_focus_tool(WebPageRuntime& runtime, const base::json::Json& arguments);
[[nodiscard]] UiToolResult ui_agent_click_tool(WebPageRuntime& runtime, const base::json::Json& arguments);
[[nodiscard]] UiToolResult ui_agent_type_text(WebPageRuntime& runtime, const base::json::Json& arguments);
[[nodiscard]] UiToolResult ui_agent_set_value_tool(WebPageRuntime& runtime, const base::json::Json& arguments);
[[nodiscard]] UiToolResult ui_agent_press_key(WebPageRuntime& runtime, const base::json::Json& arguments);
[[nodiscard]] UiToolResult ui_agent_scroll_into_view(WebPageRuntime& runtime, const base::json::Json& arguments);


// Runs the UI tool `name` ("snapshot", "read_node", ..., "screenshot") with its arguments object.
[[nodiscard]] ToolOutcome run_ui_agent_tool(WebPageRuntime& runtime, std::string_view name,
                                            base::json::Json arguments);

}  // namespace morva::scene
