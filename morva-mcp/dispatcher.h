// The page's MCP server: one line of text in, at most one answer line out. The server keeps nothing between lines;
// the tool list and the data documents are read from the page on every call, on the thread that owns its runtime.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "morva-base/json/json.h"
#include "morva-mcp/line_reader.h"

namespace morva::scene {
class WebPageRuntime;
}

namespace morva::mcp {

// The answer to one line: none for a blank line or a notification (an object without "id"), the parse error
// for text that is not JSON, else the dispatch's envelope as compact JSON text.
[[nodiscard]] std::optional<std::string> handle_mcp_request_text(scene::WebPageRuntime& runtime, std::string_view line);

// The answer to one line a transport read: the fixed parse error for a line too long to keep, else as above.
[[nodiscard]] std::optional<std::string> answer_input_line(scene::WebPageRuntime& runtime, const InputLine& line);

// The envelope answering one request value (any JSON value: a non-object fails the "jsonrpc" check).
[[nodiscard]] base::json::Json dispatch_mcp_request(scene::WebPageRuntime& runtime, const base::json::Json& request);

// The tools/list_changed notification line when the page's action registry changed since the last poll (each
// change is announced once); none otherwise.
[[nodiscard]] std::optional<std::string> poll_tool_list_revision(scene::WebPageRuntime& runtime);

}  // namespace morva::mcp
